/*
 * Cuts a signal into sine-windowed FFT frames spaced hop apart, kept as a bins-by-frames grid, and
 * overlap-adds such a grid back into samples. Both directions centre frame i on sample i x hop and
 * share one work buffer. A transform built without FFT returns empty results from both.
 */
#include "sources/ShortTimeTransform.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
ShortTimeTransform::ShortTimeTransform (int transform_order, int frame_overlap, bool with_transform)
    : order (juce::jlimit (1, 20, transform_order)),
      overlap (std::max (1, frame_overlap)),
      bins ((1 << (order - 1)) + 1),
      frame (1 << order),
      hop (std::max (1, frame / overlap)),
      buffer_size (1 << (order + 1))
{
    // Sizes only: fft_ stays null, and forward and inverse test it to return empty.
    if (! with_transform)
        return;

    fft_ = std::make_unique<juce::dsp::FFT> (order);
    // The real-only transforms take 2 x frame floats and give the bins as interleaved real and
    // imaginary pairs.
    buffer_.assign ((size_t) buffer_size, 0.0f);
    analysis_window_.resize ((size_t) frame);
    for (int j = 0; j < frame; ++j)
        analysis_window_[(size_t) j] = (float) std::sin (juce::MathConstants<double>::pi * j / frame);
    synthesis_window_ = analysis_window_;
}

int ShortTimeTransform::frame_count (int n) const noexcept
{
    // Enough frames for the last to reach past the end, ceil((n + frame) / hop): frame 1024, hop
    // 512, n 1000 gives 2535 / 512 = 4, the last covering samples 1024 to 2047.
    return (std::max (0, n) + frame + hop - 1) / hop;
}

ComplexGrid ShortTimeTransform::forward (const float* x, int n)
{
    if (fft_ == nullptr)
        return {};

    const int frames = frame_count (n);
    ComplexGrid grid (bins, frames);
    for (int i = 0; i < frames; ++i)
    {
        // Cleared each frame, since samples outside 0..n-1 leave their slots untouched.
        std::fill (buffer_.begin(), buffer_.end(), 0.0f);
        // Frame 0 is centred on sample 0.
        const int start = i * hop - frame / 2;
        for (int k = 0; k < frame; ++k)
        {
            const int s = start + k;
            if (s >= 0 && s < n)
                buffer_[(size_t) k] = analysis_window_[(size_t) k] * x[s];
        }
        fft_->performRealOnlyForwardTransform (buffer_.data(), true);
        for (int j = 0; j < bins; ++j)
            grid.at (j, i) = { buffer_[(size_t) (2 * j)], buffer_[(size_t) (2 * j + 1)] };
    }
    return grid;
}

std::vector<float> ShortTimeTransform::inverse (const ComplexGrid& spectrum)
{
    if (fft_ == nullptr || spectrum.rows != bins)
        return {};

    const int frames = spectrum.columns;
    // hop x frames samples; a frame's part past that end is dropped.
    std::vector<float> out ((size_t) (hop * frames), 0.0f);
    const int length = (int) out.size();
    for (int i = 0; i < frames; ++i)
    {
        // Cleared because the transform works in place and the previous frame's results are still
        // there.
        std::fill (buffer_.begin(), buffer_.end(), 0.0f);
        for (int j = 0; j < bins; ++j)
        {
            const auto v = spectrum.at (j, i);
            buffer_[(size_t) (2 * j)] = v.real();
            buffer_[(size_t) (2 * j + 1)] = v.imag();
        }
        fft_->performRealOnlyInverseTransform (buffer_.data());
        const int start = i * hop - frame / 2;
        for (int k = 0; k < frame; ++k)
        {
            const int s = start + k;
            if (s >= 0 && s < length)
                out[(size_t) s] += buffer_[(size_t) k] * synthesis_window_[(size_t) k];
        }
    }
    return out;
}
}
