#pragma once

#include <juce_core/juce_core.h>

// The factory presets the product ships, made from the plug-in's own code: each one is a fresh
// processor whose oscillators get NMF sets built from simple harmonic spectra and whose filter,
// envelope and metadata are set, saved through the state's preset writer. Message thread.
namespace vexa::factory
{
// Writes "INIT.ombrex" and "THE OMBREX.ombrex" into the folder, creating it. The same build
// writes the same bytes on every run: the random object ids of the saved trees are replaced by
// ids derived from the preset's name. False, with the reason in `error`, when a file could not be
// made; files written before the failure stay. `written` gets each file once it is complete.
bool write_factory_presets (const juce::File& folder, juce::Array<juce::File>& written, juce::String& error);
}
