#pragma once

#include "dsp/ModalBank.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

namespace vexa
{
// Peak positions of x in ascending order: a rise followed by a fall, the middle of a plateau
// (left of centre on even lengths); the first and last samples are never peaks.
juce::Array<int> find_peaks (const juce::Array<float>& x);
// Periodic Hann window: w[i] = sin (pi i / n)^2.
juce::Array<float> hann_window (int n);
float array_sum (const juce::Array<float>& x);

// Learns the resonator's fingerprints from an audio file and estimates the pitch of a signal:
// an averaged short-frame spectrum whose strong peaks vote by pitch class; the lowest strong
// peak of the winning class is the pitch.
// Threads: any; every call allocates its own buffers (training runs on the message thread, the
// estimate also on the re-synthesis thread).
struct ModalTrainer
{
    int max_frames = 100;
    int fft_order = 13;
    float peak_threshold = 0.8f;
    float max_peaks = 20.0f;
    double default_pitch = 261.63;
    double reference_pitch = 440.0;

    // Magnitudes of bins 0 .. 4096: the sum of the magnitude spectra of up to max_frames
    // Hann-windowed frames of 8192 spread over x. Spectra, not the frames themselves, are summed:
    // frames taken at arbitrary offsets of a steady tone would cancel its partials.
    juce::Array<float> average_frames (const juce::Array<float>& x) const;
    // The pitch of an averaged spectrum.
    double find_partials (const juce::Array<float>& magnitudes, double rate) const;
    // Frames used for a signal of `length` samples and their spacing.
    std::pair<int, int> frame_layout (int length) const;
    double estimate_pitch (const juce::Array<float>& x, double rate) const;

    // Left and right bank; a file that cannot be read gives two default banks.
    std::pair<std::shared_ptr<ModalBank>, std::shared_ptr<ModalBank>> train (const juce::String& path) const;
    std::shared_ptr<ModalBank> compute_modal_bank (juce::Array<float> data, double rate, const juce::String& name,
                                                   float fallback_pitch) const;
};
}
