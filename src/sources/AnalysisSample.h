#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{
// Folds a finite positive frequency into 182 .. 364 Hz by octaves (both ends stay); anything
// else comes back unchanged, so no loop can run away.
double fold_pitch (double f);

// Converts a whole array from one rate to another, band-limited with linear phase and without
// delay, into exactly floor (count x to / from + 0.5) samples; a copy when the rates are equal;
// empty for rates that are not positive or a conversion that fails.
std::vector<double> resample_array (const double* x, int count, double from, double to);

// The mono signal under re-synthesis, with its name and rate.
// Threads: the re-synthesis thread only.
class AnalysisSample
{
public:
    // Reads channel 1, or channel 2 of a file with two channels, peak-normalised; an unreadable
    // file keeps the rate -1 and no samples.
    void load (const juce::String& path, int channel);
    double duration() const;
    bool is_valid() const { return sample_rate > 0.0 && ! samples.empty(); }

    // Hz; 260.81 when the estimator finds nothing.
    double estimate_pitch() const;
    double estimate_folded_pitch() const { return fold_pitch (estimate_pitch()); }

    // Converts to the target rate (nothing at an equal rate or for an unreadable file).
    void resample_to (double target_rate);
    // Converts to the smallest power-of-two multiple (at least 2) of the pitch estimate that
    // reaches the current rate, so one period spans a power-of-two number of samples.
    void resample_to_cycle_grid();

    // Fades the `length` + 1 samples that end at the last sample above `threshold`.
    void fade_out_tail (int length, float threshold);
    // Ascending starts of about `frame_count` frames of `frame_size` over the audible part,
    // at least `min_step` apart; `warp` bends their spacing.
    std::vector<int> make_frame_starts (int frame_size, int frame_count, float warp, int min_step) const;
    // `frame_size` samples from `start` (0 beyond the end), the last 32 blended into the first
    // 32 so that the frame repeats without a jump.
    std::vector<float> read_frame (int start, int frame_size = 2048) const;
    // First and last sample above 1e-6; -1 for both in silence.
    std::pair<int, int> audible_range() const;

    std::vector<float> samples;
    juce::String name;
    double sample_rate = -1.0;
};

// Multiplies the l + 1 samples ending at `end` by a quarter cosine (nothing for l < 1).
void fade_out_range (std::vector<float>& x, int length, int end);
}
