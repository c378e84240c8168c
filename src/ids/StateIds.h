/*
 * Holds the node types and property names that the state tree shares. The model matches tree types
 * against EXP, MAC and CFO, and reads MOD_SRC_INDEX and object_id from source trees.
 */
#pragma once

#include "ids/Invalid.h"

// The shared vocabulary of the state tree: node types and property names exactly as they are
// stored in host chunks and preset files. Changing a text breaks every stored state.
namespace vexa::StateIds
{
inline const juce::Identifier PARTS { "PARTS" };
inline const juce::Identifier DEFAULT_STATE { "DEFAULT_STATE" };
inline const juce::Identifier DYN_PARAM { "DYN_PARAM" };
inline const juce::Identifier PARAM { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
// The object_id of an LFO tree serves as the source id when the model adds a modulation from it.
inline const juce::Identifier object_id { "object_id" };
inline const juce::Identifier dirty { "dirty" };
inline const juce::Identifier PATCH_NAME { "PATCH_NAME" };
inline const juce::Identifier PATCH_FILENAME { "PATCH_FILENAME" };
// When this property is absent, INVALID is read in its place.
inline const juce::Identifier type_id { "type_id" };
inline const juce::Identifier fx_rack { "fx_rack" };
inline const juce::Identifier CHORUS { "CHORUS" };
inline const juce::Identifier CLOUDS { "CLOUDS" };
inline const juce::Identifier REVERB { "REVERB" };
inline const juce::Identifier PHASER { "PHASER" };
inline const juce::Identifier DELAY { "DELAY" };
inline const juce::Identifier SHIMMER { "SHIMMER" };
inline const juce::Identifier CHANNEL_EQ { "CHANNEL EQ" };   // the stored text has a blank
inline const juce::Identifier POLY_CAP { "POLY_CAP" };
// The 1-based slot of a source. The model counts EXP trees up to 3 and MAC trees up to 4, and
// reads 0 from a CFO tree that lacks this property.
inline const juce::Identifier MOD_SRC_INDEX { "MOD_SRC_INDEX" };
inline const juce::Identifier mod_strip { "mod_strip" };
inline const juce::Identifier RANDOM { "RANDOM" };
inline const juce::Identifier LFO { "LFO" };
// The node type of LFO sources. An index n in MOD_SRC_INDEX selects the parameters prefixed "cfo"
// n "_".
inline const juce::Identifier CFO { "CFO" };
inline const juce::Identifier MSEG { "MSEG" };
inline const juce::Identifier SNAP { "SNAP" };
inline const juce::Identifier VSNAP { "VSNAP" };
inline const juce::Identifier STEPS { "STEPS" };
inline const juce::Identifier MAIN_ADSR { "MAIN_ADSR" };
inline const juce::Identifier ADSR { "ADSR" };
inline const juce::Identifier KEYTRACK { "KEYTRACK" };
inline const juce::Identifier PRESSURE { "PRESSURE" };
inline const juce::Identifier SLIDE { "SLIDE" };
inline const juce::Identifier STRIKE { "STRIKE" };
inline const juce::Identifier LIFT { "LIFT" };
inline const juce::Identifier CC { "CC" };
inline const juce::Identifier GLIDE { "GLIDE" };
inline const juce::Identifier PB_WHEEL { "PB WHEEL" };       // the stored text has a blank
// Added and removed trees of this type are counted by the model, up to three.
inline const juce::Identifier EXP { "EXP" };
inline const juce::Identifier MIDI { "MIDI" };
inline const juce::Identifier CC_NUM { "CC_NUM" };
inline const juce::Identifier MIDI_SRC { "MIDI_SRC" };
// Added and removed trees of this type are counted by the model, up to four.
inline const juce::Identifier MAC { "MAC" };
inline const juce::Identifier MATH { "MATH" };
inline const juce::Identifier BEEF_CURVE { "BEEF_CURVE" };
inline const juce::Identifier CURVE_TARGET { "CURVE_TARGET" };
inline const juce::Identifier MODS { "MODS" };
inline const juce::Identifier MOD { "MOD" };
// When absent, INVALID is read in its place, as it is for mod_dest_uuid.
inline const juce::Identifier mod_src_uuid { "mod_src_uuid" };
inline const juce::Identifier mod_dest_uuid { "mod_dest_uuid" };
}
