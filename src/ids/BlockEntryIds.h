#pragma once

#include <juce_core/juce_core.h>

// The stored form of one block in a strip: node type and properties as they are written into
// host chunks and preset files. Changing a text breaks every stored state.
namespace vexa::BlockEntryIds
{
inline const juce::Identifier BLOCK_VT { "BLOCK_VT" };
inline const juce::Identifier BLOCK_IID { "BLOCK_IID" };
inline const juce::Identifier BLOCK_TID { "BLOCK_TID" };
inline const juce::Identifier BLOCK_NAME { "BLOCK_NAME" };
inline const juce::Identifier SHORT_NAME { "SHORT_NAME" };
// Written by older MIDI-strip entries in place of SHORT_NAME; read as its fallback only.
inline const juce::Identifier BLOCK_SHORT_NAME { "BLOCK_SHORT_NAME" };
inline const juce::Identifier INSTANCE { "INSTANCE" };
}
