/*
 * Exercises ModSrcValues, which keeps one raw value per voice slot plus one global value at the
 * last index, maps reads through an optional response curve and a bipolar mode, and reports the
 * largest value over the playing voices. The fixture marks voices as playing and builds a curve
 * that turns 0..1 upside down. The last test swaps the curve on one thread while another thread
 * reads through it, and counts any reading that matches neither curve.
 */
#include "modulation/ModSrcValues.h"

#include "modulation/ModSysRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{
namespace
{
    class ModSrcValuesTest : public test::ModSysTest
    {
    protected:
        // Both steps are needed for max_value to count the voice: the voice's state becomes
        // playing and the synth's voice-on count goes up. A null voice is skipped.
        void activate (int index)
        {
            if (auto* v = rig->voice (index))
            {
                v->state.store (Voice::playing);
                rig->synth.count_voice_on();
            }
        }

        // The expected values below show what this curve does: 0.25 comes back as 1 - 31/127 and
        // 0.5 as 1 - 63/127, so the input is quantised before it is inverted.
        std::shared_ptr<LinearCurve> inverted_curve()
        {
            juce::ValueTree tree ("CURVE_HOLDER");
            tree.setProperty ("C", juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, 1.0, 1.0, 0.0 }, nullptr);
            return std::make_shared<LinearCurve> (tree, nullptr, "C");
        }
    };
}

// There are 25 entries: voices 0..23, then the global entry at index 24, which a null voice also
// reaches. A voice that was never set reads 0, and an out-of-range index such as 99 reads 0
// instead of failing.
TEST_F (ModSrcValuesTest, EntriesPerVoiceAndOneGlobalReadRawWithoutCurveOrChain)
{
    ModSrcValues store (&rig->synth, nullptr);
    ASSERT_EQ (store.size(), 25);
    store.set_raw (rig->voice (3), 0.3f);
    store.set_raw (nullptr, 0.7f);
    EXPECT_FLOAT_EQ (store.value (rig->voice (3)), 0.3f);
    EXPECT_FLOAT_EQ (store.value_at (3), 0.3f);
    EXPECT_FLOAT_EQ (store.value (nullptr), 0.7f);
    EXPECT_FLOAT_EQ (store.value_at (24), 0.7f);
    EXPECT_FLOAT_EQ (store.value (rig->voice (4)), 0.0f);
    EXPECT_FLOAT_EQ (store.get_raw_at (99), 0.0f);
}

TEST_F (ModSrcValuesTest, TheCurveShapesUnipolarAndBipolarValues)
{
    ModSrcValues store (&rig->synth, nullptr);
    store.set_curve (inverted_curve());
    store.set_raw (rig->voice (0), 0.25f);
    EXPECT_FLOAT_EQ (store.value (rig->voice (0)), 1.0f - 31.0f / 127.0f);

    store.set_bipolar (true);
    store.set_raw (rig->voice (0), -0.5f);
    // -1..1 through the inverted 0..1 curve: 2 x (1 - 31/127) - 1.
    EXPECT_FLOAT_EQ (store.value (rig->voice (0)), 2.0f * (1.0f - 31.0f / 127.0f) - 1.0f);

    // Without a curve, the raw -0.5 comes back unchanged even in bipolar mode.
    store.set_curve (nullptr);
    EXPECT_FLOAT_EQ (store.value (rig->voice (0)), -0.5f);
}

TEST_F (ModSrcValuesTest, MaxValueOverThePlayingVoices)
{
    struct Case
    {
        const char* label;
        bool bipolar;
        std::vector<std::pair<int, float>> playing;   // voice, raw value
        float expected;
    };
    // With no voice playing the result is 0, even though every idle slot holds -0.45. The two
    // bipolar cases depend on order: -0.4 followed by 0.3 gives 0.3, while 0.1 followed by -0.4
    // gives -0.4.
    const Case cases[] = {
        { "none playing, bipolar negatives", true, {}, 0.0f },
        { "unipolar takes the greatest", false, { { 2, 0.2f }, { 5, 0.7f }, { 9, 0.4f } }, 0.7f },
        { "bipolar: the later greater value wins", true, { { 1, -0.4f }, { 4, 0.3f } }, 0.3f },
        { "bipolar: a larger magnitude wins", true, { { 1, 0.1f }, { 4, -0.4f } }, -0.4f },
    };
    for (const auto& c : cases)
    {
        // Every voice is reset to idle and the active count to zero, so each case starts with
        // nothing playing and with a new store.
        for (auto* v : rig->synth.voices)
            v->state.store (Voice::idle);
        rig->synth.active_voices.store (0);
        ModSrcValues store (&rig->synth, nullptr);
        store.set_bipolar (c.bipolar);
        for (int i = 0; i < 24; ++i)
            store.set_raw_at (i, -0.45f);   // idle voices never count
        for (auto [voice, raw] : c.playing)
        {
            activate (voice);
            store.set_raw_at (voice, raw);
        }
        // max_value is checked under the guard, so it must not allocate.
        test::RealtimeGuard guard;
        EXPECT_FLOAT_EQ (store.max_value(), c.expected) << c.label;
    }
}

// Reads through a curve and the note callbacks all run under the realtime guard.
TEST_F (ModSrcValuesTest, ReadsWithACurveDoNotAllocate)
{
    ModSrcValues store (&rig->synth, nullptr);
    store.set_curve (inverted_curve());
    activate (2);
    store.set_raw_at (2, 0.5f);
    test::RealtimeGuard guard;
    EXPECT_FLOAT_EQ (store.max_value(), 1.0f - 63.0f / 127.0f);
    store.set_raw (rig->voice (2), 0.0f);
    EXPECT_FLOAT_EQ (store.value_at (2), 1.0f);
    store.note_started (rig->voice (2));
    store.note_released (rig->voice (2));
}
}

namespace vexa
{
using ModSrcValuesThreadTest = ModSrcValuesTest;

// The message thread swaps the response curve while the audio thread maps through it: every read
// sees one whole curve, and no replaced curve is freed under the reader.
TEST_F (ModSrcValuesThreadTest, CurveSwapsOnTheMessageThreadWhileTheAudioThreadReads)
{
    ModSrcValues store (&rig->synth, nullptr);
    store.set_curve (inverted_curve());
    store.set_raw (rig->voice (0), 0.25f);
    const float straight = 31.0f / 127.0f, inverted = 1.0f - straight;
    // The audio side takes the first curve over on its first read, as it does while it runs.
    ASSERT_EQ (store.value (rig->voice (0)), inverted);

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, torn { 0 };
    // The reader counts every value other than the two curve outputs as torn, and counts every
    // read.
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            const float v = store.value (rig->voice (0));
            if (v != straight && v != inverted)
                torn.fetch_add (1);
            reads.fetch_add (1);
        }
    });

    // The PLAIN tree has no "C" property. The test expects it to read back the straight value
    // 31/127.
    for (int i = 0; i < 200; ++i)
        store.set_curve (i % 2 == 0 ? inverted_curve() : std::make_shared<LinearCurve> (juce::ValueTree ("PLAIN"), nullptr, "C"));
    // This waits for at least 1000 reads, so the reader has run even if all the swaps finished
    // first.
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop.store (true);
    audio.join();
    EXPECT_EQ (torn.load(), 0);
}
}
