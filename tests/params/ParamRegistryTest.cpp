/*
 * Tests ParamRegistry against three registered host parameters, a fake modulation hub and 24 fake
 * voices. The fixture builds the host state, then the voices, then the registry, in that order.
 * Each test then drives the registry through one area: global and per-voice modulation countdowns,
 * dynamic parameters that arrive and leave with value-tree children, preset resets, host changes
 * made on another thread, and audio-thread calls checked for allocation and blocking. The helper
 * modulated() connects a parameter to a fake source at weight 1 and lists it, so offsets equal the
 * source's values once an update runs.
 */
#include "params/ParamRegistry.h"

#include "core/ReleasePool.h"
#include "processor/ModulationTestKit.h"
#include "processor/TestProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{
namespace
{
// Used both as the registry's voice count and as the number of fake voices, so valid voice slots
// are 0..23.
constexpr int voices = 24;

// Host parameters "reg_a", "reg_b" (0..10, default 0.2) and "reg_c" in a registry of 24 voices.
class ParamRegistryTest : public ::testing::Test
{
protected:
    // Descriptions are registered before create_host_parameters so that the host state contains
    // them, and the voice list is attached to the hub before the hub is passed to the registry.
    ParamRegistryTest()
    {
        // A default of 0.2 on the 0..10 range is a real value of 2, which the first test reads
        // back through default_value_of.
        for (const char* id : { "reg_a", "reg_b", "reg_c" })
            register_description (ParamDecl (id, id, id).with_range (0, 10).with_default01 (0.2f));
        hosted = std::make_unique<test::HostedParameters> (&undo, create_host_parameters (nullptr));
        // Each FakeVoice gets its index i, and the tests address offsets and countdowns by that
        // slot; for example, fake_voices[5] is read at slot 5.
        for (int i = 0; i < voices; ++i)
        {
            fake_voices.push_back (std::make_unique<test::FakeVoice> (i));
            voice_list.add (fake_voices.back().get());
        }
        hub->voices = &voice_list;
        // The registry writes itself into hub->param_registry, and that pointer is cleared again
        // when the registry is destroyed.
        registry = std::make_unique<ParamRegistry> (hosted->state, &undo, voices, hub);
    }

    // A modulated parameter whose offset follows source->global.
    std::shared_ptr<PluginParam> modulated (const char* id, std::shared_ptr<test::FakeSource> source)
    {
        // The modulation is published on the parameter before the parameter is listed, so the next
        // advance_modulation already reads this source.
        auto param = registry->get_param (id);
        test::modulate (*param, { { source, 1.0f } });
        registry->add_modulated_param (param);
        return param;
    }

    // Declared first, so it is destroyed last, after the registry and every parameter.
    juce::SharedResourcePointer<ReleasePool> pool;
    // Declared before the host state and the registry, which both receive it, so it outlives them.
    juce::UndoManager undo;
    std::unique_ptr<test::HostedParameters> hosted;
    // Owns the voices, while voice_list holds raw pointers into them for the hub.
    std::vector<std::unique_ptr<test::FakeVoice>> fake_voices;
    juce::Array<Voice*> voice_list;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    // Declared last, so it is destroyed first, while the hub, voices and state it was built with
    // still exist.
    std::unique_ptr<ParamRegistry> registry;
};

// The registry keys a dynamic parameter by its object_id and takes the description from its
// type_id; for example, node obj_1 of type A gets description id "A".
juce::ValueTree dyn_node (const char* type, const char* object)
{
    juce::ValueTree node (StateIds::DYN_PARAM);
    node.setProperty (StateIds::type_id, type, nullptr);
    node.setProperty (StateIds::object_id, object, nullptr);
    return node;
}
}

TEST_F (ParamRegistryTest, HoldsExactlyTheHostParametersAndWritesItselfIntoTheHub)
{
    EXPECT_EQ (hub->param_registry, registry.get());
    const auto ids = registry->get_preset_param_ids();
    // Counted rather than fixed at three, because descriptions are registered through free
    // functions shared by every test, and the timer test adds two more.
    int host_descriptions = 0;
    for (const auto& d : get_param_descriptions())
        host_descriptions += d.host_param ? 1 : 0;
    EXPECT_EQ (ids.size(), host_descriptions);
    EXPECT_EQ ((int) registry->get_params()->size(), host_descriptions);
    EXPECT_TRUE (ids.contains ("reg_a"));
    EXPECT_FALSE (registry->has_param ("amt")) << "built-ins are no host parameters";
    EXPECT_TRUE (registry->get_modulated_params()->isEmpty());
    // Each id compares strictly below the next, so the list is sorted and has no duplicates.
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_LT (ids[i - 1].compare (ids[i]), 0);

    // 0.2 of the 0..10 range is 0 + 10 × 0.2 = 2.
    EXPECT_FLOAT_EQ (registry->default_value_of ("reg_a"), 2.0f);
    EXPECT_EQ (registry->default_value_of ("nope"), 0.0f);
    EXPECT_EQ (registry->get_param ("nope"), nullptr);

    registry.reset();
    EXPECT_EQ (hub->param_registry, nullptr);
}

TEST_F (ParamRegistryTest, GlobalCountdownDropsTheRemainder)
{
    auto source = std::make_shared<test::FakeSource>();
    auto param = modulated ("reg_a", source);

    source->global = 0.1f;
    registry->advance_modulation (5);   // starts at 0: the first call always updates
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.1f);
    // From 0 the update happens at once and the countdown reloads to 32.
    EXPECT_EQ (registry->get_global_countdown(), 32);

    source->global = 0.2f;
    // 32 − 20 leaves 12, so no update runs and the 0.1 offset stays.
    registry->advance_modulation (20);
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.1f);
    EXPECT_EQ (registry->get_global_countdown(), 12);
    // 12 − 12 reaches 0, so the offset takes 0.2 and the countdown reloads to 32.
    registry->advance_modulation (12);
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.2f);
    EXPECT_EQ (registry->get_global_countdown(), 32);

    source->global = 0.3f;
    // 40 samples pass zero with 8 to spare, yet the countdown reloads to 32 rather than 32 − 8 =
    // 24.
    registry->advance_modulation (40);
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.3f);
    EXPECT_EQ (registry->get_global_countdown(), 32) << "set, not added";
}

TEST_F (ParamRegistryTest, VoiceCountdownUpdatesOnTheFirstRender)
{
    auto source = std::make_shared<test::FakeSource>();
    auto param = modulated ("reg_a", source);
    auto* voice = fake_voices[5].get();

    source->per_voice[5] = 0.4f;
    // A single sample is enough on a voice's first render; afterwards slot 5 counts down from 32,
    // while the untouched slot 6 stays at −1.
    registry->advance_voice_modulation (voice, 1);
    EXPECT_FLOAT_EQ (param->modulation.get_voice_offset (5), 0.4f);
    EXPECT_EQ (registry->get_voice_countdown (5), 32);
    EXPECT_EQ (registry->get_voice_countdown (6), -1);

    source->per_voice[5] = 0.6f;
    // 31 of 32 samples leave one to go, so 0.4 stays; the next single sample reaches zero and
    // takes 0.6.
    registry->advance_voice_modulation (voice, 31);
    EXPECT_FLOAT_EQ (param->modulation.get_voice_offset (5), 0.4f);
    registry->advance_voice_modulation (voice, 1);
    EXPECT_FLOAT_EQ (param->modulation.get_voice_offset (5), 0.6f);
}

TEST_F (ParamRegistryTest, RemovingTheLastModulationZeroesEveryOffsetAndUnlistsTheParameter)
{
    auto source = std::make_shared<test::FakeSource>();
    source->global = 0.5f;
    for (int v = 0; v < voices; ++v)
        source->per_voice[(size_t) v] = 0.25f;
    auto param = modulated ("reg_b", source);
    auto other = modulated ("reg_c", source);
    // Adding an already listed parameter again leaves the list at two entries.
    registry->add_modulated_param (param);
    EXPECT_EQ (registry->get_modulated_params()->size(), 2) << "no duplicates";

    // The 32 samples reach the global update, and refreshing every voice fills all 24 slots, so
    // the removal below has values to clear.
    registry->advance_modulation (32);
    for (auto* voice : voice_list)
        registry->update_voice_modulation (voice);
    ASSERT_FLOAT_EQ (param->modulation.get_voice_offset (23), 0.25f);

    // An empty computer leaves no modulation. Handling it zeroes the global offset and all 24
    // voice offsets and drops reg_b from the list, while reg_c keeps its 0.5.
    param->modulation.publish (std::make_shared<ModValueOffsetComputer>());
    registry->update_param_modulation (param);

    EXPECT_EQ (param->modulation.get_offset(), 0.0f);
    for (int v = 0; v < voices; ++v)
        EXPECT_EQ (param->modulation.get_voice_offset (v), 0.0f) << v;
    EXPECT_FALSE (registry->get_modulated_params()->contains (param));
    EXPECT_TRUE (registry->get_modulated_params()->contains (other));
    EXPECT_FLOAT_EQ (other->modulation.get_offset(), 0.5f);
}

TEST_F (ParamRegistryTest, OffsetsRefreshedWhileTheLastModulationWasRemovedAreZeroedAtAdoption)
{
    auto source = std::make_shared<test::FakeSource>();
    source->global = 0.5f;
    auto param = modulated ("reg_a", source);
    registry->advance_modulation (32);

    param->modulation.publish (std::make_shared<ModValueOffsetComputer>());
    registry->update_param_modulation (param);
    // The audio thread's refresh that ran on the old computer stores its sum late.
    param->modulation.update();
    // These stale sums are stored after the removal was already handled, so the next advance must
    // zero them again when it adopts the new list.
    param->update_voice_offset (fake_voices[0].get());

    // Adopting the published state here clears both the late global offset and voice slot 0.
    registry->advance_modulation (32);
    EXPECT_EQ (param->modulation.get_offset(), 0.0f);
    EXPECT_EQ (param->modulation.get_voice_offset (0), 0.0f);
}

TEST_F (ParamRegistryTest, DynParamsComeAndGoWithTheirTrees)
{
    juce::ValueTree source ("ADSR");
    source.appendChild (dyn_node ("A", "obj_1"), nullptr);
    source.appendChild (dyn_node ("D", "obj_2"), nullptr);
    juce::ValueTree group ("GROUP");
    group.appendChild (dyn_node ("S", "obj_3"), nullptr);
    source.appendChild (group, nullptr);
    source.appendChild (dyn_node ("R", ""), nullptr);   // no object id: ignored

    juce::ValueTree root ("ROOT");
    const auto before = registry->get_params()->size();
    // The whole added subtree is scanned, including the nested GROUP, so three parameters appear;
    // the R node has an empty object id and adds none.
    registry->child_added (root, source);
    EXPECT_EQ (registry->get_params()->size(), before + 3);
    for (const char* id : { "obj_1", "obj_2", "obj_3" })
        EXPECT_TRUE (registry->has_param (id)) << id;
    EXPECT_EQ (registry->get_param ("obj_1")->description.id, "A");
    // Dynamic parameters are not host parameters, which keeps them out of the preset ids and out
    // of resets.
    EXPECT_FALSE (registry->get_param ("obj_1")->description.host_param);

    const auto first = registry->get_param ("obj_1");
    auto duplicate = dyn_node ("D", "obj_1");
    // A second node that reuses object id obj_1 does not replace the parameter registered first.
    registry->child_added (root, duplicate);
    EXPECT_EQ (registry->get_param ("obj_1"), first) << "the first parameter of an id stays";

    // In-context lookup goes by type id among the context's dynamic children: A under source, S
    // under the nested group.
    EXPECT_EQ (registry->get_param_in_context (source, "A"), first);
    EXPECT_EQ (registry->get_param_in_context (group, "S"), registry->get_param ("obj_3"));

    const auto old_values = registry->get_preset_param_ids();
    EXPECT_FALSE (old_values.contains ("obj_1")) << "state parameters are no preset host ids";

    // Removing the source subtree removes all three parameters, nested ones included.
    registry->child_removed (root, source, 0);
    EXPECT_EQ (registry->get_params()->size(), before);
    for (const char* id : { "obj_1", "obj_2", "obj_3" })
        EXPECT_FALSE (registry->has_param (id)) << id;
}

TEST_F (ParamRegistryTest, LookupInContextPrefersRegisteredIds)
{
    juce::ValueTree context ("SRC");
    context.appendChild (dyn_node ("reg_a", "ctx_obj"), nullptr);
    juce::ValueTree root ("ROOT");
    registry->child_added (root, context);

    // A registered id resolves to the host parameter even though a dynamic child of the same type
    // id exists; an unknown type id gives null.
    EXPECT_EQ (registry->get_param_in_context (context, "reg_a"), registry->get_param ("reg_a"));
    EXPECT_EQ (registry->get_param_in_context (context, "unknown"), nullptr);
    EXPECT_FALSE (registry->has_param ("unknown"));
}

TEST_F (ParamRegistryTest, ParamsByIdsKeepEmptySlots)
{
    // A missing id yields null at its own position, so the results stay aligned with the input.
    const auto params = get_params_by_ids ({ "reg_a", "missing", "reg_b" }, *registry);
    ASSERT_EQ (params.size(), 3);
    EXPECT_EQ (params[0], registry->get_param ("reg_a"));
    EXPECT_EQ (params[1], nullptr);
    EXPECT_EQ (params[2], registry->get_param ("reg_b"));
}

TEST_F (ParamRegistryTest, ResetParamsNotInTouchesOnlyHostParametersOutsideTheList)
{
    juce::ValueTree root ("ROOT");
    auto node = dyn_node ("S", "reset_obj");
    registry->child_added (root, node);
    // This state parameter, set to 0.1, later shows that resets skip it.
    registry->get_param ("reset_obj")->set_value01 (0.1f);

    for (const char* id : { "reg_a", "reg_b" })
        registry->get_param (id)->set_value01 (0.9f);
    // reg_a is outside the list and returns to its default of 0.2, while the listed reg_b keeps
    // 0.9.
    registry->reset_params_not_in ({ "reg_b" });
    EXPECT_FLOAT_EQ (registry->get_param ("reg_a")->get_value01(), 0.2f);
    EXPECT_FLOAT_EQ (registry->get_param ("reg_b")->get_value01(), 0.9f) << "kept";

    registry->get_param ("reg_a")->set_value01 (0.9f);
    // The full preset id list leaves every host parameter unchanged.
    registry->reset_params_not_in (registry->get_preset_param_ids());
    EXPECT_FLOAT_EQ (registry->get_param ("reg_a")->get_value01(), 0.9f);

    // An empty list resets every host parameter to its default.
    registry->reset_params_not_in ({});
    EXPECT_FLOAT_EQ (registry->get_param ("reg_a")->get_value01(), 0.2f);
    EXPECT_FLOAT_EQ (registry->get_param ("reg_b")->get_value01(), 0.2f);
    EXPECT_FLOAT_EQ (registry->get_param ("reset_obj")->get_value01(), 0.1f) << "state parameters are never reset";
}

TEST_F (ParamRegistryTest, ClearAllModulationsEmptiesEveryList)
{
    auto source = std::make_shared<test::FakeSource>();
    auto param = modulated ("reg_a", source);
    EXPECT_TRUE (param->is_modulated());
    registry->clear_all_modulations();
    EXPECT_FALSE (param->is_modulated());
}

TEST_F (ParamRegistryTest, HostChangesOffTheMessageThreadAreAnnouncedByTheTimer)
{
    // The registry is rebuilt on new host state so that the two added descriptions become host
    // parameters; this state gets no undo manager.
    register_description (ParamDecl ("reg_auto", "", "").with_range (0, 1));
    register_description (ParamDecl ("reg_fixed", "", "").with_choices ({ "x", "y" }, 0));
    registry.reset();
    hosted = std::make_unique<test::HostedParameters> (nullptr, create_host_parameters (nullptr));
    registry = std::make_unique<ParamRegistry> (hosted->state, &undo, voices, hub);

    // Unlinking in the destructor keeps any later signal from reaching a destroyed log.
    struct Log : Receiver
    {
        ~Log() override { unlink_all(); }
        std::vector<float> automatable, fixed;
    } log;
    registry->get_param ("reg_auto")->float_value->_on_value01_changed.add_connection (&log, [&log] (float v) { log.automatable.push_back (v); });
    registry->get_param ("reg_fixed")->float_value->_on_value01_changed.add_connection (&log, [&log] (float v) { log.fixed.push_back (v); });

    // Both changes are made on a foreign thread; reg_auto has a plain range and reg_fixed has
    // choices.
    std::thread host_thread ([this]
    {
        for (const char* id : { "reg_auto", "reg_fixed" })
            hosted->state.getParameter (id)->setValueNotifyingHost (1.0f);
    });
    host_thread.join();
    EXPECT_TRUE (log.automatable.empty()) << "nothing runs on the host's thread";

    // Pumps the message loop until the timer announces reg_auto's change, giving up at the 2000
    // limit.
    EXPECT_TRUE (test::pump_until ([&log] { return ! log.automatable.empty(); }, 2000));
    ASSERT_EQ (log.automatable.size(), 1u);
    EXPECT_FLOAT_EQ (log.automatable[0], 1.0f);
    // Further pumping shows that reg_fixed never arrives and that reg_auto is announced only once.
    test::pump_message_loop (100);
    EXPECT_TRUE (log.fixed.empty()) << "non-automatable host changes off the message thread are dropped";
    EXPECT_EQ (log.automatable.size(), 1u);
}

TEST_F (ParamRegistryTest, AudioThreadCallsAllocateNothingAfterWarmUp)
{
    auto source = std::make_shared<test::FakeSource>();
    auto param = modulated ("reg_a", source);
    auto* voice = fake_voices[2].get();
    // One warm-up block of each call runs outside the guard, so first-time work is done before
    // allocation is checked.
    registry->advance_modulation (32);
    registry->advance_voice_modulation (voice, 32);

    float sink = 0.0f;
    {
        // Only calls inside the guard's scope are checked; eight blocks of 32 samples cross
        // several countdown reloads.
        test::RealtimeGuard guard;
        for (int block = 0; block < 8; ++block)
        {
            registry->advance_modulation (32);
            registry->advance_voice_modulation (voice, 32);
            // Summing the results keeps the calls' values in use.
            sink += param->get_modulated_value() + param->get_voice_modulated_value (voice) + param->get_value01();
        }
    }
    EXPECT_GE (sink, 0.0f);
}

TEST_F (ParamRegistryTest, AHeldSpinWordNeverStopsTheAudioThread)
{
    auto source = std::make_shared<test::FakeSource>();
    auto first = modulated ("reg_a", source);
    auto* voice = fake_voices[1].get();
    registry->advance_modulation (32);

    // Newer list and newer computer are published; then another thread holds both spin words.
    auto later = modulated ("reg_b", source);
    auto second_source = std::make_shared<test::FakeSource>();
    // first gets a second source while the previous computer is still in effect, and reg_b was
    // listed after the previous list.
    test::modulate (*first, { { second_source, 1.0f } });

    // held tells the main thread that both locks are taken, and release lets the holder finish.
    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&]
    {
        // The holder takes the list lock and then the computer lock, and spins while holding both.
        const juce::SpinLock::ScopedLockType list_lock (registry->get_modulated_params_lock());
        const juce::SpinLock::ScopedLockType computer_lock (first->modulation.get_lock());
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();

    source->global = 0.7f;
    source->per_voice[1] = 0.7f;
    second_source->global = 0.1f;
    {
        test::RealtimeGuard guard;
        // Neither call may wait on the held locks; they use the previous list and computer, so
        // first follows source at 0.7 and later, not in that list, stays 0.
        registry->advance_modulation (32);
        registry->advance_voice_modulation (voice, 32);
    }
    EXPECT_FLOAT_EQ (first->modulation.get_offset(), 0.7f) << "the previous computer is used";
    EXPECT_FLOAT_EQ (first->modulation.get_voice_offset (1), 0.7f);
    EXPECT_EQ (later->modulation.get_offset(), 0.0f) << "the previous list is used";

    release = true;
    holder.join();

    // Once released, the newer list and computer are adopted: first follows second_source at 0.1,
    // and later follows source at 0.7.
    registry->advance_modulation (32);
    EXPECT_FLOAT_EQ (first->modulation.get_offset(), 0.1f);
    EXPECT_FLOAT_EQ (later->modulation.get_offset(), 0.7f);
}
}
