#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{
// The grain analysis of a source: its four separated layer signals and its cycle boundaries.
// Threads: built on the re-synthesis or message thread, then read only.
struct Grain4Set
{
    static constexpr int tag = 2466621;

    // Four equally long layers, positive rate, pitch and duration, more than two cycle marks.
    bool is_valid() const;

    // Stored form: [2466621, rate, pitch, duration, name, 4 float arrays, marks as int32 LE binary];
    // void when the set is not valid.
    juce::var to_var() const;
    // The default set unless the var has that form and its layers and marks are usable (equal
    // layer lengths; marks strictly ascending and inside the layers).
    static Grain4Set from_var (const juce::var& v);

    std::vector<std::vector<float>> layers;
    double sample_rate = -1.0;
    double pitch = -1.0;
    double duration = -1.0;
    juce::String name;
    int format_tag = tag;
    std::vector<int> cycle_marks;
};

// One layer signal: [387598237, n, 44100.0, n floats as 32-bit LE binary].
juce::var float_array_to_var (const std::vector<float>& samples);
// The samples that the block holds, at most the stored count; none for a malformed element.
std::vector<float> float_array_from_var (const juce::var& v);
}
