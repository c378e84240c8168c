#include "processor/ProcessorTestKit.h"

#include "core/TheState.h"
#include "model/TheModel.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{
namespace
{
    // The host's message thread is this test's thread, pumping; the host builds, restores and
    // frees the instance on a thread of its own, as an LV2 host does.
    using TheProcessorThreadTest = test::ProcessorTest;

    // What a state switch that the host posted to the message thread was doing when the model
    // went. The switch's first slot parks it until the host starts freeing the instance, and
    // then a little longer, so that a destruction that does not wait for the message thread
    // meets the switch half done.
    struct SwitchWatch : public Receiver
    {
        ~SwitchWatch() override { unlink_all(); }

        std::atomic<bool> running { false };
        std::atomic<bool> running_when_model_went { false };
        juce::WaitableEvent started { true }, host_frees { true }, model_goes { true }, ended { true };
    };

    class WatchedModel : public TheModel
    {
    public:
        WatchedModel (TheProcessor& owner, SwitchWatch& w) : TheModel (owner, owner.chain_defs), watch (w)
        {
            state->_on_before_set_plugin_state.add_connection (&watch, [this]
            {
                watch.running = true;
                watch.started.signal();
                watch.host_frees.wait (10000);
                watch.model_goes.wait (500);
            });
            state->_on_after_set_plugin_state.add_connection (&watch, [this]
            {
                watch.running = false;
                watch.ended.signal();
            });
        }

        ~WatchedModel() override
        {
            watch.running_when_model_went = watch.running.load();
            watch.model_goes.signal();
            // The switch is let finish on a whole model: the test reports the fault, not a crash.
            if (watch.running_when_model_went)
                watch.ended.wait (10000);
        }

    private:
        SwitchWatch& watch;
    };

    // A switch that keeps the message thread working for longer than a restore waits for an
    // idle message thread.
    class SlowSwitchModel : public TheModel
    {
    public:
        SlowSwitchModel (TheProcessor& owner, SwitchWatch& watch) : TheModel (owner, owner.chain_defs)
        {
            state->_on_before_set_plugin_state.add_connection (&watch, []
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                while (juce::Time::getMillisecondCounterHiRes() - start < 1500.0)
                    ;
            });
            state->_on_after_set_plugin_state.add_connection (&watch, [&watch] { watch.ended.signal(); });
        }
    };
}

// Timer ticks, posted calls and listener calls of the instance run on the message thread: while
// another thread builds the instance, none of them may run on the half-built one.
TEST_F (TheProcessorThreadTest, MessagesWaitUntilAnInstanceBuiltOnAnotherThreadIsWhole)
{
    std::atomic<bool> model_built { false };
    std::atomic<int> seen { -1 };  // -1: the message has not run; 0: before the model was whole; 1: after
    std::atomic<bool> done { false };
    std::unique_ptr<TheProcessor> built;

    std::thread host ([&]
    {
        built = std::make_unique<TheProcessor> ([&] (TheProcessor& owner)
        {
            juce::MessageManager::callAsync ([&] { seen = model_built.load() ? 1 : 0; });
            auto model = std::make_shared<TheModel> (owner, owner.chain_defs);
            model_built = true;
            return model;
        });
        done = true;
    });
    const bool finished = test::pump_until ([&] { return done.load() && seen.load() >= 0; }, 60000);
    host.join();
    ASSERT_TRUE (finished);
    EXPECT_EQ (seen.load(), 1) << "a message ran in the middle of the build";

    std::thread closer ([&] { built.reset(); done = false; });
    test::pump_until ([&] { return ! done.load(); }, 60000);
    closer.join();
    test::pump_message_loop (600);
}

// A host restores a state on its own thread: the switch is posted to the message thread, and the
// host may free the instance while that switch still runs there. The destruction waits for it.
TEST_F (TheProcessorThreadTest, FreeingTheInstanceWaitsForTheStateSwitchTheHostPosted)
{
    SwitchWatch watch;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        auto instance = std::make_unique<TheProcessor> ([&] (TheProcessor& owner)
                                                        { return std::make_shared<WatchedModel> (owner, watch); });
        instance->prepareToPlay (48000.0, 256);
        juce::MemoryBlock chunk;
        instance->getStateInformation (chunk);
        instance->setStateInformation (chunk.getData(), (int) chunk.getSize());
        if (watch.started.wait (10000))
        {
            watch.host_frees.signal();
            instance.reset();
        }
        done = true;
    });
    const bool finished = test::pump_until ([&] { return done.load(); }, 60000);
    host.join();
    ASSERT_TRUE (finished);
    EXPECT_TRUE (watch.started.wait (0)) << "the restore posted no switch";
    EXPECT_FALSE (watch.running_when_model_went.load()) << "the model went while the switch ran";
    test::pump_message_loop (600);
}

// The host's restore returns once the switch it posted has run: a switch still running after the
// restore returned would reach the host's own restore state, and its changes would reach the host
// as a user's edits.
TEST_F (TheProcessorThreadTest, ARestoreOnAHostThreadReturnsOnlyOnceItsSwitchHasRun)
{
    SwitchWatch watch;
    std::atomic<bool> done { false }, switched_on_return { false };

    std::thread host ([&]
    {
        auto instance = std::make_unique<TheProcessor> ([&] (TheProcessor& owner)
                                                        { return std::make_shared<SlowSwitchModel> (owner, watch); });
        juce::MemoryBlock chunk;
        instance->getStateInformation (chunk);
        instance->setStateInformation (chunk.getData(), (int) chunk.getSize());
        switched_on_return = watch.ended.wait (0);
        instance.reset();
        done = true;
    });
    const bool finished = test::pump_until ([&] { return done.load(); }, 60000);
    host.join();
    ASSERT_TRUE (finished);
    EXPECT_TRUE (switched_on_return.load());
    test::pump_message_loop (600);
}
}
