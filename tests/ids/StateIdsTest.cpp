/*
 * Pins the stored text of every state identifier, shows that identifier equality follows the exact
 * text, and checks how a value tree answers for a missing type and finds a child typed from plain
 * text. Several headers define constants with the same text as those in StateIds, and the tests
 * tie each of them to it, so a tree written through one constant is read back through the other. A
 * changed letter, blank or case anywhere fails these checks.
 */
#include "ids/CcNumId.h"
#include "ids/KeytrackId.h"
#include "ids/KorvSpecificState.h"
#include "ids/LinearCurveId.h"
#include "ids/ModId.h"
#include "ids/NoFx.h"
#include "ids/PresetInfoIds.h"
#include "ids/StateIds.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace vexa
{
// The texts are the stored format of host chunks and preset files: a changed letter loses data.
TEST (StateIds, TextsAreTheStoredFormat)
{
    namespace S = StateIds;
    // The identifier is bound by reference to the header's own constant, so the table checks that
    // constant.
    struct Case { const juce::Identifier& id; const char* text; };
    // Several texts differ from their constant names: CHANNEL_EQ and PB_WHEEL store a blank, and
    // id, value, dirty and the other lower-case ones keep their case.
    const Case cases[] = {
        { INVALID, "INVALID" },
        { S::PARTS, "PARTS" }, { S::DEFAULT_STATE, "DEFAULT_STATE" }, { S::DYN_PARAM, "DYN_PARAM" },
        { S::PARAM, "PARAM" }, { S::id, "id" }, { S::value, "value" }, { S::object_id, "object_id" },
        { S::dirty, "dirty" }, { S::PATCH_NAME, "PATCH_NAME" }, { S::PATCH_FILENAME, "PATCH_FILENAME" },
        { S::type_id, "type_id" }, { S::fx_rack, "fx_rack" }, { S::CHORUS, "CHORUS" }, { S::CLOUDS, "CLOUDS" },
        { S::REVERB, "REVERB" }, { S::PHASER, "PHASER" }, { S::DELAY, "DELAY" }, { S::SHIMMER, "SHIMMER" },
        { S::CHANNEL_EQ, "CHANNEL EQ" }, { S::POLY_CAP, "POLY_CAP" }, { S::MOD_SRC_INDEX, "MOD_SRC_INDEX" },
        { S::mod_strip, "mod_strip" }, { S::RANDOM, "RANDOM" }, { S::LFO, "LFO" }, { S::CFO, "CFO" },
        { S::MSEG, "MSEG" }, { S::SNAP, "SNAP" }, { S::VSNAP, "VSNAP" }, { S::STEPS, "STEPS" },
        { S::MAIN_ADSR, "MAIN_ADSR" }, { S::ADSR, "ADSR" }, { S::KEYTRACK, "KEYTRACK" },
        { S::PRESSURE, "PRESSURE" }, { S::SLIDE, "SLIDE" }, { S::STRIKE, "STRIKE" }, { S::LIFT, "LIFT" },
        { S::CC, "CC" }, { S::GLIDE, "GLIDE" }, { S::PB_WHEEL, "PB WHEEL" }, { S::EXP, "EXP" },
        { S::MIDI, "MIDI" }, { S::CC_NUM, "CC_NUM" }, { S::MIDI_SRC, "MIDI_SRC" }, { S::MAC, "MAC" },
        { S::MATH, "MATH" }, { S::BEEF_CURVE, "BEEF_CURVE" }, { S::CURVE_TARGET, "CURVE_TARGET" },
        { S::MODS, "MODS" }, { S::MOD, "MOD" }, { S::mod_src_uuid, "mod_src_uuid" },
        { S::mod_dest_uuid, "mod_dest_uuid" },
        { KORV_SPECIFIC_STATE, "KORV_SPECIFIC_STATE" }, { LINEAR_CURVE, "LINEAR_CURVE" },
        { KEYTRACK, "KEYTRACK" }, { CC_NUM, "CC_NUM" }, { MOD, "MOD" },
        { AUTHOR_NAME, "AUTHOR_NAME" }, { NMFSET_1, "NMFSET_1" }, { NMFSET_2, "NMFSET_2" },
        { PRESET_INFO, "PRESET_INFO" }, { TAG_LIST, "TAG_LIST" }, { MACRO_NAMES, "MACRO_NAMES" },
    };

    // The text is compared whole, so a changed letter or added blank fails here.
    for (const auto& c : cases)
        EXPECT_EQ (c.id.toString(), juce::String (c.text));

    EXPECT_EQ (NOFX, "NOFX");
}

TEST (StateIds, EqualityFollowsTheExactText)
{
    // Each case carries a note of what makes the pair alike or different, printed when it fails.
    struct Case { juce::Identifier a, b; bool equal; const char* what; };
    // Letter case, a trailing blank and an underscore each break equality, while an identifier
    // built at run time, even from pieces, equals the constant with the same text.
    const Case cases[] = {
        { juce::Identifier ("PARTS"), StateIds::PARTS, true, "made at run time from the same text" },
        { juce::Identifier ("parts"), StateIds::PARTS, false, "other letter case" },
        { juce::Identifier ("PARTS "), StateIds::PARTS, false, "trailing blank" },
        { juce::Identifier ("CHANNEL_EQ"), StateIds::CHANNEL_EQ, false, "underscore for the stored blank" },
        { KEYTRACK, StateIds::KEYTRACK, true, "keytrack header's own constant" },
        { CC_NUM, StateIds::CC_NUM, true, "second CC_NUM" },
        { MOD, StateIds::MOD, true, "second MOD" },
        { juce::Identifier (juce::String ("val") + "ue"), StateIds::value, true, "built from pieces" },
        { StateIds::MOD, StateIds::MODS, false, "prefix of another identifier" },
    };

    // Checks both directions: pairs that must match and pairs that must not.
    for (const auto& c : cases)
        EXPECT_EQ (c.a == c.b, c.equal) << c.what;
}

TEST (StateIds, AbsentTypeIdReadsAsInvalid)
{
    juce::ValueTree param (StateIds::DYN_PARAM);
    // A fresh DYN_PARAM tree has no type_id, so getProperty returns the fallback given, INVALID's
    // own text.
    EXPECT_EQ (param.getProperty (StateIds::type_id, INVALID.toString()).toString(), "INVALID");

    // A stored tree typed from text is found by the constant.
    juce::ValueTree strip (StateIds::mod_strip);
    // Children are typed from plain text at run time, as a tree loaded from a file would be.
    strip.appendChild (juce::ValueTree (juce::Identifier ("ADSR")), nullptr);
    strip.appendChild (juce::ValueTree (juce::Identifier ("CFO")), nullptr);
    // CFO, appended second, is found at index 1 through the constant, so text-typed children and
    // the constant agree.
    EXPECT_EQ (strip.indexOf (strip.getChildWithName (StateIds::CFO)), 1);
}
}
