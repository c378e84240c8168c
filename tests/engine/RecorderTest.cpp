/*
 * Tests the recorder that turns stereo blocks into a take, starting one when a note-on arrives
 * with no key held, and the Recording that fills up, trims, snapshots, writes and drags that take.
 * The fixture swaps the drag performer for a lambda that collects the file paths, and keeps an
 * instance log so tests can read the process-wide log lines. Each test builds a Recorder from a
 * length in seconds and calls prepare with a rate before recording. For each block it calls
 * track_notes before record, so the block's note positions are known when its samples are stored.
 */
#include "engine/Recorder.h"

#include "../core/InstanceLog.h"
#include "core/Paths.h"
#include "support/RealtimeGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

using vexa::Recorder;
using vexa::Recording;
using vexa::StereoBuffer;

namespace
{
// Positions are sample offsets within the block the buffer is played with.
juce::MidiBuffer notes (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [pos, msg] : events)
        midi.addEvent (msg, pos);
    return midi;
}

// Velocity defaults to 100; the held-keys test passes velocity 0 through noteOn directly.
juce::MidiMessage on (int key, int velocity = 100) { return juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity); }
juce::MidiMessage off (int key) { return juce::MidiMessage::noteOff (1, key); }

// A block whose sample i holds first + i on the left and -(first + i) on the right.
StereoBuffer ramp_block (float first, int n = 32)
{
    // A stored value names its source sample: with first 0, a value of 10 came from input sample
    // 10. The right channel's negation lets tests check that the channels were not swapped.
    StereoBuffer block (n);
    for (int i = 0; i < n; ++i)
    {
        block.left.data[i] = first + (float) i;
        block.right.data[i] = -(first + (float) i);
    }
    return block;
}

class RecorderTest : public vexa::test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        log = std::make_unique<vexa::test::InstanceLog>();
        // Returning true makes initiate_wave_drag report success without a real drag, and every
        // path offered is kept in dragged.
        Recording::drag_performer() = [this] (const juce::StringArray& files)
        {
            dragged.addArray (files);
            return true;
        };
    }
    void TearDown() override
    {
        // Cleared first because the lambda captures this fixture, so no later drag can call into
        // it after the fixture is gone.
        Recording::drag_performer() = nullptr;
        log.reset();
        UserFoldersTest::TearDown();
    }

    // The texts of the process-wide ("static") log lines, oldest first.
    juce::StringArray static_lines() const
    {
        return log->static_texts();
    }

    std::unique_ptr<vexa::test::InstanceLog> log;
    juce::StringArray dragged;
};
}

// The take begins at the note-on's sample and runs to the block's end. For example, a note-on at
// 10 in a 32-sample block stores 32 − 10 = 22 samples, the first of them valued 10.
TEST_F (RecorderTest, TakeStartsAtTheNoteOnThatFindsNoKeyHeld)
{
    struct Case { const char* name; int note_at; int expected_length; float first_sample; };
    const Case cases[] = {
        { "note-on at sample 10", 10, 22, 10.0f },
        { "note-on at sample 0", 0, 32, 0.0f },
        { "note-on at sample 31", 31, 1, 31.0f },
    };
    for (const auto& c : cases)
    {
        Recorder rec (30.0f);
        rec.prepare (44100.0);
        EXPECT_FALSE (rec.has_recording()) << c.name;
        auto block = ramp_block (0.0f);
        const auto midi = notes ({ { c.note_at, on (60) } });
        {
            vexa::test::RealtimeGuard guard;
            // Before any note-on the recorder is idle, so this block is dropped.
            rec.record (block, 32);   // idle: nothing
            rec.track_notes (midi);
            rec.record (block, 32);
        }
        EXPECT_EQ (rec.state.load(), Recorder::recording) << c.name;
        EXPECT_EQ (rec.take.length.load(), c.expected_length) << c.name;
        EXPECT_EQ (rec.take.buffer->left.data[0], c.first_sample) << c.name;
        EXPECT_EQ (rec.take.buffer->right.data[0], -c.first_sample) << c.name;
        EXPECT_TRUE (rec.has_recording()) << c.name;
    }
}

TEST_F (RecorderTest, HeldKeysDecideWhenANewTakeStarts)
{
    Recorder rec (30.0f);
    rec.prepare (44100.0);
    auto block = ramp_block (1.0f);
    auto play = [&] (juce::MidiBuffer midi)
    {
        vexa::test::RealtimeGuard guard;
        rec.track_notes (midi);
        rec.record (block, 32);
    };

    // Worked lengths: three full blocks make 96, because overlapping keys keep one take. The
    // velocity-0 note-on counts as a release, so held_notes falls to 0.
    play (notes ({ { 0, on (60) } }));
    play (notes ({ { 5, on (64) } }));            // overlapping: same take
    play (notes ({ { 0, off (60) }, { 1, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0) } }));
    EXPECT_EQ (rec.held_notes, 0);
    EXPECT_EQ (rec.take.length.load(), 96);
    play (notes ({ { 0, off (70) } }));           // a stray note-off stays at 0
    EXPECT_EQ (rec.held_notes, 0);
    // With no key held, this note-on restarts the take at sample 16, so 32 − 16 = 16 samples are
    // stored.
    play (notes ({ { 16, on (62) } }));           // all keys were up: a new take
    EXPECT_EQ (rec.take.length.load(), 16);

    // Panic forgets the held key; the next note-on starts another take.
    rec.clear_held_notes();
    // Key 62 was forgotten, so this counts as a fresh start: 32 − 8 = 24 samples, with one key now
    // held.
    play (notes ({ { 8, on (65) } }));
    EXPECT_EQ (rec.held_notes, 1);
    EXPECT_EQ (rec.take.length.load(), 24);
}

TEST_F (RecorderTest, CapacityAndTheEndOfTheBuffer)
{
    Recorder rec (30.0f);
    rec.prepare (44100.0);
    // 30 s × 44100 Hz = 1323000 samples.
    EXPECT_EQ (rec.take.capacity(), 1323000);

    Recording take (1000.0, 0.052f);   // 52 places
    ASSERT_EQ (take.capacity(), 52);
    auto block = ramp_block (0.0f);
    {
        vexa::test::RealtimeGuard guard;
        // append returns true only on the call that fills the take. The first 32 samples fit; the
        // second call stores 20 (values 0 to 19) and fills it; later calls store nothing and
        // return false.
        EXPECT_FALSE (take.append (block, 32));
        EXPECT_TRUE (take.append (block, 32));    // 20 places left: stores 20, full
        EXPECT_EQ (take.length.load(), 52);
        EXPECT_FALSE (take.append (block, 32));
    }
    EXPECT_EQ (take.length.load(), 52);
    EXPECT_EQ (take.buffer->left.data[51], 19.0f);

    // A full take is reported once, by the message thread.
    Recorder small (0.001f);
    // 0.001 s × 48000 Hz = 48 samples, so the four 32-sample blocks overrun it. The check is that
    // the log line still appears only once.
    small.prepare (48000.0);    // 48 samples
    small.track_notes (notes ({ { 0, on (60) } }));
    for (int i = 0; i < 4; ++i)
        small.record (block, 32);
    small.report_buffer_end();
    small.snapshot();
    int count = 0;
    for (auto& line : static_lines())
        count += line == "reached end of recording buffer" ? 1 : 0;
    EXPECT_EQ (count, 1);
}

TEST_F (RecorderTest, SnapshotCopiesTheWrittenPartOnly)
{
    // 1 s at 1000 Hz gives 1000 places. The snapshot below has capacity 32 because it holds only
    // the written samples, in a buffer of its own.
    Recorder rec (1.0f);
    rec.prepare (1000.0);
    rec.track_notes (notes ({ { 0, on (60) } }));
    auto block = ramp_block (1.0f);
    rec.record (block, 32);
    auto snap = rec.snapshot();
    ASSERT_NE (snap.buffer, nullptr);
    EXPECT_NE (snap.buffer, rec.take.buffer);
    EXPECT_EQ (snap.capacity(), 32);
    EXPECT_EQ (snap.length.load(), 32);
    EXPECT_EQ (snap.sample_rate, 1000.0);
    // A new take overwrites the live buffer, not the snapshot.
    rec.track_notes (notes ({ { 0, off (60) }, { 1, on (61) } }));
    auto other = ramp_block (100.0f);
    rec.record (other, 32);
    EXPECT_EQ (snap.buffer->left.data[0], 1.0f);
}

TEST_F (RecorderTest, WaveFileHoldsTheTakeWithoutItsSilentTail)
{
    // The tail is trimmed while both channels stay within 1e-5 of zero. An all-quiet take keeps at
    // most 1000 samples, and a shorter one is kept whole.
    struct Case { const char* name; std::vector<float> left, right; int expected_samples; };
    const Case cases[] = {
        { "tail within 1e-5 cut", { 0.5f, -0.25f, 0.00001f, 0.0f }, { 0.5f, 0.25f, -0.00001f, 0.0f }, 2 },
        { "one channel above keeps it", { 0.5f, 0.0f, 0.0f }, { 0.5f, 0.0f, 0.0002f }, 3 },
        { "silent take: 1000 samples", std::vector<float> (3000, 0.0f), std::vector<float> (3000, 0.000001f), 1000 },
        { "short silent take: all of it", std::vector<float> (10, 0.0f), std::vector<float> (10, 0.0f), 10 },
    };
    juce::WavAudioFormat wav;
    int index = 0;
    for (const auto& c : cases)
    {
        const int n = (int) c.left.size();
        // Capacity is n plus 48 samples (0.001 s at 48 kHz), so each case fits in one append.
        Recording take (48000.0, (float) n / 48000.0f + 0.001f);
        StereoBuffer block (n);
        block.left.copy_from_raw (c.left.data(), n);
        block.right.copy_from_raw (c.right.data(), n);
        take.append (block, n);

        const auto file = vexa::get_rendered_wavs_dir().getChildFile ("case" + juce::String (index++) + ".wav");
        ASSERT_TRUE (take.write_to_file (file)) << c.name;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->numChannels, 2u) << c.name;
        // The file is 24-bit stereo at the take's rate, so values are compared to within 1e-6, not
        // exactly.
        EXPECT_EQ (reader->bitsPerSample, 24u) << c.name;
        EXPECT_EQ (reader->sampleRate, 48000.0) << c.name;
        EXPECT_EQ (reader->lengthInSamples, c.expected_samples) << c.name;
        juce::AudioBuffer<float> read (2, (int) reader->lengthInSamples);
        reader->read (&read, 0, (int) reader->lengthInSamples, 0, true, true);
        EXPECT_NEAR (read.getSample (0, 0), c.left[0], 1e-6) << c.name;
        EXPECT_NEAR (read.getSample (1, 0), c.right[0], 1e-6) << c.name;
    }
    // Each write logs its full path; only the first case's line is checked.
    EXPECT_TRUE (static_lines().contains ("Wrote last rendered sound to "
                                          + vexa::get_rendered_wavs_dir().getChildFile ("case0.wav").getFullPathName()));
}

TEST_F (RecorderTest, WaveDragNamesTheFileAfterThePatch)
{
    Recorder rec (1.0f);
    rec.prepare (44100.0);
    rec.track_notes (notes ({ { 0, on (60) } }));
    auto block = ramp_block (0.001f);
    rec.record (block, 32);
    ASSERT_TRUE (rec.has_recording());

    const auto folder = vexa::get_rendered_wavs_dir();
    EXPECT_EQ (folder.getFileName(), "RENDERED WAVS");
    // The first drag writes Pad_.wav; the second finds it there and writes Pad_2.wav. The name
    // holding "../" still lands inside the rendered folder.
    EXPECT_TRUE (rec.snapshot().initiate_wave_drag ("Pad"));
    EXPECT_TRUE (rec.snapshot().initiate_wave_drag ("Pad"));
    EXPECT_TRUE (rec.snapshot().initiate_wave_drag ("../../Evil/Pad"));
    ASSERT_EQ (dragged.size(), 3);
    EXPECT_EQ (dragged[0], folder.getChildFile ("Pad_.wav").getFullPathName());
    EXPECT_EQ (dragged[1], folder.getChildFile ("Pad_2.wav").getFullPathName());
    EXPECT_EQ (juce::File (dragged[2]).getParentDirectory(), folder);
    EXPECT_TRUE (static_lines().contains ("Try to initiate wave-drag patch_name=Pad"));
}

TEST_F (RecorderTest, NoTakeMeansNoFileAndNoDrag)
{
    // Without prepare there is no take, and prepare alone does not make one. Both drags fail and
    // log errors, and no file is written.
    Recorder rec (1.0f);
    EXPECT_FALSE (rec.has_recording());
    EXPECT_FALSE (rec.snapshot().initiate_wave_drag ("Pad"));
    rec.prepare (44100.0);
    EXPECT_FALSE (rec.snapshot().initiate_wave_drag ("Pad"));
    EXPECT_TRUE (dragged.isEmpty());

    const auto path = vexa::get_rendered_wavs_dir().getChildFile ("Pad_.wav");
    EXPECT_FALSE (path.exists());
    const auto lines = static_lines();
    EXPECT_TRUE (lines.joinIntoString ("\n").contains ("ERROR: Cant write recording to file as there is no recording!"));
    EXPECT_TRUE (lines.joinIntoString ("\n").contains ("Cant initiate drag as file does not exist " + path.getFullPathName()));
}
