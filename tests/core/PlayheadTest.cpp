/*
 * Drives Playhead, which reads the host position through the processor's play head once per block
 * via update. HostPlayHead stands in for a host whose next position the test sets before each
 * call. The tests check the defaults before any host data, and that values are kept when a block
 * brings no position. They also check that fields missing from a position that does arrive fall
 * back to defaults. Finally, transport_started and transport_stopped must be true only on the
 * block where playing changes.
 */
#include "core/Playhead.h"
#include "processor/TestProcessor.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa
{
namespace
{
    struct HostPlayHead : juce::AudioPlayHead
    {
        // Returns whatever next holds, so an empty Optional models a host with no position for
        // this block.
        juce::Optional<PositionInfo> getPosition() const override { return next; }
        juce::Optional<PositionInfo> next;

        // Only playing, tempo and ppq are set; every other field stays unset.
        void set (bool playing, double tempo = 120.0, double ppq = 0.0)
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (tempo);
            info.setPpqPosition (ppq);
            next = info;
        }
    };

    class PlayheadTest : public ::testing::Test
    {
    protected:
        test::TestProcessor processor;
        HostPlayHead host;
        // Declared after processor so it is built from an already constructed processor, since
        // members are initialised in declaration order.
        Playhead playhead { processor };
    };
}

TEST_F (PlayheadTest, StartsAtTheDefaultsAndKeepsTheLastValuesWithoutAHostPosition)
{
    EXPECT_FALSE (playhead.valid);
    EXPECT_EQ (playhead.bpm, 120.0);
    EXPECT_FALSE (playhead.is_playing);
    EXPECT_EQ (playhead.ppq_position, 0.0);
    EXPECT_EQ (playhead.position.timeSigNumerator, 4);
    EXPECT_EQ (playhead.position.timeSigDenominator, 4);

    // With no play head set on the processor, update leaves the defaults in place and valid false.
    playhead.update(); // no host play head at all
    EXPECT_FALSE (playhead.valid);
    EXPECT_EQ (playhead.bpm, 120.0);

    processor.setPlayHead (&host);
    host.set (true, 96.0, 8.5);
    playhead.update();
    EXPECT_TRUE (playhead.valid);

    host.next = {}; // the host has no position for this block
    playhead.update();
    // A block without a position clears valid but keeps the last bpm, ppq and playing state,
    // unlike the sparse position in the next test.
    EXPECT_FALSE (playhead.valid);
    EXPECT_EQ (playhead.bpm, 96.0);
    EXPECT_EQ (playhead.ppq_position, 8.5);
    EXPECT_TRUE (playhead.is_playing);
}

TEST_F (PlayheadTest, MirrorsTheHostPositionOnTheNextBlockWithDefaultsForWhatIsMissing)
{
    processor.setPlayHead (&host);
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (140.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    info.setTimeInSamples (44100);
    info.setPpqPosition (12.25);
    info.setPpqPositionOfLastBarStart (10.5);
    info.setIsLooping (true);
    info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 8.0, 16.0 });
    host.next = info;

    {
        // update must pass under the realtime guard, as it would run on the audio thread.
        test::RealtimeGuard audio_thread;
        playhead.update();
    }
    EXPECT_EQ (playhead.bpm, 140.0);
    EXPECT_EQ (playhead.time_in_samples, 44100.0);
    EXPECT_EQ (playhead.ppq_position, 12.25);
    EXPECT_EQ (playhead.ppq_last_bar_start, 10.5);
    EXPECT_EQ (playhead.position.timeSigNumerator, 7);
    EXPECT_EQ (playhead.position.timeSigDenominator, 8);
    EXPECT_EQ (playhead.position.ppqLoopEnd, 16.0);
    EXPECT_TRUE (playhead.position.isLooping);

    juce::AudioPlayHead::PositionInfo sparse; // a host that only knows whether it plays
    sparse.setIsPlaying (true);
    host.next = sparse;
    playhead.update();
    // Fields left unset in a position that does arrive reset to defaults (120 bpm, 4/4, ppq 0),
    // not to the 140 bpm and 7/8 of the block before.
    EXPECT_EQ (playhead.bpm, 120.0);
    EXPECT_EQ (playhead.position.timeSigNumerator, 4);
    EXPECT_EQ (playhead.ppq_position, 0.0);
    EXPECT_TRUE (playhead.is_playing);
}

TEST_F (PlayheadTest, StartAndStopEdgesLastOneBlock)
{
    struct Case
    {
        const char* what;
        std::vector<bool> playing;
        std::vector<bool> started, stopped;
    };
    // started is true only on the block where playing turns from false to true, and stopped only
    // on the block where it turns back. In the first case the play at block 4 after the stop at
    // block 3 is not reported as a start. "playing from the first block" shows a fresh Playhead
    // counts playing on its first update as a start.
    const Case cases[] = {
        { "stop, play, stop, play: the restart is not a start", { false, true, false, true },
          { false, true, false, false }, { false, false, true, false } },
        { "three playing blocks", { false, true, true, true, false, false },
          { false, true, false, false, false, false }, { false, false, false, false, true, false } },
        { "playing from the first block", { true, true }, { true, false }, { false, false } },
        { "never playing", { false, false }, { false, false }, { false, false } },
    };

    processor.setPlayHead (&host);
    for (const auto& c : cases)
    {
        // A new Playhead per case, so each case begins with is_playing false and carries no edge
        // over from the case before.
        Playhead fresh { processor };
        for (size_t block = 0; block < c.playing.size(); ++block)
        {
            host.set (c.playing[block]);
            fresh.update();
            EXPECT_EQ (fresh.transport_started, c.started[block]) << c.what << ", block " << block + 1;
            EXPECT_EQ (fresh.transport_stopped, c.stopped[block]) << c.what << ", block " << block + 1;
            EXPECT_EQ (fresh.is_playing, c.playing[block]) << c.what << ", block " << block + 1;
        }
    }
}
}
