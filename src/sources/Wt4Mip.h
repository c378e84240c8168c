#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>
#include <memory>
#include <vector>

namespace vexa
{
// Four floats side by side: one value of each of the four layers, read with one vector load.
struct alignas (16) Frame4
{
    float lane[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

using Spectrum = std::vector<std::complex<float>>;

// One mip level: four periodic tables interleaved, plus a guard frame repeating sample 0 so that
// the interpolating reader needs no wrap. Threads: built on the message thread, then read only.
struct Wt4
{
    explicit Wt4 (int table_length);

    void set_layer (int k, const std::vector<float>& table);
    void set_value (int lane, int frame, float v) noexcept { frames[static_cast<size_t> (frame)].lane[lane] = v; }

    std::vector<Frame4> frames;
    int allocated;
    int length;
};

// Four band-limited tables at every level: level L keeps the lowest bins / 2^L bins, down to 4.
// Threads: built on the message thread (FFT work), then read only.
class Wt4Mip
{
public:
    Wt4Mip (const std::array<Spectrum, 4>& spectra, int phase_mode);

    // The table of `length` samples holding bins below used_bins of the spectrum. Phase mode 0 gives
    // every bin a phase of pi/2, mode 1 a random phase, mode 2 random phases only to the weak bins.
    std::vector<float> build_table (const Spectrum& spectrum, int used_bins, int phase_mode, juce::dsp::FFT& fft) const;

    std::vector<std::shared_ptr<Wt4>> owners;
    std::vector<const Wt4*> levels;
    int bins = 0;
    int length = 0;
    int order = 0;
};

// The members made from different subsets of the layers' partials, all partials first.
struct Wt4MipSet
{
    void add (std::shared_ptr<Wt4Mip> mip);

    std::vector<std::shared_ptr<Wt4Mip>> members;
    int last = -1;
};
}
