#pragma once

#include <array>
#include <complex>
#include <memory>
#include <vector>

namespace vexa
{
// One layer as short-time spectra for phase-vocoder playback: frames of 1024 samples every 256,
// bin j of frame i at index j + 513 i. Threads: built on the message thread, read only afterwards.
class Pv4LayerSrc
{
public:
    static constexpr int bin_count = 513;
    static constexpr int analysis_hop = 256;

    explicit Pv4LayerSrc (const std::vector<float>& x);

    int get_frame_count() const noexcept { return frames; }

    // Unit phasor of each bin's phase advance to the next frame; the frames from the last whole
    // pair on share that pair's advance.
    std::vector<std::complex<float>> steps;
    std::vector<float> magnitudes;
    std::vector<std::complex<float>> start_phasors;
    int bins = bin_count;
    int frames = 0;
    // Frames that lie wholly inside the signal (at least 1): positions map onto these, since the
    // frames cut off by the end hold only the window's edge of the last moments.
    int whole_frames = 1;
};

// The four layers of a grain analysis for the phase vocoder, with the bins ordered weakest first.
class Pv4Src
{
public:
    explicit Pv4Src (const std::array<const std::vector<float>*, 4>& layer_signals);

    std::array<std::shared_ptr<Pv4LayerSrc>, 4> layers;
    std::vector<int> bin_order;
};
}
