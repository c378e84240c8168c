/*
 * Tests the keytrack modulation source as the registry builds it. Each started note maps its key
 * through the source's linear curve into 0..1. A curve edit reaches only notes started afterwards,
 * and mono mode makes every voice read the latest note. SetUp registers the keytrack type, adds a
 * source to the strip and fetches it from the provider, so each test reads the provider's own
 * instance.
 */
#include "modulation/ModSrcKeytrack.h"

#include "ids/LinearCurveId.h"
#include "modulation/ModSysRig.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    class ModSrcKeytrackTest : public test::ModSysTest
    {
    protected:
        void SetUp() override
        {
            ModSysTest::SetUp();
            rig->types.register_keytrack_type();   // the real creator again
            const auto tree = rig->strip.add_mod_src ("KEYTRACK");
            // The cast yields null if the provider built some other source type for the keytrack
            // tree, and the assertion below then stops the test early.
            src = std::dynamic_pointer_cast<ModSrcKeytrack> (rig->provider.get_mod_src (get_object_id (tree)));
            ASSERT_NE (src, nullptr);
        }

        Voice* start (int index, int key)
        {
            auto* v = rig->voice (index);
            test::give_note (*v, test::make_note (1, key));
            // A voice that is already active is not counted a second time.
            if (! v->is_active())
                rig->synth.count_voice_on();
            // The voice is marked playing before note_started, so the source sees a sounding voice
            // when it samples the key.
            v->state.store (Voice::playing);
            src->note_started (v);
            return v;
        }

        std::shared_ptr<ModSrcKeytrack> src;
    };
}

TEST_F (ModSrcKeytrackTest, TemplateHoldsTheStraightLineAndNotesMapThroughIt)
{
    EXPECT_EQ (src->tree.getProperty (LINEAR_CURVE), LinearCurveData().to_value_tree());
    EXPECT_FALSE (src->is_bipolar());
    EXPECT_EQ (src->get_display_name(), "KEYTRACK 1");

    struct Case { int voice; int key; float expected; };
    // With the straight-line template, key k reads k/127: 60 gives 60/127, 127 gives 1 and 0 gives
    // 0.
    const Case cases[] = { { 0, 60, 60.0f / 127.0f }, { 1, 127, 1.0f }, { 2, 0, 0.0f }, { 3, 96, 96.0f / 127.0f } };
    {
        test::RealtimeGuard guard;
        for (const auto& c : cases)
            start (c.voice, c.key);
    }
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (src->get_value (rig->voice (c.voice)), c.expected) << c.key;
    // 1.0 is the value of key 127, the highest of the four started notes.
    EXPECT_FLOAT_EQ (src->get_global_value(), 1.0f);
    EXPECT_FLOAT_EQ (src->get_value (nullptr), 1.0f) << "a null voice reads the global value";
}

TEST_F (ModSrcKeytrackTest, ACurveEditReachesOnlyLaterNotes)
{
    auto* held = start (0, 48);
    // The held note keeps the value it sampled when it started, and only the next note of the same
    // key reads the falling line, 1 - 48/127.
    src->tree.setProperty (LINEAR_CURVE, juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, 1.0, 1.0, 0.0 }, nullptr);
    EXPECT_FLOAT_EQ (src->get_value (held), 48.0f / 127.0f);
    auto* next = start (1, 48);
    EXPECT_FLOAT_EQ (src->get_value (next), 1.0f - 48.0f / 127.0f);
}

TEST_F (ModSrcKeytrackTest, InMonoModeEveryVoiceReadsTheLatestNote)
{
    auto* low = start (0, 36);
    start (1, 84);
    rig->synth.book.set_mono (true);
    rig->synth.book.note_on (0, 36.0);
    rig->synth.book.note_on (1, 84.0);
    // Once both notes are in the book in mono mode, the low voice and the global value read key
    // 84, the latest note; turning mono off gives the low voice its own 36 again.
    EXPECT_FLOAT_EQ (src->get_value (low), 84.0f / 127.0f);
    EXPECT_FLOAT_EQ (src->get_global_value(), 84.0f / 127.0f);
    rig->synth.book.set_mono (false);
    EXPECT_FLOAT_EQ (src->get_value (low), 36.0f / 127.0f);
}
}
