#pragma once

#include "sources/Grain4Set.h"
#include "sources/WtSpectrum.h"

#include <array>
#include <memory>

namespace vexa
{
// Display summary of one layer for the oscillator page.
struct IrisLayerInfo
{
    juce::Colour colour;
    std::vector<float> env;
    std::vector<float> smooth_env;   // the envelope interpolated between every 32nd value
};

struct IrisInfo
{
    std::array<IrisLayerInfo, 4> layers;
    juce::String name;
    int mode = -1;
    int reserved = 0;
};

// The result of a re-synthesis: four spectral layers with their envelopes, the source's rate, pitch,
// duration and name, and the grain analysis when there is one. Stored in the state as a var array.
// Threads: built once (message or re-synthesis thread), then read only except through set_pitch.
class NMFSet
{
public:
    static constexpr int magic = 555666;

    // make_empty: 44100 Hz, 110 Hz, 0.2 s, "empty", four 1024-bin layers without partials and four
    // envelopes without values. Otherwise an invalid set for a re-synthesis to fill.
    explicit NMFSet (bool make_empty = false);

    bool is_valid() const;
    int get_mode() const noexcept { return grain != nullptr ? 2 : 1; }
    double get_duration() const noexcept;
    void set_pitch (double hz) noexcept;

    // Only for sets whose four layers and envelopes are present (valid sets and the empty set).
    juce::var to_var() const;
    // Null unless an array of 13 or 14 elements starting with the magic; malformed layers or
    // envelopes are left null (check is_valid).
    static std::shared_ptr<NMFSet> from_var (const juce::var& v);
    static juce::var empty_as_var();

    std::shared_ptr<IrisInfo> make_iris_info() const;

    double sample_rate = -1.0;
    double pitch = -1.0;
    double duration = -1.0;
    juce::String name;
    std::array<std::shared_ptr<WtSpec>, 4> specs;
    std::array<std::shared_ptr<WtEnv>, 4> envs;
    std::shared_ptr<Grain4Set> grain;
};
}
