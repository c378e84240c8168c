#pragma once

#include <cstdint>

// A high-quality image resampler for 8-bit pixels: separable Lanczos-3 with float accumulation,
// each channel resampled as stored (premultiplied alpha stays premultiplied). Any thread; no
// shared state.
namespace vexa
{
// The parameter record of the resampler the editor's image scaling was first tuned with, kept
// so that a future replacement can be compared against the same settings. This resampler does
// not read it: its own kernel is fixed (Lanczos, three lobes).
struct ReferenceResizerParams
{
    double correction_pass_weight = 1.0;
    double filter_length = 6.3077;
    double filter_fraction = 2.27825;
    double low_pass_bandwidth = 0.75493;
    double low_pass_order = 18.0;
    double interpolation_bandwidth = 3.40127;
    double interpolation_order = 7.78;
    double high_pass_bandwidth = 0.78797;
    double high_pass_gain = 1.75395;
    double peak_correction = 0.40356;
    double correction_filter_length = 22.0;
};
inline constexpr ReferenceResizerParams reference_resizer_params {};

// Resamples a packed image (rows without padding, channels interleaved) of src_w x src_h into
// dst (dst_w x dst_h, packed). False, with dst untouched, for an empty size or no channels.
bool resize_lanczos3 (const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h, int channels);
}
