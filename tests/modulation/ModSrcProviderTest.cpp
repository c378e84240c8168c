/*
 * Tests the provider that holds the modulation sources. It registers itself with the hub, numbers
 * each type's sources by the first free number, forwards every note, render and MIDI event to all
 * sources in list order, and advances a shared sample counter after each global post render. The
 * audio side takes over a changed list at its next global_pre_render, unless another thread holds
 * the provider's spin lock; in that case it keeps the previous list. Removing a source also drops
 * the modulations of its own parameters inside the caller's undo transaction.
 */
#include "modulation/ModSrcProvider.h"

#include "ModSysRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace vexa
{
namespace
{
using test::TestModSrc;

class ModSrcProviderTest : public test::ModSysTest
{
protected:
    // A source that is not in the strip, numbered as given.
    std::shared_ptr<TestModSrc> make_source (const juce::String& type, int number, const juce::String& uuid)
    {
        // The tree type doubles as the source's type name, and MOD_SRC_INDEX gives the number,
        // which the provider keeps, as it does for a stored tree.
        juce::ValueTree tree (type);
        tree.setProperty (StateIds::MOD_SRC_INDEX, number, nullptr);
        return std::make_shared<TestModSrc> (tree, uuid, &rig->synth, type);
    }

};
}

TEST_F (ModSrcProviderTest, AFreshProviderDeliversNothingAndNumbersFromOne)
{
    auto hub = std::make_shared<IModSys>();
    auto provider = std::make_unique<ModSrcProvider> (hub);
    // The provider registers itself with the hub on construction and clears that pointer when it
    // is destroyed.
    EXPECT_EQ (hub->mod_src_provider, provider.get());
    EXPECT_TRUE (provider->get_sources()->isEmpty());
    {
        test::RealtimeGuard guard;
        // With no sources, events still run, even with a null voice, and the post render advances
        // the counter by its 32 samples.
        provider->global_pre_render (32);
        provider->note_started (nullptr);
        provider->global_post_render (32);
    }
    EXPECT_EQ (provider->sample_counter.load(), 32);
    EXPECT_EQ (provider->next_free_number ("ADSR"), 1);
    provider.reset();
    EXPECT_EQ (hub->mod_src_provider, nullptr);
}

TEST_F (ModSrcProviderTest, NextFreeNumberIsTheFirstGapOfThatType)
{
    struct Case { std::vector<int> numbers; int expected; };
    // Each case expects the lowest unused number of that type: {3,1,2,5} gives 4 whatever the
    // insertion order, and {2} gives 1.
    const Case cases[] = { { { 1, 3 }, 2 }, { { 1, 2, 3 }, 4 }, { { 2 }, 1 }, { { 3, 1, 2, 5 }, 4 } };
    for (const auto& c : cases)
    {
        ModSrcProvider provider (std::make_shared<IModSys>());
        for (int n : c.numbers)
            provider.add_mod_src (make_source ("ADSR", n, "adsr" + juce::String (n)));
        // A source of another type sits on the expected number, which shows that numbers are
        // counted per type.
        provider.add_mod_src (make_source ("CFO", c.expected, "other type"));
        EXPECT_EQ (provider.next_free_number ("ADSR"), c.expected) << c.numbers.size();
        EXPECT_EQ (provider.next_free_number ("KEYTRACK"), 1);
    }
}

TEST_F (ModSrcProviderTest, NewSourcesTakeTheFirstFreeNumberAndStoredTreesKeepTheirs)
{
    const auto first = rig->strip.add_mod_src ("ADSR");
    const auto second = rig->strip.add_mod_src ("ADSR");
    const auto third = rig->strip.add_mod_src ("ADSR");
    EXPECT_EQ ((int) second.getProperty (StateIds::MOD_SRC_INDEX), 2);

    // Removing the tree from the strip removes its source, so the next add can take number 2
    // again.
    rig->strip.get_tree().removeChild (second, nullptr);
    const auto refill = rig->strip.add_mod_src ("ADSR");
    EXPECT_EQ ((int) refill.getProperty (StateIds::MOD_SRC_INDEX), 2) << "with 1 and 3 alive";
    EXPECT_EQ (rig->provider.get_mod_src (refill)->number, 2);

    auto stored = first.createCopy();
    stored.setProperty (StateIds::object_id, "stored", nullptr);
    stored.setProperty (StateIds::MOD_SRC_INDEX, 7, nullptr);
    // A tree that arrives with its own index, as from stored state, keeps 7 rather than taking the
    // first gap.
    rig->strip.get_tree().appendChild (stored, nullptr);
    EXPECT_EQ (rig->provider.get_mod_src ("stored")->number, 7);
    EXPECT_EQ (rig->provider.get_mod_src (third)->get_display_name(), "ADSR 3");
}

TEST_F (ModSrcProviderTest, EveryDeliveryReachesEverySourceInListOrder)
{
    auto a = make_source ("ADSR", 1, "a");
    auto b = make_source ("CFO", 1, "b");
    rig->provider.add_mod_src (a);
    rig->provider.add_mod_src (b);
    auto& p = rig->provider;
    auto* v = rig->voice (7);

    // The arg field holds each delivery's value as TestModSrc records it: the controller call
    // becomes channel*10000 + number*100 + value, here 27499, and the bend -0.5 becomes -50.
    // Events with no voice leave last_voice at -1.
    struct Case { std::function<void()> deliver; TestModSrc::Event event; int voice; int arg; };
    const Case cases[] = {
        { [&] { p.note_started (v); }, TestModSrc::note_started_event, 7, 0 },
        { [&] { p.gate_on (v); }, TestModSrc::gate_on_event, 7, 0 },
        { [&] { p.note_released (v); }, TestModSrc::note_released_event, 7, 0 },
        { [&] { p.voice_ended (v); }, TestModSrc::voice_ended_event, 7, 0 },
        { [&] { p.pressure_changed (v); }, TestModSrc::pressure_event, 7, 0 },
        { [&] { p.pitch_bend_changed (v); }, TestModSrc::pitch_bend_event, 7, 0 },
        { [&] { p.timbre_changed (v); }, TestModSrc::timbre_event, 7, 0 },
        { [&] { p.key_state_changed (v); }, TestModSrc::key_state_event, 7, 0 },
        { [&] { p.start_voice (v, 10); }, TestModSrc::voice_pre_event, 7, 10 },
        { [&] { p.process_voice (v, 10); }, TestModSrc::voice_post_event, 7, 10 },
        { [&] { p.global_pre_render (17); }, TestModSrc::global_pre_event, -1, 17 },
        { [&] { p.global_post_render (17); }, TestModSrc::global_post_event, -1, 17 },
        { [&] { p.prepare (48000.0); }, TestModSrc::prepare_event, -1, 48000 },
        { [&] { p.controller (2, 74, 99); }, TestModSrc::controller_event, -1, 2 * 10000 + 74 * 100 + 99 },
        { [&] { p.master_pitch_bend (-0.5f); }, TestModSrc::master_bend_event, -1, -50 },
        { [&] { broadcast_note_released (v); }, TestModSrc::note_released_event, 7, 0 },
    };
    for (const auto& c : cases)
    {
        const int before = a->count (c.event);
        {
            test::RealtimeGuard guard;
            c.deliver();
        }
        for (auto* src : { a.get(), b.get() })
        {
            EXPECT_EQ (src->count (c.event), before + 1) << src->uuid << " " << (int) c.event;
            EXPECT_EQ (src->last_voice.load(), c.voice) << (int) c.event;
            EXPECT_EQ (src->last_arg.load(), c.arg) << (int) c.event;
        }
        // a's stamp below b's shows that a, the source added first, was reached first.
        EXPECT_LT (a->stamp.load(), b->stamp.load()) << "list order";
    }
    // The counter ends at 17, the sample count of the single global_post_render in the table.
    EXPECT_EQ (p.sample_counter.load(), 17);
}

TEST_F (ModSrcProviderTest, TheSampleCounterGrowsAfterEachGlobalPostRender)
{
    auto source = make_source ("ADSR", 1, "counter reader");
    ModSrcProvider provider (std::make_shared<IModSys>());
    provider.add_mod_src (source);
    // The source gets the counter pointer when it is added, before any render could reach it.
    EXPECT_EQ (source->sample_counter, &provider.sample_counter) << "set before the source is published";
    {
        test::RealtimeGuard guard;
        for (int i = 0; i < 1000; ++i)
            provider.global_post_render (32);
    }
    EXPECT_EQ (provider.sample_counter.load(), 32000);
    // TestModSrc's base global value is the sine of the counter over 44100, so it shows the source
    // reads the provider's counter: 1000 renders of 32 samples give 32000.
    EXPECT_FLOAT_EQ (source->IModSrc::get_global_value(), std::sin (32000.0f / 44100.0f));
}

TEST_F (ModSrcProviderTest, LookupsOfUnknownSourcesLogAndRemovedSourcesLiveOnInTheAudioList)
{
    EXPECT_EQ (rig->provider.get_mod_src ("nope"), nullptr);
    EXPECT_FALSE (rig->provider.has_mod_src ("nope"));
    EXPECT_TRUE (test::static_errors (rig->log).contains ("ModSrcProvider::get_mod_src failed to find mod_src=nope"));

    auto source = make_source ("ADSR", 1, "doomed");
    rig->provider.add_mod_src (source);
    // This pre render gives the audio side a list that holds the source, so the removal below
    // reaches that side only at a later pre render.
    rig->provider.global_pre_render (32);   // the audio side now walks a list with it

    rig->provider.remove_mod_src ("doomed");
    rig->provider.remove_mod_src ("doomed");   // a second time: nothing
    EXPECT_EQ (rig->provider.get_mod_src ("doomed"), nullptr);
    // After removal the lookup fails and logs, as for any unknown id.
    EXPECT_TRUE (test::static_errors (rig->log).contains ("ModSrcProvider::get_mod_src failed to find mod_src=doomed"));

    // While another thread holds the spin word the audio side cannot take the new list over.
    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&]
    {
        const juce::SpinLock::ScopedLockType lock (rig->provider.get_lock());
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();
    {
        test::RealtimeGuard guard;
        // The audio side cannot take the lock, so it renders with the list it already has, which
        // still holds the removed source; this is the source's second pre-render event.
        rig->provider.global_pre_render (32);
    }
    EXPECT_EQ (source->count (TestModSrc::global_pre_event), 2) << "the previous list, without waiting";
    release = true;
    holder.join();

    rig->provider.global_pre_render (32);
    // With the lock free, the pre render takes over the list without the source, so its count
    // stays at 2.
    EXPECT_EQ (source->count (TestModSrc::global_pre_event), 2);
}

TEST_F (ModSrcProviderTest, RemovingASourceTakesTheModulationsOfItsOwnParametersAlong)
{
    auto owner = rig->add_source ("CFO");
    auto driver = rig->add_source ("ADSR");
    ASSERT_NE (owner, nullptr);
    // Only mt_b and mt_c belong to the owner, so only modulations that target them go with it.
    owner->own_param_ids = { "mt_b", "mt_c" };
    rig->mods.add_modulation (driver->uuid, "mt_b", 0.5f, true);
    rig->mods.add_modulation (driver->uuid, "mt_c", 0.5f, true);
    rig->mods.add_modulation (owner->uuid, "mt_a", 0.5f, true);

    // The removal runs inside an open transaction, so its modulation removals join it and one undo
    // restores them.
    rig->undo.begin_transaction ("remove the LFO");
    rig->provider.remove_mod_src (owner->uuid);
    rig->undo.end_transaction();

    EXPECT_FALSE (rig->mods.has_modulation (driver->uuid, "mt_b"));
    EXPECT_FALSE (rig->mods.has_modulation (driver->uuid, "mt_c"));
    EXPECT_TRUE (rig->mods.has_modulation (owner->uuid, "mt_a")) << "the routings it drives are not the provider's";
    EXPECT_FALSE (rig->provider.has_mod_src (owner->uuid));

    rig->undo.undo();
    EXPECT_TRUE (rig->mods.has_modulation (driver->uuid, "mt_b")) << "joined the caller's transaction";
    EXPECT_TRUE (rig->mods.has_modulation (driver->uuid, "mt_c"));
}
}
