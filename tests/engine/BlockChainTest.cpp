/*
 * Tests BlockChain through an EngineRig built on fresh user folders. Each test builds its own
 * strip and chain from block shapes, then drives the chain with message-thread edits and with
 * audio passes of up to 32 samples under test::RealtimeGuard. Edits such as insert, remove and
 * move publish a new sequence, with a rising generation, which the audio pass adopts later. Many
 * edits also arm a sweep of 16 passes that send all notes off. The tests cover preparing for a
 * rate, sequence ordering and refusals, on/off and mix fades, note pitches, mod values and running
 * voices as a group.
 */
#include "EngineTestKit.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vexa
{
namespace
{
using test::EngineRig;
using test::TestBlock;

// The rig is made after the user folders are set up and destroyed before they are torn down.
class BlockChainTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        rig = std::make_unique<EngineRig>();
    }
    void TearDown() override
    {
        rig.reset();
        UserFoldersTest::TearDown();
    }

    // A chain of its own strip (not a state part), driven directly.
    BlockChain& chain_of (const std::vector<test::BlockShape>& shapes, const juce::String& chain_on_id = {},
                          const juce::String& strip_name = "fil")
    {
        // Each call makes a new strip, so chains built in one test do not share a strip unless the
        // test passes one in.
        auto& strip = rig->make_strip (strip_name, {}, false);
        return rig->make_chain (strip, shapes, nullptr, chain_on_id);
    }

    // n passes of 32 samples; input sample i of a pass is base + i / 1000. Returns the left output.
    static std::vector<float> run (BlockChain& chain, int passes, float base, float mix = 1.0f)
    {
        // Both channels get the same ramp each pass; base 0.25 gives 0.250, 0.251 … 0.281. process
        // works in place, so the left channel is copied out after each pass.
        std::vector<float> out ((size_t) passes * 32);
        StereoBuffer buffer (32);
        test::RealtimeGuard guard;
        for (int p = 0; p < passes; ++p)
        {
            for (int i = 0; i < 32; ++i)
                buffer.left.data[i] = buffer.right.data[i] = base + (float) i / 1000.0f;
            chain.process (buffer, 32, mix);
            std::copy (buffer.left.data, buffer.left.data + 32, out.begin() + p * 32);
        }
        return out;
    }

    std::unique_ptr<EngineRig> rig;
};
}

TEST_F (BlockChainTest, PrepareRetimesBlocksAndRampsOnlyForANewRate)
{
    auto& chain = chain_of ({ test::gain_block (1), test::gain_block (2) });
    auto& block = EngineRig::block (chain, "GainBlock_1");

    // At 44100 Hz the on fade takes 4410 steps (0.1 s). The mix fade takes 881, because 0.02f
    // widened to double is just below 0.02 and 882 minus a little floors to 881.
    chain.prepare (44100.0);
    EXPECT_EQ (chain.on_smoother.get_steps(), 4410);
    EXPECT_EQ (chain.mix_smoother.get_steps(), 881) << "0.02f widened to double, floored";
    for (auto* s : { &chain.on_smoother, &chain.mix_smoother })
    {
        // After a prepare, both smoothers rest at 1 and will not snap on their next target.
        EXPECT_TRUE (s->rests_at (1.0f));
        EXPECT_FALSE (s->snap_next);
    }
    EXPECT_EQ (block.prepares, 1);
    EXPECT_EQ (block.on_ramp.get_steps(), 881);

    // Preparing at the same rate again does not prepare the blocks a second time; a new rate does.
    // At 48000 Hz the mix fade is 959 steps, again floored.
    chain.prepare (44100.0);
    EXPECT_EQ (block.prepares, 1);
    chain.prepare (48000.0);
    EXPECT_EQ (block.prepares, 2);
    EXPECT_EQ (chain.on_smoother.get_steps(), 4800);
    EXPECT_EQ (chain.mix_smoother.get_steps(), 959);
}

// A second thread holds the sequences' spin word while an audio pass runs. The pass must not wait
// for it and still uses the sequence from before the insert. Once the word is released, the next
// pass adopts the new sequence.
TEST_F (BlockChainTest, AudioPassRunsThePreviousSequenceWhileTheSpinWordIsHeldAndAdoptsLater)
{
    auto& chain = chain_of ({ test::gain_block (1) });
    auto& block = EngineRig::block (chain, "GainBlock_1");
    chain.prepare (44100.0);
    chain.insert_block ("GainBlock_1", 0);

    std::atomic<bool> held { false }, release { false }, timed_out { false };
    std::thread holder ([&]
    {
        auto& word = chain.sequences.get_lock();
        word.enter();
        held = true;
        // The 5 s limit keeps the test from hanging if the main thread never releases the word;
        // timed_out records whether the limit was hit.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! release && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        timed_out = ! release;
        word.exit();
    });
    // The audio pass must not start until the word is actually held.
    while (! held)
        std::this_thread::yield();

    const auto start = std::chrono::steady_clock::now();
    const auto before = run (chain, 1, 0.25f);
    const auto waited = std::chrono::steady_clock::now() - start;
    release = true;
    holder.join();

    EXPECT_FALSE (timed_out) << "the audio pass waited for the spin word";
    EXPECT_LT (waited, std::chrono::seconds (1));
    EXPECT_EQ (block.processed, 0) << "still the empty sequence";
    EXPECT_EQ (block.resets, 0);
    // Sample 5 of the input is 0.255, so the pass left the input untouched.
    EXPECT_EQ (before[5], 0.255f);

    const auto after = run (chain, 1, 0.25f);
    EXPECT_EQ (block.processed, 1);
    EXPECT_EQ (block.resets, 1) << "activated on its first pass in the new sequence";
    // The newly adopted block starts its fade from silence, so the first sample moves 0.25 by one
    // of the 881 fade steps toward the block's output.
    EXPECT_NEAR (after[0], 0.25f * (1.0f + 1.0f / 881), 1e-6) << "fades in from silence";
}

// A held note gives its pitch every block: the running blocks hear each one and the rest of the
// pool is left alone, yet every block placed later, even one added to the pool after the pitch
// was given, starts with the note's newest pitch, given before its activation resets it.
TEST_F (BlockChainTest, RunningBlocksHearEveryNotePitchAndABlockPlacedLaterStartsWithTheNewest)
{
    auto& chain = chain_of ({ test::gain_block (1), test::gain_block (2) });
    auto& running = EngineRig::block (chain, "GainBlock_1");
    auto& waiting = EngineRig::block (chain, "GainBlock_2");
    chain.prepare (44100.0);
    chain.insert_block ("GainBlock_1", 0);
    run (chain, 1, 0.25f);

    {
        test::RealtimeGuard guard;
        // A repeated pitch is still delivered, so all three calls reach the running block.
        for (float hz : { 220.0f, 220.0f, 247.0f })
            chain.set_note_pitch (hz);
    }
    EXPECT_EQ (running.pitches, 3);
    EXPECT_EQ (running.pitch_hz, 247.0f);
    EXPECT_EQ (waiting.pitches, 0);

    // This block joins the pool after 247 Hz was given. It must still start with 330 Hz, which is
    // given before the inserts below.
    auto late = std::make_shared<TestBlock> (test::gain_block (10), nullptr, &rig->model);
    chain.add_block (late, "group");
    chain.set_note_pitch (330.0f);
    for (const auto& [id, position] : { std::pair { "GainBlock_2", 1 }, { "GainBlock_10", 2 } })
        chain.insert_block (id, position);
    run (chain, 1, 0.25f);
    for (const auto* placed : { &waiting, late.get() })
    {
        EXPECT_EQ (placed->pitches, 1) << placed->instance_id;
        EXPECT_EQ (placed->pitch_hz, 330.0f) << placed->instance_id;
        EXPECT_EQ (placed->resets_at_pitch, 0) << placed->instance_id << ": the pitch came before the reset";
        EXPECT_EQ (placed->resets, 1) << placed->instance_id;
    }

    chain.set_note_pitch (330.0f);
    EXPECT_EQ (waiting.pitches, 2) << "placed in the sequence, it hears the repeats";
    // The running block has heard 220, 220, 247 and 330, plus this repeat of 330: 5 pitches.
    EXPECT_EQ (running.pitches, 5);
}

// A prepare for a new rate, which no pass runs beside, takes the activations pending since the
// sound was set: the voice's first pass, the block that starts its first note, resets nothing.
TEST_F (BlockChainTest, APrepareForANewRateTakesThePendingActivations)
{
    // The block is placed before the first prepare, so the prepare performs its pending
    // activation. The first audio pass then runs it without a second reset.
    auto& chain = chain_of ({ test::gain_block (1), test::gain_block (2) });
    auto& placed = EngineRig::block (chain, "GainBlock_1");
    chain.insert_block ("GainBlock_1", 0);
    chain.prepare (44100.0);
    EXPECT_EQ (placed.resets, 1);
    EXPECT_FALSE (placed.is_activation_pending());

    run (chain, 1, 0.25f);
    EXPECT_EQ (placed.resets, 1);
    EXPECT_EQ (placed.processed, 1);

    // The same rate again prepares nothing; a block placed after the prepare is activated by its
    // first pass, as before.
    chain.insert_block ("GainBlock_2", 1);
    chain.prepare (44100.0);
    auto& later = EngineRig::block (chain, "GainBlock_2");
    EXPECT_TRUE (later.is_activation_pending());
    run (chain, 1, 0.25f);
    EXPECT_EQ (later.resets, 1);
}

TEST_F (BlockChainTest, InsertKeepsTheOrderRuleAndLogsEveryRefusal)
{
    struct Case
    {
        const char* name;
        juce::StringArray before;
        const char* id;
        int position;
        juce::StringArray after;
        bool published;
        bool sweep;
        juce::StringArray lines;
    };
    // From the cases: inserting at the current size appends, while a position past the size, a
    // negative one, an unknown id or a block already in use is refused and logged. An order 0
    // block placed in front of the order -10 TransposeBlock is also refused, yet the case still
    // expects a new generation and an armed sweep.
    const Case cases[] = {
        { "append at size", { "GainBlock_1" }, "GainBlock_2", 1, { "GainBlock_1", "GainBlock_2" }, true, true, {} },
        { "front", { "GainBlock_1" }, "GainBlock_2", 0, { "GainBlock_2", "GainBlock_1" }, true, true, {} },
        { "after the order -10 block", { "TransposeBlock" }, "GainBlock_1", 1, { "TransposeBlock", "GainBlock_1" }, true, true, {} },
        { "size + 1", { "GainBlock_1" }, "GainBlock_2", 2, { "GainBlock_1" }, false, false,
          { "ERROR: Can't insert block GainBlock_2 at invalid pos 2" } },
        { "negative", {}, "GainBlock_2", -1, {}, false, false, { "ERROR: Can't insert block GainBlock_2 at invalid pos -1" } },
        { "unknown", {}, "Nope", 0, {}, false, false, { "ERROR: Can't add block Nope as it is unknown." } },
        { "already in use", { "GainBlock_1" }, "GainBlock_1", 0, { "GainBlock_1" }, false, false,
          { "block_chain: insert block GainBlock_1 is already set to be used!" } },
        { "order 0 before order -10", { "TransposeBlock" }, "GainBlock_1", 0, { "TransposeBlock" }, true, true,
          { "block_chain: invalid insert ignored - lead to invalid sort orderGainBlock_1" } },
    };

    for (const auto& c : cases)
    {
        auto& chain = chain_of ({ test::gain_block (1), test::gain_block (2), test::transpose_block() });
        for (int i = 0; i < c.before.size(); ++i)
            chain.insert_block (c.before[i], i);
        // Clearing the sweep and marking the log isolates this one insert; an armed sweep reads
        // 16.
        chain.note_off_sweep = 0;
        const int generation = chain.get_latest_sequence()->generation;
        rig->mark_log();

        chain.insert_block (c.id, c.position);

        EXPECT_EQ (EngineRig::sequence_ids (chain), c.after) << c.name;
        EXPECT_EQ (chain.get_latest_sequence()->generation, generation + (c.published ? 1 : 0)) << c.name;
        EXPECT_EQ (chain.note_off_sweep.load(), c.sweep ? 16 : 0) << c.name;
        EXPECT_EQ (rig->static_lines(), c.lines) << c.name;
        // A refused insert must leave the block unused and give back every engine it took, so
        // acquired minus released is 0; a placed block holds exactly 1.
        if (auto b = chain.find_block (c.id))
        {
            auto& block = static_cast<TestBlock&> (*b);
            const bool placed = c.after.contains (c.id);
            EXPECT_EQ (block.in_use, placed) << c.name;
            // Every engine taken for a refused insert is given back.
            EXPECT_EQ (block.engines_acquired - block.engines_released, placed ? 1 : 0) << c.name;
        }
    }
}

TEST_F (BlockChainTest, RemoveAndMoveArmTheSweepOnlyForBlocksThatAreOn)
{
    // Each block is appended at the current end, which gives [1, 2, 10].
    auto& chain = chain_of ({ test::gain_block (1), test::gain_block (2), test::gain_block (10) });
    for (auto* id : { "GainBlock_1", "GainBlock_2", "GainBlock_10" })
        chain.insert_block (id, chain.get_latest_sequence()->blocks.size());
    // GainBlock_2 is switched off through its own IsOn parameter, so moving or removing it must
    // not arm the sweep.
    rig->set01 ("fil_GainBlock_2_IsOn", 0.0f);
    auto& off = EngineRig::block (chain, "GainBlock_2");
    rig->mark_log();

    struct Step { const char* name; std::function<void()> edit; juce::StringArray after; bool sweep; };
    // move_block moves one block to a new index rather than swapping. Index 0 to 2 turns [1, 2,
    // 10] into [2, 10, 1].
    const Step steps[] = {
        { "move on block", [&] { chain.move_block (0, 2); }, { "GainBlock_2", "GainBlock_10", "GainBlock_1" }, true },
        { "move off block", [&] { chain.move_block (0, 1); }, { "GainBlock_10", "GainBlock_2", "GainBlock_1" }, false },
        { "move to itself", [&] { chain.move_block (1, 1); }, { "GainBlock_10", "GainBlock_2", "GainBlock_1" }, false },
        { "remove off block", [&] { chain.remove_block_at (1); }, { "GainBlock_10", "GainBlock_1" }, false },
        { "remove on block", [&] { chain.remove_block_at (0); }, { "GainBlock_1" }, true },
        { "remove outside", [&] { chain.remove_block_at (5); }, { "GainBlock_1" }, false },
        { "move from outside", [&] { chain.move_block (7, 0); }, { "GainBlock_1" }, false },
        { "move to outside", [&] { chain.move_block (0, 3); }, { "GainBlock_1" }, true },
    };
    for (const auto& s : steps)
    {
        chain.note_off_sweep = 0;
        s.edit();
        EXPECT_EQ (EngineRig::sequence_ids (chain), s.after) << s.name;
        EXPECT_EQ (chain.note_off_sweep.load(), s.sweep ? 16 : 0) << s.name;
    }
    // Once removed, the switched-off block is no longer in use and has released its one engine.
    EXPECT_FALSE (off.in_use);
    EXPECT_EQ (off.engines_released, 1);
    EXPECT_EQ (rig->static_lines(), juce::StringArray ({ "block_chain: invalid remove ignored with chain_pos=5",
                                                         "block_chain: invalid swap ignored with chain_pos 7 <-> 0",
                                                         "block_chain: invalid swap ignored with chain_pos 0 <-> 3" }));
}

TEST_F (BlockChainTest, SequenceSwapsOnlyEqualOrdersAndInsertsAfterTheLastLowerOrEqualOrder)
{
    // By the names in the insert cases, TransposeBlock has order -10 and the gain blocks have
    // order 0.
    auto& chain = chain_of ({ test::transpose_block(), test::gain_block (1), test::gain_block (2), test::gain_block (10) });
    FxSequence empty;
    // An empty sequence inserts any order at index 0.
    EXPECT_EQ (empty.insertion_index (0), 0);
    EXPECT_EQ (empty.insertion_index (-10), 0);

    FxSequence seq;
    for (auto* id : { "TransposeBlock", "GainBlock_1", "GainBlock_2", "GainBlock_10" })
        seq.blocks.add (chain.find_block (id).get());

    struct Swap { int i, j; bool ok; };
    // Only distinct, in-range indices holding the same order may swap. Swapping the order -10
    // block at 0 with a gain block is refused, as are 2 with itself and anything outside 0..3.
    for (const auto s : { Swap { 1, 3, true }, Swap { 3, 1, true }, Swap { 1, 2, true }, Swap { 0, 1, false },
                          Swap { 1, 0, false }, Swap { 2, 2, false }, Swap { 1, 4, false }, Swap { -1, 1, false } })
        EXPECT_EQ (seq.can_swap (s.i, s.j), s.ok) << s.i << " <-> " << s.j;

    struct Order { int order, index; };
    // An order goes after the last block whose order is lower or equal. -10 lands at 1 after
    // TransposeBlock, -5 also at 1, 0 at 4 and -20 at 0. 10000000 lands at 5, one past the end
    // value that order_at gives.
    for (const auto o : { Order { -10, 1 }, Order { 0, 4 }, Order { -20, 0 }, Order { -5, 1 }, Order { 10000000, 5 } })
        EXPECT_EQ (seq.insertion_index (o.order), o.index) << o.order;

    // Outside the blocks, order_at reports -1000000 before the start and 10000000 past the end.
    EXPECT_EQ (seq.order_at (-1), -1000000);
    EXPECT_EQ (seq.order_at (4), 10000000);
    EXPECT_EQ (seq.copy()->generation, 1);
}

TEST_F (BlockChainTest, MidiChainSendsSixteenPassesOfAllNotesOffAfterAnInsert)
{
    auto& chain = chain_of ({ test::midi_block (1), test::midi_block (2) }, "midi_on", "midi");
    auto& block = EngineRig::block (chain, "MidiBlock_1");
    chain.insert_block ("MidiBlock_1", 0);

    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    // For 16 calls after the insert, the chain replaces the buffer with 128 note-offs, one for
    // each note 0..127, all at sample 0. The channel falls from status 0x8F on call 1 to 0x80 on
    // call 16. The note-on is dropped and the block does not run, except that it resets on call
    // 16. Call 17 passes the note-on through and runs the block once.
    for (int call = 1; call <= 17; ++call)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 5);
        {
            test::RealtimeGuard guard;
            chain.process_midi (midi, 32);
        }
        if (call == 17)
        {
            EXPECT_EQ (midi.getNumEvents(), 1);
            EXPECT_EQ (block.midi_passes, 1);
            EXPECT_EQ (block.midi_events_seen, 1);
            break;
        }

        EXPECT_EQ (midi.getNumEvents(), 128) << call;
        int note = 0;
        for (const auto meta : midi)
        {
            const auto* d = meta.data;
            ASSERT_EQ (meta.samplePosition, 0);
            ASSERT_EQ (meta.numBytes, 3);
            ASSERT_EQ (d[0], 0x80 + 16 - call) << call;
            ASSERT_EQ (d[1], note++);
            ASSERT_EQ (d[2], 0);
        }
        EXPECT_EQ (block.midi_passes, 0) << call;
        EXPECT_EQ (block.midi_resets, call == 16 ? 1 : 0) << call;
    }
    EXPECT_EQ (EngineRig::block (chain, "MidiBlock_2").midi_resets, 0) << "not in the sequence";
}

// Ended before, during or after its passes, the sweep lets the very next pass through: its
// blocks are reset once, then run on its events.
TEST_F (BlockChainTest, AnEndedSweepPassesTheNextEventsToFreshlyResetBlocks)
{
    struct Case { const char* name; int passes_before_end; };
    // The sweep is ended after 0, 5 and 16 passes, that is, before, during and after it.
    for (const auto c : { Case { "armed, no pass yet", 0 }, Case { "half-way", 5 }, Case { "over", 16 } })
    {
        auto& chain = chain_of ({ test::midi_block (1) }, "midi_on", "midi");
        auto& block = EngineRig::block (chain, "MidiBlock_1");
        chain.insert_block ("MidiBlock_1", 0);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        auto pass = [&]
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (2, 60, 1.0f), 3);
            test::RealtimeGuard guard;
            chain.process_midi (midi, 32);
        };
        for (int p = 0; p < c.passes_before_end; ++p)
            pass();
        // Resets are counted before the sweep ends, so the checks below can see exactly one more.
        const int resets = block.midi_resets;

        chain.end_note_off_sweep();
        EXPECT_EQ (chain.note_off_sweep.load(), 0) << c.name;
        pass();
        EXPECT_EQ (midi.getNumEvents(), 1) << c.name;
        EXPECT_EQ (block.midi_passes, 1) << c.name;
        EXPECT_EQ (block.midi_resets, resets + 1) << c.name;
        pass();
        EXPECT_EQ (block.midi_passes, 2) << c.name;
        EXPECT_EQ (block.midi_resets, resets + 1) << c.name << ": once";
    }
}

TEST_F (BlockChainTest, SwitchedOffChainFadesToDryThenResetsOnceAndPassesUntouched)
{
    auto& chain = chain_of ({ test::gain_block (1) }, "fil_on");
    auto& block = EngineRig::block (chain, "GainBlock_1");
    chain.prepare (44100.0);
    chain.insert_block ("GainBlock_1", 0);
    chain.start_note (440.0f);
    // Input 0.25 doubled by GainBlock_1 gives 0.5 at once, with no fade in.
    EXPECT_EQ (run (chain, 1, 0.25f)[0], 0.5f) << "a note starts without fades";
    EXPECT_EQ (block.resets, 1);

    rig->set01 ("fil_on", 0.0f);
    chain.note_off_sweep = 0;
    // 137 passes are 4384 samples, short of the 4410-step fade, so the chain fade is still moving.
    // One more pass, at 4416 samples, brings it to rest at 0.
    run (chain, 137, 0.25f);
    EXPECT_TRUE (chain.on_smoother.is_moving()) << "0.1 s = 4410 samples";
    EXPECT_EQ (block.resets, 2) << "the block's own fade reached 0";
    run (chain, 1, 0.25f);
    EXPECT_TRUE (chain.on_smoother.rests_at (0.0f));
    EXPECT_EQ (chain.note_off_sweep.load(), 0);

    // On the first pass after the fade rests at 0, the chain resets its block once, arms the sweep
    // and outputs the dry input exactly. Later passes repeat neither the reset nor the sweep.
    const auto out = run (chain, 1, 0.25f);
    EXPECT_EQ (block.resets, 3) << "the chain's reset, once";
    EXPECT_EQ (chain.note_off_sweep.load(), 16);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (out[(size_t) i], 0.25f + (float) i / 1000.0f) << i;

    chain.note_off_sweep = 0;
    run (chain, 10, 0.25f);
    EXPECT_EQ (block.resets, 3);
    EXPECT_EQ (chain.note_off_sweep.load(), 0);
}

TEST_F (BlockChainTest, MixCrossfadesAndBlocksInsertedDuringANoteFadeIn)
{
    auto& chain = chain_of ({ test::gain_block (1), test::gain_block (2) });
    chain.prepare (44100.0);
    chain.insert_block ("GainBlock_1", 0);
    chain.start_note (220.0f);
    // At a note start the mix also takes its value at once: half of 0.25 dry plus half of 0.5 wet
    // is 0.375.
    EXPECT_EQ (run (chain, 1, 0.25f, 0.5f)[0], 0.375f) << "the mix too jumps at a note start";
    EXPECT_EQ (EngineRig::block (chain, "GainBlock_1").note_frequency, 220.0f);

    // 28 passes are 896 samples, enough for the 881-step move from mix 0.5 to 1. Index 880 is
    // sample 16 of pass 27, the first fully wet one, while 879 is still short of it.
    auto ramp = run (chain, 28, 0.25f, 1.0f);
    EXPECT_NEAR (ramp[0], 0.375f + 0.125f / 881, 1e-6);
    EXPECT_EQ (ramp[880], 2.0f * (0.25f + 16.0f / 1000.0f)) << "mix 1 after 881 samples";
    EXPECT_LT (ramp[879], 2.0f * (0.25f + 15.0f / 1000.0f));

    chain.insert_block ("GainBlock_2", 1);
    const auto faded = run (chain, 1, 0.25f);
    // GainBlock_2 joins during the note and fades in from silence: its input is 0.5, and the first
    // sample moves it one of 881 steps toward its output.
    EXPECT_NEAR (faded[0], 0.5f * (1.0f + 1.0f / 881), 1e-6);
}

TEST_F (BlockChainTest, ResetRequestRunsOnTheNextAudioPassAndModValuesPassSwitchedOnBlocks)
{
    auto& chain = chain_of ({ test::gain_block (1), test::gain_block (2), test::gain_block (10) });
    for (auto* id : { "GainBlock_1", "GainBlock_2" })
        chain.insert_block (id, 0);
    auto& one = EngineRig::block (chain, "GainBlock_1");
    auto& two = EngineRig::block (chain, "GainBlock_2");
    // transform_mod_value adds the step of each switched-on block in the sequence: 0.25 + 0.1 +
    // 0.2 = 0.55. GainBlock_10 is in no sequence, so its 0.4 is not added.
    one.mod_step = 0.1f;
    two.mod_step = 0.2f;
    EngineRig::block (chain, "GainBlock_10").mod_step = 0.4f;

    {
        test::RealtimeGuard guard;
        EXPECT_FLOAT_EQ (chain.transform_mod_value (nullptr, 0.25f), 0.55f);
    }
    // That first audio-thread call also adopted the sequence and activated the block, which is its
    // first reset.
    EXPECT_EQ (one.resets, 1);
    rig->set01 ("fil_GainBlock_2_IsOn", 0.0f);
    chain.note_off_sweep = 0;
    // reset on the message thread only arms the sweep and requests the reset. mod_pre on the next
    // audio pass performs it, so both blocks reach 2 resets.
    chain.reset();
    EXPECT_EQ (chain.note_off_sweep.load(), 16);
    EXPECT_EQ (one.resets, 1) << "not on the message thread";
    {
        test::RealtimeGuard guard;
        // With GainBlock_2 switched off, only 0.1 is added: 0.35.
        EXPECT_FLOAT_EQ (chain.transform_mod_value (nullptr, 0.25f), 0.35f);
        chain.mod_pre (nullptr, 32);
    }
    EXPECT_EQ (one.resets, 2);
    EXPECT_EQ (two.resets, 2);
}
}

namespace vexa
{
// The voices' chains run as a group must each give what the chain alone gives, while their states
// part: blocks of different gains, a block inserted into some voices only (their sequences differ),
// blocks fading in and out, and the chain switch fading all of them out.
TEST_F (BlockChainTest, GroupOfVoicesIsBitForBitEachChainAlone)
{
    constexpr int voices = 4;
    auto& strip = rig->make_strip ("fil", {}, false);
    // Both sides are built identically: the chains in sides[0] run one by one, and those in
    // sides[1] run through process_group.
    std::array<std::vector<BlockChain*>, 2> sides;   // alone, grouped
    for (auto& side : sides)
    {
        for (int v = 0; v < voices; ++v)
        {
            auto& chain = rig->make_chain (strip, { test::gain_block (1), test::gain_block (2) }, nullptr, "fil_on");
            chain.prepare (44100.0);
            chain.insert_block ("GainBlock_1", 0);
            chain.start_note (440.0f);
            // Each voice gets its own gain, 1.5, 2.5, 3.5 and 4.5, so a mix-up between voices
            // would change the output.
            EngineRig::block (chain, "GainBlock_1").factor = 1.5f + (float) v;
            side.push_back (&chain);
        }
    }

    struct Edit
    {
        int pass;
        std::function<void (std::vector<BlockChain*>&)> apply;
    };
    // Each edit is applied to both sides at the same pass. Inserting into only some voices makes
    // their sequences differ, and the last edit switches the whole chain off.
    const Edit edits[] = {
        { 5, [] (auto& chains) { chains[2]->insert_block ("GainBlock_2", 1); } },
        { 9, [] (auto& chains) { chains[3]->insert_block ("GainBlock_2", 1); } },
        { 15, [this] (auto&) { rig->set01 ("fil_GainBlock_1_IsOn", 0.0f); } },
        { 30, [this] (auto&) { rig->set01 ("fil_GainBlock_1_IsOn", 1.0f); } },
        { 45, [] (auto& chains) { chains[0]->insert_block ("GainBlock_2", 1); } },
        { 60, [this] (auto&) { rig->set01 ("fil_on", 0.0f); } },
    };

    std::array<StereoBuffer, voices> alone { StereoBuffer (32), StereoBuffer (32), StereoBuffer (32), StereoBuffer (32) };
    std::array<StereoBuffer, voices> grouped { StereoBuffer (32), StereoBuffer (32), StereoBuffer (32), StereoBuffer (32) };
    std::array<StereoBuffer*, voices> grouped_buffers { &grouped[0], &grouped[1], &grouped[2], &grouped[3] };
    int differing = 0;
    for (int pass = 0; pass < 80; ++pass)
    {
        for (const auto& edit : edits)
            if (edit.pass == pass)
                for (auto& side : sides)
                    edit.apply (side);

        // Pass lengths cycle through 1..32, for example pass 0 gives 1 and pass 3 gives 3, so
        // passes of every length are tested.
        const int n = 1 + (pass * 11) % 32;
        test::RealtimeGuard guard;
        for (size_t v = 0; v < voices; ++v)
        {
            for (int i = 0; i < n; ++i)
            {
                alone[v].left.data[i] = grouped[v].left.data[i] = 0.1f * (float) (v + 1) + (float) i / 1000.0f;
                alone[v].right.data[i] = grouped[v].right.data[i] = -0.2f + (float) (pass % 7) / 100.0f;
            }
            sides[0][v]->process (alone[v], n, 0.8f);
        }
        BlockChain::process_group (sides[1].data(), grouped_buffers.data(), voices, n, 0.8f);
        for (size_t v = 0; v < voices; ++v)
            for (int i = 0; i < n; ++i)
                differing += (alone[v].left.data[i] != grouped[v].left.data[i]) + (alone[v].right.data[i] != grouped[v].right.data[i]);
    }
    EXPECT_EQ (differing, 0);
    // The last chain check only asks that the first grouped chain is fading out or already rests
    // at 0 after the switch-off at pass 60.
    EXPECT_TRUE (sides[1][0]->on_smoother.is_moving() || sides[1][0]->on_smoother.rests_at (0.0f));
}
}
