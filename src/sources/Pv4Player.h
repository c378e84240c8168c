#pragma once

#include "sources/Grain4Src.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>
#include <memory>
#include <vector>

namespace vexa
{
// One layer's running phases: each advance multiplies every bin's phasor by the phase step of the
// analysis frame at the position, so a still position sounds steady and a moving one scans.
// Threads: audio thread of the owning voice; arrays sized at construction.
class Pv4LayerReader
{
public:
    Pv4LayerReader();

    void start (std::shared_ptr<Pv4LayerSrc> src, float x, int bin_count) noexcept;
    void advance (float x) noexcept;
    int frame_index (float x) const noexcept;

    std::shared_ptr<Pv4LayerSrc> layer;
    std::vector<std::complex<float>> phase;
    std::vector<std::complex<float>> out;
    int bins = 0;
};

// A frame as synthesised: frame_length samples at data.
struct Pv4Frame
{
    const float* data = nullptr;
    int length = 0;
};

// Synthesises output frames from the four layers: weighted sum of the readers' bins, the weakest
// bins removed by the purity threshold, inverse transform of the note's decimated order, window.
// Threads: audio thread of the owning voice; everything sized at construction.
class Pv4Stft
{
public:
    static constexpr int order_count = 7;

    explicit Pv4Stft (int bin_count);

    Pv4Frame start (std::shared_ptr<Pv4Src> src, float position, float threshold, int index) noexcept;
    Pv4Frame next_frame (float position, float threshold) noexcept;
    Pv4Frame synthesize_frame() noexcept;
    void set_weights (const std::array<float, 4>& w) noexcept { weights = w; }
    // Bins kept besides the strongest one for a purity threshold in 0..1.
    static int keep_for (float threshold) noexcept;

    std::shared_ptr<Pv4Src> src;
    std::array<Pv4LayerReader, 4> readers;
    std::array<float, 4> weights { 1.0f, 1.0f, 1.0f, 1.0f };
    float threshold = 0.0f;
    int full_bins;
    int used_bins = 0;
    int frame_length = 0;
    int index = 0;

private:
    std::array<std::unique_ptr<juce::dsp::FFT>, order_count> ffts_;
    std::array<std::vector<float>, order_count> windows_;
    std::vector<float> work_;
};

// Overlap-add ring of the phase vocoder: a frame every hop, overlap 4.
class OlaRing
{
public:
    static constexpr int default_order = 10;
    static constexpr int ring_size = 2048;
    static constexpr int mask = ring_size - 1;
    static constexpr int overlap = 4;

    OlaRing();

    void add_frame (const float* frame_data) noexcept;
    void reset (int new_order) noexcept;
    void set_order (int new_order) noexcept;

    std::vector<float> ring;
    int order = default_order;
    int frame = 1 << default_order;
    int hop = (1 << default_order) / overlap;
    int frames_added = 0;
    int written = 0;   // samples complete
};

// The "SOFT" player: resynthesises the grain source's layer spectra at the playback position and
// reads the overlap-added output at the speed the played frequency asks for. Frames get smaller by
// octaves at note start until the read speed is at most 1.2.
// Threads: set_sample_rate off the audio thread or from prepare; start and render on the audio
// thread, allocation-free.
class Pv4Player : public OlaRing
{
public:
    Pv4Player();

    void set_sample_rate (double rate) noexcept { own_rate = rate; }
    void start (const std::shared_ptr<Grain4Src>& src, float pure, float frequency, float position, const std::array<float, 4>& w) noexcept;
    void render (float* out, int n, float pure, float frequency, float position, const std::array<float, 4>& w) noexcept;
    void set_speed (float frequency) noexcept;
    // Drops the player's references into the note's source (the caller keeps the source alive).
    void release_source() noexcept;

    std::shared_ptr<Pv4Stft> stft;
    double own_rate = -1.0, src_rate = -1.0, pitch = -1.0, speed = -1.0;
    double read_pos = 0.0;
};
}
