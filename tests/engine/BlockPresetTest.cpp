/*
 * Checks that a BlockPreset survives a trip through JSON text unchanged, that damaged stored forms
 * give an invalid, nameless preset and one error line, and what `matches` compares.
 * `sample_preset` is the shared input. Its parameters are floats widened to double, at tiny, huge,
 * negative and whole values. Its properties cover quoted text, an integer and a mixed array.
 */
#include "engine/BlockPreset.h"

#include "presets/PresetTestFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
using BlockPresetTest = test::UserFoldersTest;

// Builds a var array from a braced list; stored forms and property lists are written with it.
juce::var arr (std::initializer_list<juce::var> items) { return juce::Array<juce::var> (items); }

BlockPreset sample_preset()
{
    // Each value is a float cast to double, so its decimal text is long. The round trip must still
    // restore the same double.
    juce::NamedValueSet params;
    // Parameter values are floats widened to double, with long decimal tails.
    params.set ("Gain", (double) 0.001f);
    params.set ("Freq", (double) 1234.5678f);
    params.set ("Tiny", (double) 1.0e-7f);
    params.set ("Huge", (double) 3.3e6f);
    params.set ("Neg", (double) -0.7f);
    params.set ("Mode", 3.0);
    juce::NamedValueSet props;
    props.set ("coeffs_L", "a \"quoted\" text");
    props.set ("count", 7);
    props.set ("list", arr ({ 1, "two", 3.5 }));
    return BlockPreset ("Warm Pad", params, props);
}
}

TEST_F (BlockPresetTest, RoundTripsExactlyThroughJsonText)
{
    const auto preset = sample_preset();
    // A default-constructed preset carries the same magic id as a named one, yet it is not valid.
    EXPECT_EQ (preset.magic_id, 11278379);
    EXPECT_EQ (BlockPreset().magic_id, 11278379);
    EXPECT_FALSE (BlockPreset().is_valid());

    // Writes at most 15 decimal places. The loop below demands that this text parses back to each
    // double bit for bit.
    const auto text = juce::JSON::toString (preset.to_var(), false, 15);
    const auto back = BlockPreset::from_var (juce::JSON::parse (text));
    ASSERT_TRUE (back.is_valid());
    EXPECT_EQ (back.name, "Warm Pad");
    EXPECT_EQ (back.magic_id, 11278379);
    EXPECT_TRUE (back.matches (preset));
    for (const auto& entry : preset.named_params)
        EXPECT_EQ ((double) back.named_params[entry.name], (double) entry.value) << entry.name.toString() << ": bit for bit";
    EXPECT_EQ (back.properties["coeffs_L"].toString(), "a \"quoted\" text");
    // Writing the restored preset again gives identical text, so the form does not drift between
    // saves.
    EXPECT_EQ (juce::JSON::toString (back.to_var(), false, 15), text);
}

// Each case breaks one thing `from_var` checks. Every case must give an invalid preset with an
// empty name.
TEST_F (BlockPresetTest, DamagedStoredFormsGiveAnInvalidPresetAndOneLine)
{
    test::StaticLog log;
    const auto params = arr ({ "Gain", 0.5 });
    const auto props = arr ({ "p", 1 });
    struct Case
    {
        const char* what;
        juce::var value;
        // Only the start of the expected line is matched, because the logged text goes on with the
        // offending value.
        const char* line;  // empty: no line of its own
    };
    const Case cases[] = {
        { "not an array", juce::var ("x"), "ERROR: cant create BlockPreset from var - var is not an array block_preset=" },
        { "five elements", arr ({ 11278379, "n", params, props, 0 }),
          "ERROR: cant create BlockPreset from var - size is not correct arr->size()=5" },
        { "other magic", arr ({ 11278380, "n", params, props }), "ERROR: cant create BlockPreset from var - wrong magic_id mid=11278380" },
        { "name is a number", arr ({ 11278379, 5, params, props }),
          "ERROR: cant create BlockPreset from var - expected name preset_name_var=" },
        { "params of odd size", arr ({ 11278379, "n", arr ({ "Gain" }), props }),
          "ERROR: cant create BlockPreset from var - not a NamedValeuSet named_params=" },
        { "properties no array", arr ({ 11278379, "n", params, 3 }),
          "ERROR: cant create BlockPreset from var - not a NamedValeuSet properties=" },
        { "empty name", arr ({ 11278379, "", params, props }), "" },
    };
    for (const auto& c : cases)
    {
        // Snapshot of the log before the call; the earlier lines are cut off below, leaving only
        // what this case added.
        const auto before = log.lines();
        const auto preset = BlockPreset::from_var (c.value);
        EXPECT_FALSE (preset.is_valid()) << c.what;
        EXPECT_TRUE (preset.name.isEmpty()) << c.what;
        auto added = log.lines();
        added.removeRange (0, before.size());
        // The empty-name form is rejected without writing a line of its own.
        if (juce::String (c.line).isEmpty())
        {
            EXPECT_TRUE (added.isEmpty()) << c.what;
            continue;
        }
        // The set conversion may write its own line first; the preset's line comes last.
        ASSERT_FALSE (added.isEmpty()) << c.what;
        EXPECT_TRUE (added[added.size() - 1].startsWith (c.line)) << c.what << ": " << added[added.size() - 1];
    }
}

// `matches` compares parameters and properties as sets of name and value, ignores the name, and
// tolerates one float step in a parameter.
TEST_F (BlockPresetTest, MatchesOnParametersAndPropertiesInAnyOrderButNotOnTheName)
{
    const auto base = sample_preset();
    // Same properties under another name. The parameters are set below from last to first, so only
    // their order differs.
    auto reordered = BlockPreset ("other name", {}, base.properties);
    for (int i = base.named_params.size(); --i >= 0;)
        reordered.named_params.set (base.named_params.getName (i), *base.named_params.getVarPointerAt (i));

    auto other_value = base;
    other_value.named_params.set ("Mode", 2.0);
    auto extra_property = base;
    extra_property.properties.set ("more", 1);

    // Set through its normalised value, a parameter may come back a float step away.
    auto float_step = base;
    // One float step above 1234.5678f still matches. A value 1% higher (about 1246.8) does not.
    float_step.named_params.set ("Freq", (double) std::nextafter (1234.5678f, 2000.0f));
    auto one_percent = base;
    one_percent.named_params.set ("Freq", (double) (1234.5678f * 1.01f));

    EXPECT_TRUE (base.matches (reordered));
    EXPECT_TRUE (base.matches (float_step));
    EXPECT_FALSE (base.matches (one_percent));
    EXPECT_FALSE (base.matches (other_value));
    EXPECT_FALSE (base.matches (extra_property));
    // An extra property fails in both directions, so neither side's property set may hold more
    // than the other.
    EXPECT_FALSE (extra_property.matches (base));
}
}
