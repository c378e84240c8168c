#pragma once

#include <juce_core/juce_core.h>

// Properties of the preset metadata part (node type KORV_SPECIFIC_STATE).
namespace vexa
{
inline const juce::Identifier AUTHOR_NAME { "AUTHOR_NAME" };
inline const juce::Identifier NMFSET_1 { "NMFSET_1" };
inline const juce::Identifier NMFSET_2 { "NMFSET_2" };
inline const juce::Identifier PRESET_INFO { "PRESET_INFO" };
inline const juce::Identifier TAG_LIST { "TAG_LIST" };
inline const juce::Identifier MACRO_NAMES { "MACRO_NAMES" };
}

// Copies of the metadata that a preset file carries on its root, so that the preset library
// can read them without parsing the sound below.
namespace vexa
{
inline const juce::Identifier Q_TAGS { "Q_TAGS" };
inline const juce::Identifier Q_NOTES { "Q_NOTES" };
inline const juce::Identifier Q_AUTHOR { "Q_AUTHOR" };
}
