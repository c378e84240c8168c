#pragma once

#include "core/Setup.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vexa
{
// The typed view of the synth setup: values that fit the instrument to the player rather than to
// a sound. They live in setup files and ride in the host chunk, never in a preset.
struct TheSetup : public Receiver
{
    explicit TheSetup (std::shared_ptr<Setup> store);
    ~TheSetup() override;

    std::shared_ptr<Setup> setup;
    // After every announced change of the store and every change of its modified flag.
    Signal<> _on_change;
    Signal<bool> _on_modified_change;

    // Built, and so published and saved, in this order.
    SetupVal<juce::String> setup_name;
    SetupVal<double> master_tune;   // Hz of A
    SetupVal<double> pb_range;      // semitones
    SetupVal<double> glide_range;   // semitones
    SetupVal<double> cpu_mode;      // quality mode, truncated
    SetupVal<int> e1_mode;
    SetupVal<int> e2_mode;
    SetupVal<int> e3_mode;
    SetupVal<int> e1_cc;
    SetupVal<int> e2_cc;
    SetupVal<int> e3_cc;
    SetupVal<juce::var> e1_curve;
    SetupVal<juce::var> e2_curve;
    SetupVal<juce::var> e3_curve;
    SetupVal<int> microtuning;
};

// The typed view of the values that belong to one instance and ride only in the host chunk.
struct TheInstanceVals : public Receiver
{
    explicit TheInstanceVals (std::shared_ptr<Setup> store);
    ~TheInstanceVals() override;

    std::shared_ptr<Setup> setup;
    Signal<> _on_change;
    SetupVal<int> poly_cap;
};

// The var form of the straight response curve through (0, 0) and (1, 1).
juce::var default_curve_var();

// The name under which the user saves presets: "NAME" in the author property file, kept as a
// legal file name.
void set_author_name_setting (juce::PropertiesFile& file, juce::String name);
juce::String get_author_name_setting (juce::PropertiesFile& file);
}
