/*
 * Resynthesises a grain source's spectral layers as a phase vocoder and reads the result at a
 * variable speed. Each Pv4LayerReader turns one phasor per bin of one layer, stepped by the
 * analysis frame at the playback position. Pv4Stft sums the four readers with weights, zeroes the
 * bins the purity threshold removes, and inverse-transforms and windows a frame. Pv4Player is an
 * OlaRing: start picks the transform order per note, and render adds frames only as its
 * interpolating reader needs them.
 */
#include "sources/Pv4Player.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
    constexpr int max_bins = Pv4LayerSrc::bin_count;
    // The read speed follows the frequency during the note; beyond this many ring samples per output
    // sample the frames would fall behind the reader.
    constexpr double max_read_speed = 8.0;

    // Non-finite positions read as the start; a negative one counts from the end, so -0.25 becomes
    // 0.75.
    float wrap_position (float x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0f;
        return x < 0.0f ? x + 1.0f : x;
    }
}

Pv4LayerReader::Pv4LayerReader() : phase (max_bins), out (max_bins) {}

int Pv4LayerReader::frame_index (float x) const noexcept
{
    if (layer == nullptr)
        return 0;
    const float c = std::isfinite (x) ? juce::jlimit (0.0f, 1.0f, x) : 0.0f;
    // Truncates to a whole frame: with 101 frames, x = 0.5 picks frame 50 and x = 1 frame 100.
    return (int) ((float) (layer->whole_frames - 1) * c);
}

void Pv4LayerReader::start (std::shared_ptr<Pv4LayerSrc> src, float x, int bin_count) noexcept
{
    layer = std::move (src);
    bins = juce::jlimit (0, max_bins, bin_count);
    std::fill (phase.begin(), phase.end(), std::complex<float>());
    std::fill (out.begin(), out.end(), std::complex<float>());
    if (layer == nullptr || bins == 0)
        return;

    const size_t base = (size_t) (layer->bins * frame_index (x));
    for (int j = 0; j < bins - 1; ++j)
    {
        phase[(size_t) j] = layer->start_phasors[base + (size_t) j];
        out[(size_t) j] = phase[(size_t) j] * layer->magnitudes[base + (size_t) j];
    }
}

void Pv4LayerReader::advance (float x) noexcept
{
    if (layer == nullptr)
        return;
    const size_t base = (size_t) (layer->bins * frame_index (x));
    for (int j = 0; j < bins; ++j)
    {
        // The phasor turns by the frame's step even at a fixed position, keeping each bin's
        // frequency; the magnitude is taken afresh from the frame.
        phase[(size_t) j] *= layer->steps[base + (size_t) j];
        out[(size_t) j] = phase[(size_t) j] * layer->magnitudes[base + (size_t) j];
    }
}

Pv4Stft::Pv4Stft (int bin_count) : full_bins (juce::jlimit (17, max_bins, bin_count)), work_ ((size_t) (4 * (max_bins - 1)), 0.0f)
{
    for (int i = 0; i < order_count; ++i)
    {
        // Orders 10 down to 4, 1024 down to 16 points, one per octave of decimation, each with its
        // window built here so notes never allocate.
        const int size = 1 << (10 - i);
        ffts_[(size_t) i] = std::make_unique<juce::dsp::FFT> (10 - i);
        auto& w = windows_[(size_t) i];
        w.resize ((size_t) size);
        for (int j = 0; j < size; ++j)
            w[(size_t) j] = 0.5f * (float) std::sin (juce::MathConstants<double>::pi * j / size);
    }
}

int Pv4Stft::keep_for (float t) noexcept
{
    if (! std::isfinite (t))
        t = 0.0f;
    // Below 0.5 the count falls exponentially from 512 at threshold 0 (0.25 gives 24); from 0.5 it
    // falls linearly from 4. Results of 2 or less become 3, so the range is 3 to 512.
    int keep = t < 0.5f ? (int) (511.0f * std::exp (-12.32f * t) + 1.0f) : (int) (7.0f - 6.0f * t);
    if (keep <= 2)
        keep = 3;
    return std::min (keep, 512);
}

Pv4Frame Pv4Stft::start (std::shared_ptr<Pv4Src> source, float position, float new_threshold, int new_index) noexcept
{
    src = std::move (source);
    threshold = new_threshold;
    index = juce::jlimit (0, order_count - 1, new_index);
    const int c = (full_bins - 1) >> index;
    frame_length = 2 * c;
    used_bins = c + 1;
    for (size_t k = 0; k < 4; ++k)
        readers[k].start (src != nullptr ? src->layers[k] : nullptr, position, used_bins);
    return synthesize_frame();
}

Pv4Frame Pv4Stft::next_frame (float position, float new_threshold) noexcept
{
    threshold = new_threshold;
    for (auto& r : readers)
        r.advance (position);
    return synthesize_frame();
}

Pv4Frame Pv4Stft::synthesize_frame() noexcept
{
    // work_ holds the complex spectrum and, after the in-place inverse transform, the time-domain
    // frame that the returned Pv4Frame points into.
    auto* bins = reinterpret_cast<std::complex<float>*> (work_.data());
    std::fill (bins, bins + used_bins, std::complex<float>());
    const float level = 1.0f / (float) (1 << index);   // keeps the level of the smaller transforms
    for (size_t k = 0; k < 4; ++k)
    {
        const float g = weights[k] * level;
        const auto& o = readers[k].out;
        for (int j = 0; j < used_bins; ++j)
            bins[j] += o[(size_t) j] * g;
    }

    if (src != nullptr)
    {
        // bin_order is removed from its start: threshold 0 keeps 512 and removes none, threshold 1
        // keeps 3 and removes 509. Entries outside this frame's bins are skipped.
        const int removed = 512 - keep_for (threshold);
        const int order_size = (int) src->bin_order.size();
        for (int e = 0; e < removed && e < order_size; ++e)
        {
            const int b = src->bin_order[(size_t) e];
            if (b >= 0 && b < used_bins)
                bins[b] = {};
        }
    }

    ffts_[(size_t) index]->performRealOnlyInverseTransform (work_.data());
    juce::FloatVectorOperations::multiply (work_.data(), windows_[(size_t) index].data(), frame_length);
    return { work_.data(), frame_length };
}

OlaRing::OlaRing() : ring (ring_size, 0.0f) {}

void OlaRing::add_frame (const float* frame_data) noexcept
{
    const int base = hop * frames_added;
    // The part of the ring this frame is the first to reach still holds an old lap.
    for (int j = 0; j < hop; ++j)
        ring[(size_t) ((base + frame - hop + j) & mask)] = 0.0f;
    for (int j = 0; j < frame; ++j)
        ring[(size_t) ((base + j) & mask)] += frame_data[j];
    ++frames_added;
    // Samples below base + hop now have all their frames, since the next frame starts there.
    written += hop;
}

void OlaRing::reset (int new_order) noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    frames_added = 0;
    set_order (new_order < 0 ? default_order : new_order);
}

void OlaRing::set_order (int new_order) noexcept
{
    order = juce::jlimit (4, default_order, new_order);
    frame = 1 << order;
    hop = frame / overlap;
}

Pv4Player::Pv4Player() : stft (std::make_shared<Pv4Stft> (max_bins)) {}

void Pv4Player::set_speed (float frequency) noexcept
{
    // Ring samples per output sample: 440 Hz from a source pitched at 220 Hz, at equal rates,
    // reads 2. Unset values (-1) give a negative result and so speed 0.
    const double s = (double) frequency * src_rate / (pitch * own_rate);
    speed = std::isfinite (s) && s > 0.0 ? s : 0.0;
}

void Pv4Player::release_source() noexcept
{
    stft->src = nullptr;
    for (auto& r : stft->readers)
        r.layer = nullptr;
}

void Pv4Player::start (const std::shared_ptr<Grain4Src>& src, float pure, float frequency, float position, const std::array<float, 4>& w) noexcept
{
    stft->set_weights (w);
    src_rate = src != nullptr ? src->sample_rate : -1.0;
    pitch = src != nullptr ? src->pitch : -1.0;
    set_speed (frequency);

    int i = 0;
    // Halving src_rate too keeps later set_speed calls at the halved scale: speed 3.0 becomes 1.5
    // then 0.75, giving order 8 and transform index 2.
    while (speed > 1.2 && i < Pv4Stft::order_count - 1)
    {
        speed /= 2.0;
        src_rate /= 2.0;
        ++i;
    }

    read_pos = 0.0;
    reset (default_order - i);
    written = 0;
    stft->start (src != nullptr ? src->pv : nullptr, wrap_position (position), pure, i);
}

void Pv4Player::render (float* out, int n, float pure, float frequency, float position, const std::array<float, 4>& w) noexcept
{
    set_speed (frequency);
    speed = std::min (speed, max_read_speed);
    stft->set_weights (w);
    const float x = wrap_position (position);
    for (int s = 0; s < n; ++s)
    {
        const double p = read_pos + speed;
        read_pos = p;
        const int d = (int) p;
        // Both samples the interpolation reads must be complete; with at most 8 ring samples per
        // output sample and hops of at least 16, one frame per output sample keeps ahead.
        if (written < d + 2)
        {
            const auto frame_out = stft->next_frame (x, pure);
            add_frame (frame_out.data);
        }
        const float f = (float) (p - d);
        // p = 10.25 mixes 0.75 of ring sample 10 with 0.25 of sample 11, which needs written of at
        // least 12.
        out[s] = (1.0f - f) * ring[(size_t) (d & mask)] + f * ring[(size_t) ((d + 1) & mask)];
    }

    // Keeps the counters small for long notes; the ring indexes only by their low bits.
    if (read_pos > (double) (1 << 24))
    {
        // 2^20 is 512 rings, so d & mask is unchanged; hops are powers of two up to 256, so hop *
        // frames_added drops by the same amount.
        constexpr int shift = 1 << 20;   // a multiple of the ring size and of every hop
        read_pos -= shift;
        written -= shift;
        frames_added -= shift / hop;
    }
}
}
