/*
 * Checks PluginParam on single host parameters and on dynamic value-tree nodes. The tests cover
 * modulated values driven by a fake source, per-voice slots, the typed setters and getters, reset
 * gestures, randomization, and the helpers that make and find dynamic parameter nodes. Each case
 * builds its own host parameter, so cases share nothing beyond the release pool held by the
 * fixture.
 */
#include "params/PluginParam.h"

#include "core/ReleasePool.h"
#include "processor/ModulationTestKit.h"
#include "processor/TestProcessor.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// The number of voice slots per parameter; a voice with index 26 falls outside them.
constexpr int voices = 24;

// Records each gesture flag a FloatValue sends, and unlinks in its destructor so no callback
// reaches a destroyed log.
struct GestureLog : Receiver
{
    explicit GestureLog (FloatValue& value)
    {
        value._on_gesture_changed.add_connection (this, [this] (bool g) { gestures.push_back (g); });
    }
    ~GestureLog() override { unlink_all(); }
    std::vector<bool> gestures;
};

class PluginParamTest : public ::testing::Test
{
protected:
    juce::SharedResourcePointer<ReleasePool> pool;
};
}

TEST_F (PluginParamTest, ModulatedValueAddsTheScaledOffsetAndClampsToTheRange)
{
    // On range 10..20 the expected value is 10 + 10 × clamp(value01 + mod_scale × source, 0, 1);
    // for example 0.2 + 0.5 × 0.4 = 0.4 gives 14, and 0.9 + 0.3 = 1.2 clamps to 1, giving 20.
    struct Case { const char* id; float mod_scale; float value01; float source; float expected01; };
    const Case cases[] = {
        { "pp_mod_full",   1.0f, 0.9f, 0.3f,  1.0f },   // clamped to the maximum
        { "pp_mod_half",   0.5f, 0.2f, 0.4f,  0.4f },
        { "pp_mod_low",    1.0f, 0.2f, -0.5f, 0.0f },
        { "pp_mod_none",   1.0f, 0.6f, 0.0f,  0.6f },
    };
    for (const auto& c : cases)
    {
        test::OneHostParameter host (ParamDecl (c.id, "", "").with_range (10, 20).with_mod_scale (c.mod_scale));
        PluginParam param (*host.parameter, -1, voices);
        param.set_value01 (c.value01);

        auto source = std::make_shared<test::FakeSource>();
        source->global = c.source;
        test::modulate (param, { { source, 1.0f } });
        // Pulls the source's global value into the offset before any value is read.
        param.update_offsets();

        EXPECT_NEAR (param.get_modulated_value(), 10.0f + 10.0f * c.expected01, 1.0e-4f) << c.id;
        EXPECT_NEAR (param.get_modulated_value_alt(), 10.0f + 10.0f * c.expected01, 1.0e-4f) << "second offset defaults to the global value";
        EXPECT_TRUE (param.is_modulated());
    }
}

TEST_F (PluginParamTest, VoiceModulatedValueUsesTheVoiceSlot)
{
    test::OneHostParameter host (ParamDecl ("pp_voice", "", "").with_range (0, 1));
    PluginParam param (*host.parameter, -1, voices);
    param.set_value01 (0.5f);

    auto source = std::make_shared<test::FakeSource>();
    source->global = 0.1f;
    source->per_voice[3] = 0.25f;
    test::modulate (param, { { source, 1.0f } });
    param.update_offsets();

    // Voice 3 lies inside the 24 slots; index 26 does not, so its update is ignored and its
    // modulated value is the plain value.
    test::FakeVoice voice (3), outside (voices + 2);
    param.update_voice_offset (&voice);
    param.update_voice_offset (&outside);

    // Slot 3 gives 0.5 + 0.25 = 0.75, while a null voice falls back to the global 0.5 + 0.1 = 0.6.
    EXPECT_FLOAT_EQ (param.get_voice_modulated_value (&voice), 0.75f);
    EXPECT_FLOAT_EQ (param.get_voice_modulated_value (nullptr), param.get_modulated_value());
    EXPECT_FLOAT_EQ (param.get_modulated_value(), 0.6f);
    EXPECT_FLOAT_EQ (param.get_voice_modulated_value (&outside), param.get_value());
}

TEST_F (PluginParamTest, IntBoolAndRealSetters)
{
    test::OneHostParameter host (ParamDecl ("pp_int", "", "").with_range (-5, 5));
    PluginParam param (*host.parameter, -1, voices);
    // −1.7 reads back whole as −1, not −2.
    param.set_value (-1.7f);
    EXPECT_NEAR (param.get_value(), -1.7f, 1.0e-5f);
    EXPECT_EQ (param.get_int_value(), -1);

    // Bool is true only above 0.5: 0.5 reads false and 0.51 reads true.
    param.set_value01 (0.5f);
    EXPECT_FALSE (param.get_bool_value());
    param.set_value01 (0.51f);
    EXPECT_TRUE (param.get_bool_value());

    // Values above 1 are clamped to 1.
    param.set_value01 (7.0f);
    EXPECT_EQ (param.get_value01(), 1.0f);
}

TEST_F (PluginParamTest, ResetToDefaultAlwaysRunsAGesture)
{
    test::OneHostParameter host (ParamDecl ("pp_reset", "", "").with_default01 (0.25f));
    PluginParam param (*host.parameter, -1, voices);
    GestureLog log (*param.float_value);
    // A gesture is sent even when the value does not change.
    param.reset_to_default();
    EXPECT_FLOAT_EQ (param.get_value01(), 0.25f);
    EXPECT_FALSE (log.gestures.empty()) << "even at the default";
}

TEST_F (PluginParamTest, RandomizeStaysOnChoicesAndWithinTheAmount)
{
    test::OneHostParameter choice_host (ParamDecl ("pp_rand_choice", "", "").with_choices ({ "a", "b", "c" }, 0));
    PluginParam choice (*choice_host.parameter, -1, voices);
    std::set<float> seen;
    for (int i = 0; i < 200; ++i)
    {
        // With full amount a choice parameter lands only on its three steps, 0, 0.5 and 1; 200
        // draws are expected to hit all three.
        choice.randomize (1.0f);
        seen.insert (choice.get_value01());
    }
    EXPECT_EQ (seen, (std::set<float> { 0.0f, 0.5f, 1.0f }));

    test::OneHostParameter host (ParamDecl ("pp_rand_amount", "", ""));
    PluginParam param (*host.parameter, -1, voices);
    for (const float start : { 0.05f, 0.5f, 0.95f })
    {
        for (int i = 0; i < 100; ++i)
        {
            param.set_value01 (start);
            // Amount 0.2 keeps the result within 0.2 of the start and inside 0..1, also near the
            // edges at 0.05 and 0.95.
            param.randomize (0.2f);
            EXPECT_LE (std::abs (param.get_value01() - start), 0.2f + 1.0e-6f);
            EXPECT_GE (param.get_value01(), 0.0f);
            EXPECT_LE (param.get_value01(), 1.0f);
        }
    }
}

TEST_F (PluginParamTest, DynParamWithUnknownTypeWorksOnTheDefaultRange)
{
    juce::UndoManager undo;
    // A type with no registered description falls back to an invalid description, an empty undo
    // suffix and a 0..1 range with value 0.5.
    auto node = make_dyn_param ("pp_not_registered");
    PluginParam param (node, &undo, voices);
    EXPECT_EQ (param.description.id, "*** INVALID ***");
    EXPECT_EQ (param.float_value->undo_name, "Change Param ");
    EXPECT_FLOAT_EQ (param.get_value(), 0.5f);

    // Writes go into the node's value property through the undo manager, so one undo step becomes
    // available.
    param.set_value (0.8f);
    EXPECT_FLOAT_EQ ((float) node[StateIds::value], 0.8f);
    EXPECT_TRUE (undo.canUndo());

    auto attack = make_dyn_param ("A");
    PluginParam envelope (attack, &undo, voices);
    EXPECT_EQ (envelope.float_value->undo_name, "Change Param A");
    EXPECT_NEAR (envelope.get_value01(), 0.15f, 1.0e-6f);
}

// Each new node gets a fresh 32-character lowercase hex object id, and find_dyn_param returns the
// first child of a type or an invalid tree.
TEST (DynParamNodes, MakeAddAndFind)
{
    auto node = make_dyn_param ("A");
    EXPECT_TRUE (node.hasType (StateIds::DYN_PARAM));
    EXPECT_EQ (get_type_id (node), "A");
    const auto object_id = node[StateIds::object_id].toString();
    EXPECT_EQ (object_id.length(), 32);
    EXPECT_TRUE (object_id.containsOnly ("0123456789abcdef"));
    EXPECT_NE (make_dyn_param ("A")[StateIds::object_id].toString(), object_id);
    EXPECT_EQ (get_type_id (juce::ValueTree (StateIds::DYN_PARAM)), "");

    juce::ValueTree parent ("SRC");
    add_dyn_param (parent, "S");
    add_dyn_param (parent, "S");
    add_dyn_param (parent, "R");
    ASSERT_EQ (parent.getNumChildren(), 3);
    EXPECT_EQ (find_dyn_param (parent, "S"), parent.getChild (0)) << "the first of two";
    EXPECT_EQ (find_dyn_param (parent, "R"), parent.getChild (2));
    EXPECT_FALSE (find_dyn_param (parent, "D").isValid());
}
}
