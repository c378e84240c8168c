/*
 * Tests ModSrcExp, the expression modulation sources. ModSrcExpSanitizer appends the missing EXP
 * children numbered 1 to 3 to a mod strip. Live sources take their kind, CC number and curve from
 * the player's TheSetup and follow its changes at once. A stored tree keeps its number and gets a
 * readable EXP_n id. The fixture gives the rig's synth a TheSetup and swaps the EXP creator for
 * one that builds a real ModSrcExp, so sources the strip creates read the live settings.
 */
#include "modulation/ModSrcExp.h"

#include "core/TheSetup.h"
#include "modulation/ModSysRig.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // The rig with real expression sources and the player's setup on its synthesiser.
    class ModSrcExpTest : public test::ModSysTest
    {
    protected:
        void SetUp() override
        {
            ModSysTest::SetUp();
            rig->synth.setup = std::make_shared<TheSetup> (std::make_shared<vexa::Setup> ("VexaSynthSetup"));
            auto entry = rig->types.get_type ("EXP");
            // The entry is copied first and only its creator is replaced, so the other fields of
            // the registered EXP type are kept.
            entry.creator = [] (juce::ValueTree tree, juce::String uuid, const Synth& synth) -> IModSrc*
            { return new ModSrcExp (std::move (tree), std::move (uuid), &synth); };
            rig->types.types.set ("EXP", entry);
        }

        TheSetup& setup() { return *rig->synth.setup; }

        std::shared_ptr<ModSrcExp> source (const juce::String& id)
        {
            // Returns null when the provider has no source with this id, or when that source is
            // not a ModSrcExp.
            return std::dynamic_pointer_cast<ModSrcExp> (rig->provider.get_mod_src (id));
        }

        static juce::ValueTree exp_tree (int index)
        {
            auto tree = make_tree_with_object_id (StateIds::EXP);
            tree.setProperty (StateIds::MOD_SRC_INDEX, index, nullptr);
            return tree;
        }

        // Lists EXP children in strip order. A child with a readable id appears as its EXP_n id;
        // any other appears as "#" plus its MOD_SRC_INDEX. For example, "#1,#3,EXP_2" means the
        // two stored children kept their places and number 2 was appended.
        static juce::StringArray ids_of_exp (const juce::ValueTree& strip)
        {
            juce::StringArray ids;
            for (const auto& child : strip)
                if (child.hasType (StateIds::EXP))
                    ids.add (get_object_id (child).startsWith ("EXP_") ? get_object_id (child) : juce::String ("#")
                             + child.getProperty (StateIds::MOD_SRC_INDEX).toString());
            return ids;
        }
    };
}

TEST_F (ModSrcExpTest, SanitizerAddsTheMissingNumbersAtTheEnd)
{
    struct Case
    {
        const char* label;
        std::vector<int> present;
        const char* expected;
    };
    const Case cases[] = {
        { "none", {}, "EXP_1,EXP_2,EXP_3" },
        { "1 and 3", { 1, 3 }, "#1,#3,EXP_2" },
        { "all", { 3, 1, 2 }, "#3,#1,#2" },
    };
    ModSrcExpSanitizer sanitizer;
    for (const auto& c : cases)
    {
        juce::ValueTree strip (StateIds::mod_strip);
        // The leading MAIN_ADSR child checks that the sanitizer leaves children of other types in
        // place.
        strip.appendChild (make_tree_with_object_id (StateIds::MAIN_ADSR), nullptr);
        for (int n : c.present)
            strip.appendChild (exp_tree (n), nullptr);
        sanitizer.sanitize_tree (rig->strip, strip);
        EXPECT_EQ (ids_of_exp (strip).joinIntoString (","), c.expected) << c.label;
        // A second run must add nothing: once all three numbers are present, the strip is
        // unchanged.
        sanitizer.sanitize_tree (rig->strip, strip);
        EXPECT_EQ (ids_of_exp (strip).joinIntoString (","), c.expected) << c.label << ", sanitized twice";
        EXPECT_TRUE (strip.getChild (0).hasType (StateIds::MAIN_ADSR)) << c.label;
        for (const auto& child : strip)
        {
            if (get_object_id (child).startsWith ("EXP_"))
            {
                // Added children carry no MOD_SRC_INDEX, yet the live sources built from them
                // report numbers 1 to 3.
                EXPECT_FALSE (child.hasProperty (StateIds::MOD_SRC_INDEX)) << "numbered when built";
            }
        }
    }
}

TEST_F (ModSrcExpTest, LiveStripGetsThreeSourcesThatFollowTheSetup)
{
    // Applying the sanitizer to the live strip is what makes the provider create the three sources
    // looked up below.
    rig->strip.add_sanitizer (new ModSrcExpSanitizer());
    rig->strip.apply_sanitizers();

    struct Case { const char* id; int number; int kind; bool bipolar; };
    // By default the kinds are velocity, CC and pressure, all on CC 1, and none is bipolar.
    const Case cases[] = {
        { "EXP_1", 1, ModSrcMidiBase::velocity, false },
        { "EXP_2", 2, ModSrcMidiBase::cc, false },
        { "EXP_3", 3, ModSrcMidiBase::pressure, false },
    };
    for (const auto& c : cases)
    {
        const auto src = source (c.id);
        ASSERT_NE (src, nullptr) << c.id;
        EXPECT_EQ (src->number, c.number) << c.id;
        EXPECT_EQ (src->kind.load(), c.kind) << c.id;
        EXPECT_EQ (src->cc_number.load(), 1) << c.id;
        EXPECT_EQ (src->is_bipolar(), c.bipolar) << c.id;
        EXPECT_EQ (src->get_display_name(), "EXP " + juce::String (c.number));
        EXPECT_EQ (src->get_type_name(), "EXP");
    }

    // A new kind takes effect at once, with the store told whether it is bipolar.
    setup().e2_mode.set (ModSrcMidiBase::glide);
    EXPECT_TRUE (source ("EXP_2")->is_bipolar());
    EXPECT_TRUE (source ("EXP_2")->values.is_bipolar());
    // Only the second source follows e2_cc; the first keeps CC 1.
    setup().e2_cc.set (74);
    EXPECT_EQ (source ("EXP_2")->cc_number.load(), 74);
    EXPECT_EQ (source ("EXP_1")->cc_number.load(), 1);

    // The setup's curve shapes the value: an inverted curve turns a soft note loud.
    auto velocity = source ("EXP_1");
    auto* v = rig->voice (0);
    // A velocity of 0 reads 0 under the default curve. After the curve change the same note reads
    // 1 with no new note_started, so the curve is applied when the value is read.
    test::give_note (*v, test::make_note (2, 60, 0));
    velocity->note_started (v);
    EXPECT_FLOAT_EQ (velocity->get_value (v), 0.0f);
    setup().e1_curve.set (juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, 1.0, 1.0, 0.0 });
    EXPECT_FLOAT_EQ (velocity->get_value (v), 1.0f);
}

TEST_F (ModSrcExpTest, AStoredTreeKeepsItsNumberAndGetsAReadableId)
{
    auto tree = exp_tree (2);
    const auto random_id = get_object_id (tree);
    // The tree starts with a random id. The constructor gives the source the id EXP_2 and writes
    // it back into the tree, and number 2 defaults to the CC kind.
    ModSrcExp src (tree, random_id, &rig->synth);
    EXPECT_EQ (src.uuid, "EXP_2");
    EXPECT_EQ (get_object_id (tree), "EXP_2");
    EXPECT_EQ (src.number, 2);
    EXPECT_EQ (src.kind.load(), (int) ModSrcMidiBase::cc);

    // Outside 1..3: no chain and no curve, and the events still run.
    auto stray = exp_tree (7);
    stray.setProperty (StateIds::object_id, "EXP_7", nullptr);
    ModSrcExp outside (stray, "EXP_7", &rig->synth);
    EXPECT_EQ (outside.uuid, "EXP_7");
    EXPECT_EQ (outside.values.get_curve(), nullptr);
    EXPECT_EQ (outside.values.get_chain(), nullptr);
    // A source outside 1 to 3 has no value store to fill, yet its global and note events still run
    // without fault and its value stays 0.
    test::RealtimeGuard guard;
    outside.global_pre_render (32);
    outside.note_started (rig->voice (1));
    EXPECT_EQ (outside.get_value (rig->voice (1)), 0.0f);
}
}
