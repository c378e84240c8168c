#pragma once

#include "core/Property.h"

namespace vexa
{
// Editor choices that outlive the editor window; the audio model owns one. Message thread only.
struct UixStates
{
    // File choosers for importing and exporting presets start here.
    UixState<juce::File> preset_file_folder;
    // The resonator's training-audio chooser starts here.
    UixState<juce::File> training_audio_folder;
    // Component id of the selected main tab; "osc1_btn" is the oscillator tab.
    UixState<juce::String> main_tab { "osc1_btn" };
    UixState<juce::String> preset_browser_tab { "preset_list_btn" };
};
}
