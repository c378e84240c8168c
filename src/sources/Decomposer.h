#pragma once

#include "sources/AnalysisSample.h"
#include "sources/NMFSet.h"

#include <Eigen/Dense>

#include <functional>
#include <memory>

namespace juce
{
class ThreadWithProgressWindow;
}

namespace vexa
{
// Turns an audio file into an NMFSet: a magnitude spectrogram split into four components by a
// non-negative matrix factorisation, the components becoming the set's layers and envelopes.
// Mode 1 makes wavetable layers, mode 2 a grain analysis. One instance serves one request.
// Threads: decompose runs on a worker thread (behind a progress window); it touches only its
// own objects and the log. on_progress and is_cancelled are called on that thread.
// The folded estimate snapped to the nearest equal-tempered semitone of A = 440 Hz; the
// offset leans a note just under half a semitone upward.
double snap_to_semitone (double hz);

class Decomposer
{
public:
    using Matrix = Eigen::MatrixXf;

    static constexpr int component_count = 4;

    // log_id: the owning model's log instance id, read at every line (may be null).
    explicit Decomposer (int* log_id);

    // Progress goes to the window's bar and its thread's exit request cancels; nothing for null.
    void attach_to_progress_window (juce::ThreadWithProgressWindow* window);

    // Never null; invalid on any failure. oscillator 1 analyses the left channel, 2 the right.
    std::shared_ptr<NMFSet> decompose (const juce::String& path, int mode, int oscillator);
    std::shared_ptr<NMFSet> make_wavetable_set (const juce::String& path, int oscillator);
    std::shared_ptr<NMFSet> make_grain_set (const juce::String& path, int oscillator);

    void log (const juce::String& text) const;
    void report_progress (double value) const;
    bool cancelled() const;

    // ---- wavetable mode ----
    void make_spectrogram (Matrix& V, const AnalysisSample& sample, const std::vector<int>& starts) const;
    void make_layer_specs (NMFSet& set, const Matrix& W, double rate) const;
    void make_envelopes_from_activations (NMFSet& set, const AnalysisSample& sample, const Matrix& H,
                                          const std::vector<int>& starts) const;
    // The set's pitch from the strongest bin of the component spectra, folded.
    void refine_pitch (NMFSet& set, const Matrix& W) const;

    // ---- grain mode ----
    // Envelope j of layer k: the peak magnitude of the j-th of envelope_points equal stretches.
    void make_envelopes_from_layers (NMFSet& set) const;

    // ---- factorisation and component shaping ----
    // V ~ W H from a fixed start; false when cancelled (W and H then hold the last iteration).
    bool factorise (Matrix& W, Matrix& H, const Matrix& V) const;
    // Leaves W H unchanged: column sums of W become the largest activation, which becomes 1.
    void normalise_factors (Matrix& W, Matrix& H) const;
    // Components ordered by the bin of their strongest value, lowest first; ties keep order.
    void sort_components (Matrix& W, Matrix& H) const;
    // Nullify small values, keep only peaks, merge neighbouring bins (wavetable mode).
    void clean_components (Matrix& W) const;
    void clear_small_values (Matrix& V) const;

    int* log_id = nullptr;
    int min_length = 4096;
    int max_length = 5760000;
    int frame_count = 512;
    int frame_size = 2048;
    int envelope_points = 512;
    float frame_warp = 1.0f;
    int min_frame_step = 2;
    int fade_length = 128;
    float fade_threshold = 0.0001f;
    int max_iterations = 2000;
    float tolerance = 1e-8f;
    float nullify_factor = 0.0f;
    bool clean_spectrogram = false;
    int stft_order = 11;
    int stft_overlap = 2;
    std::function<bool()> is_cancelled;
    std::function<void (double)> on_progress;
};
}
