/*
 * Pins down MonoNoteStack's behaviour in mono mode through its public fields and calls. It covers
 * which voice owns the line and which is latest as keys go down and up, and where the glide aims,
 * including whether it ramps or jumps. It also covers how many samples a ramp takes, and what
 * glide-time, sample-rate, mode and reset changes do to a running ramp. Most tests build a stack
 * with make_stack and then drive it with note_on, note_off, release_voice, set_voice_note,
 * next_glide_value and advance_glide.
 */
#include "synth/MonoNoteStack.h"

#include <gtest/gtest.h>

#include <vector>

using vexa::MonoNoteStack;

namespace
{
// Builds a 24-voice stack with mono switched on; with the defaults, a 0.1 s glide at 48 kHz lasts
// 4800 samples.
MonoNoteStack make_stack (bool porta, float glide_seconds = 0.1f, double rate = 48000.0)
{
    MonoNoteStack stack (24);
    stack.set_mono (true);
    stack.set_sample_rate (rate);
    stack.set_glide_time (glide_seconds);
    stack.set_porta (porta);
    return stack;
}

// Steps until the glide stands at its target (each step as the owner voice takes it).
int steps_to_settle (MonoNoteStack& stack)
{
    int steps = 0;
    // The cap of a million steps keeps a ramp that never settles from hanging the test; such a
    // ramp then shows up as a wrong count.
    while (stack.glide.isSmoothing() && steps < 1000000)
    {
        stack.next_glide_value();
        ++steps;
    }
    return steps;
}
}

TEST (MonoNoteStack, KeySequencesGiveOwnerLatestAndGlideTarget)
{
    // An event: voice, key (>= 0 press, -1 release, -2 voice freed). The expectations hold
    // after the last event; `ramp` tells whether the pitch moves by a ramp or jumped.
    struct Event { int voice; double key; };
    struct Case
    {
        const char* name;
        bool porta;
        std::vector<Event> events;
        int owner, latest, held;
        double target;
        bool ramp;
    };
    // Each case starts from a fresh stack. Take "latest key up" with porta: voice 0 presses 60,
    // voice 1 presses 64, then voice 1 is released. Latest returns to voice 0, but the target
    // stays 64 and the ramp keeps running. The glide only turns once the new latest voice reports
    // its pitch through set_voice_note, as the next test shows.
    const Case cases[] = {
        { "first key jumps", true, { { 0, 60 } }, 0, 0, 1, 60, false },
        { "legato key ramps, owner stays", true, { { 0, 60 }, { 1, 64 } }, 0, 1, 2, 64, true },
        { "legato key jumps without porta", false, { { 0, 60 }, { 1, 64 } }, 0, 1, 2, 64, false },
        { "latest key up: back to the held key", true, { { 0, 60 }, { 1, 64 }, { 1, -1 } }, 0, 0, 1, 64, true },
        { "other key up: nothing moves", true, { { 0, 60 }, { 1, 64 }, { 0, -1 } }, 0, 1, 1, 64, true },
        { "no key held: the next key jumps", true, { { 0, 60 }, { 0, -1 }, { 1, 64 } }, 0, 1, 1, 64, false },
        { "last key up keeps latest", true, { { 0, 60 }, { 0, -1 } }, 0, 0, 0, 60, false },
        { "owner freed clears the line", true, { { 0, 60 }, { 0, -1 }, { 0, -2 } }, -1, -1, 0, 60, false },
        { "tie: lower index wins", false, { { 2, 55 }, { 5, 65 }, { 7, 60 }, { 7, -1 } }, 2, 2, 2, 60, false },
        { "re-pressed held voice becomes latest", false, { { 0, 60 }, { 1, 64 }, { 0, 62 } }, 0, 0, 2, 62, false },
    };
    for (const auto& c : cases)
    {
        auto stack = make_stack (c.porta);
        for (const auto& e : c.events)
        {
            if (e.key >= 0)
                stack.note_on (e.voice, e.key);
            else if (e.key == -1)
                stack.note_off (e.voice);
            else
                stack.release_voice (e.voice);
        }
        EXPECT_EQ (stack.owner_voice, c.owner) << c.name;
        EXPECT_EQ (stack.latest_voice, c.latest) << c.name;
        EXPECT_EQ (stack.get_num_held(), c.held) << c.name;
        EXPECT_DOUBLE_EQ (stack.glide.getTargetValue(), c.target) << c.name;
        EXPECT_EQ (stack.glide.isSmoothing(), c.ramp) << c.name;
    }
}

TEST (MonoNoteStack, LatestVoiceReportsSteerTheGlide)
{
    auto stack = make_stack (true);
    EXPECT_EQ (stack.glide.getCurrentValue(), 60.0);
    stack.note_on (0, 60);
    stack.note_on (1, 64);
    stack.note_off (1);
    ASSERT_EQ (stack.latest_voice, 0);
    // The new latest voice's pitch report turns the ramp back toward 60.
    stack.set_voice_note (0, 60.0);
    EXPECT_DOUBLE_EQ (stack.glide.getTargetValue(), 60.0);
    // The new target starts a full-length ramp of 4800 steps, even though no step of the ramp
    // toward 64 was taken.
    EXPECT_EQ (steps_to_settle (stack), 4800);
    // The same report every block does not restart the ramp.
    stack.set_voice_note (1, 70.0);
    // A report that differs by 1e-15 counts as the same pitch, so the ramp does not restart. A
    // report from a voice other than the latest only stores that voice's note.
    stack.set_voice_note (0, 60.0 + 1e-15);
    EXPECT_FALSE (stack.glide.isSmoothing());
    EXPECT_DOUBLE_EQ (stack.held.notes[1], 70.0);
}

TEST (MonoNoteStack, GlideLengthInSamplesIncludingTheBlockSkips)
{
    // The ramp counts floor(seconds x rate) samples, the seconds being a float parameter value.
    struct Case { float seconds; double rate; int block; int expected_samples; };
    // When a block is given, each owner step is followed by advance_glide over the block's
    // remaining samples. The count can therefore overshoot by up to one block, and the bounds
    // allow for that. With 0.01f at 44100 Hz the product falls just under 441, so floor gives 440.
    const Case cases[] = {
        { 0.1f, 48000.0, 0, 4800 },       // owner steps alone
        { 0.1f, 48000.0, 31, 4800 },      // 32-sample sub-blocks: one step + 31 skipped
        { 0.0f, 48000.0, 0, 0 },          // no glide time: a jump
        { 0.01f, 44100.0, 0, 440 },       // 0.01f is a little below 0.01
    };
    for (const auto& c : cases)
    {
        auto stack = make_stack (true, c.seconds, c.rate);
        stack.note_on (0, 60);
        stack.note_on (1, 72);
        int samples = 0;
        while (stack.glide.isSmoothing())
        {
            stack.next_glide_value();
            ++samples;
            if (c.block > 0)
            {
                stack.advance_glide (c.block);
                samples += c.block;
            }
        }
        EXPECT_LE (samples, c.expected_samples + c.block) << c.seconds;
        EXPECT_GE (samples, c.expected_samples) << c.seconds;
        // Once settled, the value is exactly the target rather than a near miss.
        EXPECT_EQ (stack.next_glide_value(), 72.0);
    }
}

TEST (MonoNoteStack, GlideTimeChangeMidRampKeepsThePitchAndTheTarget)
{
    auto stack = make_stack (true, 0.1f);
    stack.note_on (0, 60);
    stack.note_on (1, 64);
    for (int i = 0; i < 2400; ++i)
        stack.next_glide_value();
    const double midway = stack.glide.getCurrentValue();
    // Halfway through, at 2400 of 4800 steps, the ramp from 60 to 64 stands at 62.
    EXPECT_NEAR (midway, 62.0, 1e-9);
    stack.set_glide_time (0.2f);
    EXPECT_DOUBLE_EQ (stack.glide.getCurrentValue(), midway);
    // The new time starts a whole new ramp from the current pitch: floor(0.2f x 48000) gives 9600
    // steps, not the 2400 that remained.
    EXPECT_EQ (steps_to_settle (stack), (int) std::floor (0.2f * 48000.0));
    EXPECT_EQ (stack.glide.getCurrentValue(), 64.0);

    // The same time again changes nothing; a new rate re-centres the glide at 60.
    stack.note_on (2, 67);
    // Setting the same glide time again leaves the running ramp toward 67 untouched. A sample-rate
    // change, by contrast, stops the ramp and puts the glide at 60.
    stack.set_glide_time (0.2f);
    EXPECT_TRUE (stack.glide.isSmoothing());
    stack.set_sample_rate (44100.0);
    EXPECT_EQ (stack.glide.getCurrentValue(), 60.0);
    EXPECT_FALSE (stack.glide.isSmoothing());
}

TEST (MonoNoteStack, AdvanceByTheWholeCountdownEndsExactlyAtTheTarget)
{
    // 0.001 s at 48 kHz is a 48-sample countdown; one advance over all 48 samples must land
    // exactly on 61.5 and end the ramp.
    auto stack = make_stack (true, 0.001f);
    stack.note_on (0, 60);
    stack.note_on (1, 61.5);
    stack.advance_glide (48);
    EXPECT_EQ (stack.glide.getCurrentValue(), 61.5);
    EXPECT_FALSE (stack.glide.isSmoothing());
}

TEST (MonoNoteStack, WithMonoOffEveryOperationIsANoOp)
{
    // Mono is never switched on here, so no call leaves a trace. There is no owner, no latest
    // voice, no held key and no stored note, and every voice may sound.
    MonoNoteStack stack (24);
    stack.set_porta (true);
    stack.note_on (0, 60);
    stack.note_on (1, 64);
    stack.set_voice_note (1, 66);
    stack.note_off (0);
    stack.release_voice (1);
    stack.advance_glide (32);
    EXPECT_EQ (stack.owner_voice, -1);
    EXPECT_EQ (stack.latest_voice, -1);
    EXPECT_EQ (stack.get_num_held(), 0);
    EXPECT_EQ (stack.held.notes[1], -1.0);
    EXPECT_EQ (stack.glide.getCurrentValue(), 1.0);
    EXPECT_EQ (stack.next_glide_value(), -1.0);
    for (int v = 0; v < 24; ++v)
    {
        EXPECT_TRUE (stack.may_sound (v));
        EXPECT_FALSE (stack.is_owner (v));
    }
}

TEST (MonoNoteStack, SwitchingModeAndResetClearTheLineButKeepNotes)
{
    auto stack = make_stack (false);
    stack.note_on (3, 50);
    stack.note_on (4, 52);
    // Voice 4 holds the newer key but may not sound, because voice 3 stays the owner.
    EXPECT_FALSE (stack.may_sound (4));
    EXPECT_TRUE (stack.is_owner (3));
    // reset clears owner, latest and the held keys, but keeps each voice's stored note and the
    // mono mode.
    stack.reset();
    EXPECT_EQ (stack.owner_voice, -1);
    EXPECT_EQ (stack.latest_voice, -1);
    EXPECT_TRUE (stack.no_key_held());
    EXPECT_FALSE (stack.held.is_held (3));
    EXPECT_EQ (stack.held.notes[4], 52.0);
    EXPECT_TRUE (stack.is_mono());

    stack.note_on (5, 40);
    stack.set_mono (true);   // unchanged: nothing happens
    EXPECT_TRUE (stack.any_key_held());
    // Switching mono off clears the line and the held keys.
    stack.set_mono (false);
    EXPECT_EQ (stack.owner_voice, -1);
    EXPECT_EQ (stack.get_num_held(), 0);
    // Voice 99, beyond the 24 voices the stack was made with, reads as not held.
    EXPECT_FALSE (stack.held.is_held (99));
}
