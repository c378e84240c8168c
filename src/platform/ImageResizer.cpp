/*
 * Resamples 8-bit images with a separable Lanczos-3 filter. make_taps precomputes, once per axis,
 * where each output pixel's input window starts, how many pixels it covers and their normalised
 * weights. resize_lanczos3 then filters every row horizontally into a float buffer and that
 * buffer's columns vertically, rounding to bytes only at the end.
 */
#include "platform/ImageResizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexa
{
namespace
{
constexpr double lobes = 3.0;
constexpr double pi = 3.14159265358979323846;

double lanczos (double x)
{
    x = std::abs (x);
    // The kernel's limit at 0 is 1; the formula would divide 0 by 0 there.
    if (x < 1e-9)
        return 1.0;
    if (x >= lobes)
        return 0.0;
    const double px = pi * x;
    return lobes * std::sin (px) * std::sin (px / lobes) / (px * px);
}

// For each output position, the first input index and the normalised weights. Downscaling
// widens the kernel by the ratio, so every input pixel contributes (no aliasing).
struct Taps
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    int width = 0;
};

Taps make_taps (int in_n, int out_n)
{
    Taps t;
    const double ratio = (double) in_n / (double) out_n;
    // Upscaling keeps the kernel at three input pixels each side; downscaling stretches it by the
    // ratio, e.g. ratio 2 gives support 6.
    const double scale = std::max (1.0, ratio);
    const double support = lobes * scale;
    // Room for every tap a window can have: support 3 gives 7 weights per output, support 6 gives
    // 13.
    t.width = (int) std::ceil (support) * 2 + 1;
    t.first.resize ((size_t) out_n);
    t.count.resize ((size_t) out_n);
    t.weights.assign ((size_t) out_n * (size_t) t.width, 0.0f);
    for (int i = 0; i < out_n; ++i)
    {
        // Maps pixel centres: with 100 inputs and 50 outputs (ratio 2), output 0 centres at input
        // 0.5, between pixels 0 and 1.
        const double centre = ((double) i + 0.5) * ratio - 0.5;
        // Only inputs strictly inside the support are taken, clamped to the image, so pixels near
        // an edge use fewer taps.
        const int lo = std::max (0, (int) std::floor (centre - support) + 1);
        const int hi = std::min (in_n - 1, (int) std::ceil (centre + support) - 1);
        const int n = std::max (1, std::min (t.width, hi - lo + 1));
        double sum = 0.0;
        std::vector<double> w ((size_t) n);
        for (int k = 0; k < n; ++k)
            sum += (w[(size_t) k] = lanczos (((double) (lo + k) - centre) / scale));
        t.first[(size_t) i] = std::min (lo, in_n - 1);
        t.count[(size_t) i] = n;
        for (int k = 0; k < n; ++k)
            t.weights[(size_t) i * (size_t) t.width + (size_t) k] = (float) (sum != 0.0 ? w[(size_t) k] / sum : (k == 0 ? 1.0 : 0.0));
    }
    return t;
}
}

bool resize_lanczos3 (const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h, int channels)
{
    if (src == nullptr || dst == nullptr || src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0 || channels <= 0)
        return false;

    const auto h_taps = make_taps (src_w, dst_w);
    const auto v_taps = make_taps (src_h, dst_h);
    const size_t c = (size_t) channels;

    // Horizontal pass into floats, then vertical pass with rounding and clamping.
    std::vector<float> rows ((size_t) dst_w * (size_t) src_h * c);
    for (int y = 0; y < src_h; ++y)
    {
        const uint8_t* in = src + (size_t) y * (size_t) src_w * c;
        float* out = rows.data() + (size_t) y * (size_t) dst_w * c;
        for (int x = 0; x < dst_w; ++x)
        {
            const float* w = h_taps.weights.data() + (size_t) x * (size_t) h_taps.width;
            const int first = h_taps.first[(size_t) x];
            for (size_t ch = 0; ch < c; ++ch)
            {
                float acc = 0.0f;
                for (int k = 0; k < h_taps.count[(size_t) x]; ++k)
                    acc += w[k] * (float) in[(size_t) (first + k) * c + ch];
                out[(size_t) x * c + ch] = acc;
            }
        }
    }
    for (int y = 0; y < dst_h; ++y)
    {
        const float* w = v_taps.weights.data() + (size_t) y * (size_t) v_taps.width;
        const int first = v_taps.first[(size_t) y];
        uint8_t* out = dst + (size_t) y * (size_t) dst_w * c;
        for (size_t i = 0; i < (size_t) dst_w * c; ++i)
        {
            float acc = 0.0f;
            for (int k = 0; k < v_taps.count[(size_t) y]; ++k)
                acc += w[k] * rows[(size_t) (first + k) * (size_t) dst_w * c + i];
            // Lanczos has negative lobes, so sums can overshoot 0..255 near sharp edges; rounding
            // then clamping keeps them in a byte.
            out[i] = (uint8_t) std::clamp ((int) std::lround (acc), 0, 255);
        }
    }
    return true;
}
}
