/*
 * Renders the whole processor twice for each case of note-ons landing in one block, once with an
 * extra MIDI event after each note and once without, and requires both renders to match sample for
 * sample. Each render builds a fresh processor with the ladder sound and plays 40 blocks of 64 at
 * 48 kHz, so the two start from the same state. The cases cover chords at and inside a block, a
 * 26-key chord, a key struck twice, a key released at its start, and chords one sample apart.
 */
#include "LadderSound.h"
#include "processor/ProcessorTestKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa
{
namespace
{
constexpr double rate = 48000.0;
constexpr int host_block = 64;
// 40 blocks of 64 give 2560 frames, about 53 ms at 48 kHz.
constexpr int render_blocks = 40;

// Note-ons that reach the synthesiser in one block, some at one position.
struct NoteStartCase
{
    const char* name;
    struct Event
    {
        int position;
        int key;
        bool on;
    };
    std::vector<Event> events;
};

// Keys step by fifths and wrap within 36..95: eight notes give 36, 43, 50, 57, 64, 71, 78, 85; as
// 7 and 60 share no factor, any count up to 60 gives distinct keys.
std::vector<NoteStartCase::Event> chord (int position, int notes)
{
    std::vector<NoteStartCase::Event> events;
    for (int v = 0; v < notes; ++v)
        events.push_back ({ position, 36 + (v * 7) % 60, true });
    return events;
}

const NoteStartCase note_start_cases[] = {
    { "chord at the block start", chord (0, 8) },
    { "chord inside the block", chord (17, 8) },
    { "every voice and more", chord (0, 26) },
    { "a key struck twice", { { 5, 60, true }, { 5, 64, true }, { 5, 60, true }, { 5, 67, true } } },
    { "a key released as it starts", { { 9, 48, true }, { 9, 55, true }, { 9, 48, false }, { 9, 60, true } } },
    { "two chords a few samples apart", { { 3, 48, true }, { 3, 52, true }, { 4, 55, true }, { 4, 59, true } } },
};

void PrintTo (const NoteStartCase& c, std::ostream* os) { *os << c.name; }

// The whole processor with a sound like the start-up one, whose ladder states the note's
// settling before it is heard fills.
class NoteStartRenderTest : public test::ProcessorTest, public ::testing::WithParamInterface<NoteStartCase>
{
protected:
    std::vector<float> render (const NoteStartCase& c, bool each_settles_alone)
    {
        auto processor = std::make_unique<TheProcessor>();
        // The ladder sound is reported when the strip refuses it, but the render still goes on.
        EXPECT_TRUE (test::use_ladder_sound (static_cast<TheModel&> (*processor->model)));
        processor->prepareToPlay (rate, host_block);

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, host_block);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        for (int b = 0; b < render_blocks; ++b)
        {
            midi.clear();
            // After the MIDI chain's start-up note-off sweep.
            if (b == 2)
                for (const auto& e : c.events)
                {
                    // Notes go in at velocity 100 on channel 1, at the case's position within the
                    // block.
                    midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, e.key),
                                   e.position);
                    // Any other event in between makes each started voice settle before it.
                    if (each_settles_alone)
                        midi.addEvent (juce::MidiMessage (0xfe), e.position);
                }
            buffer.clear();
            processor->processBlock (buffer, midi);
            // Left and right are interleaved, so entry i belongs to frame i/2.
            for (int i = 0; i < host_block; ++i)
            {
                out.push_back (buffer.getSample (0, i));
                out.push_back (buffer.getSample (1, i));
            }
        }
        return out;
    }
};
}

TEST_P (NoteStartRenderTest, VoicesStartedTogetherSoundAsIfEachHadStartedAlone)
{
    const auto& c = GetParam();
    // The render where each voice settles on its own is the reference the joint start must
    // reproduce.
    const auto alone = render (c, true);
    const auto together = render (c, false);

    float peak = 0.0f;
    for (float x : alone)
        peak = std::max (peak, std::abs (x));
    // This keeps the test from passing when both renders are silent.
    ASSERT_GT (peak, 0.01f) << "the notes sound";
    ASSERT_EQ (alone.size(), together.size());
    for (size_t i = 0; i < alone.size(); ++i)
        ASSERT_EQ (alone[i], together[i]) << c.name << ": sample " << i / 2 << (i % 2 == 0 ? " left" : " right");
}

INSTANTIATE_TEST_SUITE_P (Chords, NoteStartRenderTest, ::testing::ValuesIn (note_start_cases));
}
