/*
 * Decomposes an audio file with non-negative matrix factorisation into components, each turned
 * into a layer spectrum, a colour and an envelope. Mode 1 factorises magnitude frames of a
 * pitch-locked signal into wavetable spectra. Mode 2 factorises a short-time transform and
 * rebuilds each component as an audio layer by soft masking with the original phases, then finds
 * cycle marks for grain playback. Both modes call factorise, normalise_factors and sort_components
 * in that order before making the specs and envelopes. Progress and cancellation go through
 * optional callbacks.
 */
#include "sources/Decomposer.h"

#include "core/PluginLog.h"
#include "sources/ChannelPair.h"
#include "sources/ColourAnalysis.h"
#include "sources/PsolaIndex.h"
#include "sources/ShortTimeTransform.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <numeric>

namespace vexa
{
namespace
{
    // Epsilon is added to every update denominator and to the starting factors, so the
    // multiplicative updates never divide by zero and never start from a 0 that could not grow.
    constexpr float epsilon = 1e-5f;

    // Asks Eigen for the same thing in double and float, so a broken build of it shows at once.
    class EigenTest : public juce::UnitTest
    {
    public:
        EigenTest() : juce::UnitTest ("EigenTest") {}

        void runTest() override
        {
            beginTest ("EigenTest - double");
            check<Eigen::MatrixXd>();
            beginTest ("EigenTest - float");
            check<Eigen::MatrixXf>();
        }

    private:
        template <typename M>
        void check()
        {
            M m (2, 2);
            m (0, 0) = 3;
            m (1, 0) = 2.5;
            m (0, 1) = -1;
            m (1, 1) = m (1, 0) + m (0, 1);
            expectEquals ((double) m (0, 0), 3.0);
            expectEquals ((double) m (1, 0), 2.5);
            expectEquals ((double) m (0, 1), -1.0);
        }
    };

    // Constructing this static instance adds the test to JUCE's list of all unit tests.
    EigenTest eigen_test;
}

Decomposer::Decomposer (int* id) : log_id (id) {}

void Decomposer::attach_to_progress_window (juce::ThreadWithProgressWindow* window)
{
    if (window == nullptr)
        return;
    // The callbacks keep the raw window pointer, so the window must outlive the decomposition.
    on_progress = [window] (double value) { window->setProgress (value); };
    is_cancelled = [window] { return window->threadShouldExit(); };
}

void Decomposer::log (const juce::String& text) const
{
    // The id is read at log time, and -1 is used when there is no pointer.
    plugin_log().log (text, log_id != nullptr ? *log_id : -1);
}

void Decomposer::report_progress (double value) const
{
    if (on_progress)
        on_progress (value);
}

bool Decomposer::cancelled() const
{
    return is_cancelled ? is_cancelled() : false;
}

std::shared_ptr<NMFSet> Decomposer::decompose (const juce::String& path, int mode, int oscillator)
{
    // Every failure returns an empty set rather than null.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        log ("Resynthesizer: " + path + " is not a file.");
        return std::make_shared<NMFSet>();
    }
    if (mode == 1)
        return make_wavetable_set (path, oscillator);
    if (mode == 2)
        return make_grain_set (path, oscillator);
    log ("Resynthesizer: invalid mode " + juce::String (mode));
    return std::make_shared<NMFSet>();
}

std::shared_ptr<NMFSet> Decomposer::make_wavetable_set (const juce::String& path, int oscillator)
{
    auto set = std::make_shared<NMFSet>();
    AnalysisSample sample;
    // Oscillator 1 reads the first channel; any other oscillator reads the second channel where
    // the file has one.
    sample.load (path, oscillator == 1 ? 1 : 2);
    sample.resample_to_cycle_grid();
    if ((int) sample.samples.size() < min_length)
        sample.samples.resize ((size_t) min_length, 0.0f);
    else if ((int) sample.samples.size() > max_length)
        sample.samples.resize ((size_t) max_length);
    sample.fade_out_tail (fade_length, fade_threshold);
    // This check runs after padding because an unreadable file keeps the rate -1, so it fails here
    // even though padding gave it samples.
    if (! sample.is_valid())
    {
        log ("Re-synthesizer: " + path + " cant be read as audio file.");
        return set;
    }

    set->sample_rate = sample.sample_rate;
    set->pitch = sample.estimate_folded_pitch();
    set->duration = sample.duration();
    set->name = sample.name;
    log ("Re-synthesizer: estimated pitch: " + juce::String (set->pitch));

    // Fewer than two starts is only logged; the factorisation still runs on the frames that exist.
    const auto starts = sample.make_frame_starts (frame_size, frame_count, frame_warp, min_frame_step);
    if (starts.size() < 2)
        log ("Re-synthesizer: " + path + " cant create frames for analysis.");

    Matrix V;
    make_spectrogram (V, sample, starts);
    // V is bins x frames, W holds one column of bins per component and H one row of activations
    // per component, so W x H approximates V.
    Matrix W = Matrix::Zero (frame_size / 2, component_count);
    Matrix H = Matrix::Zero (component_count, (Eigen::Index) starts.size());
    // This returns false only when cancelled, in which case the set keeps its pitch and name but
    // has no specs or envelopes.
    if (! factorise (W, H, V))
        return set;
    normalise_factors (W, H);
    clean_components (W);
    sort_components (W, H);
    // The pitch is refined after sorting, from the strongest bin over all components.
    refine_pitch (*set, W);
    make_layer_specs (*set, W, set->sample_rate);
    make_envelopes_from_activations (*set, sample, H, starts);
    return set;
}

double snap_to_semitone (double hz)
{
    const double p = fold_pitch (hz);
    // The 0.01 offset pushes exact half-semitones up. Example: 445 Hz folds to 222.5 Hz, which
    // gives 57.21; that rounds to 57, so the result is 220 Hz.
    const int n = (int) std::round (12.0 * std::log (p / 440.0) / std::log (2.0) + 69.01);
    return (double) (440.0f * std::pow (2.0f, (float) (n - 69) / 12.0f));
}

std::shared_ptr<NMFSet> Decomposer::make_grain_set (const juce::String& path, int oscillator)
{
    auto set = std::make_shared<NMFSet>();
    auto grain = std::make_shared<Grain4Set>();
    AnalysisSample sample;
    sample.load (path, oscillator == 1 ? 1 : 2);
    // Grain analysis always runs at 44100 Hz, and the length is kept between 8192 and 882000
    // samples, which is 20 s at that rate.
    sample.resample_to (44100.0);
    if (sample.is_valid())
    {
        if ((int) sample.samples.size() < 8192)
            sample.samples.resize (8192, 0.0f);
        else if ((int) sample.samples.size() > 882000)
            sample.samples.resize (882000);
    }
    if (! sample.is_valid())
    {
        log ("Grain4Nmf: " + path + " cant be read as audio file.");
        return set;
    }

    const int length = (int) sample.samples.size();
    set->sample_rate = grain->sample_rate = sample.sample_rate;
    const double first_estimate = sample.estimate_pitch();
    set->pitch = grain->pitch = snap_to_semitone (first_estimate);
    set->duration = grain->duration = sample.duration();
    set->name = grain->name = sample.name;

    ShortTimeTransform transform (stft_order, stft_overlap);
    ChannelPair pair;
    pair.first = sample.samples;
    pair.sample_rate = sample.sample_rate;
    // Rounding up to whole hops and adding two frames of zeros on each side lets the transform see
    // full frames at both edges. Each layer drops this padding again.
    const int padding = 2 * transform.frame;
    pair = pair.pad_to_multiple (transform.hop).pad_both_ends (padding);
    const auto X = transform.forward (pair.first.data(), (int) pair.first.size());

    Matrix V (X.rows, X.columns), phases (X.rows, X.columns);
    for (int j = 0; j < X.rows; ++j)
        for (int i = 0; i < X.columns; ++i)
        {
            const auto x = X.at (j, i);
            V (j, i) = std::hypot (x.real(), x.imag());
            phases (j, i) = std::atan2 (x.imag(), x.real());
        }
    Matrix W = Matrix::Zero (X.rows, component_count);
    Matrix H = Matrix::Zero (component_count, X.columns);
    if (! factorise (W, H, V))
        return set;
    normalise_factors (W, H);
    sort_components (W, H);

    const Matrix P = W * H;
    ComplexGrid layer_spectrum (X.rows, X.columns);
    for (int k = 0; k < component_count; ++k)
    {
        // Progress continues past the factorisation's iterations, two steps per layer, out of
        // max_iterations + 15.
        report_progress ((double) (max_iterations + 2 * k) / (double) (max_iterations + 15));
        if (cancelled())
            return set;
        // The soft mask takes the component's share W_k H_k of the model W H and applies it to V,
        // so the layers' magnitudes add up to about V.
        const Matrix M = V.cwiseProduct (W.col (k) * H.row (k)).cwiseQuotient ((P.array() + epsilon).matrix());
        for (int j = 0; j < X.rows; ++j)
            for (int i = 0; i < X.columns; ++i)
                layer_spectrum.at (j, i) = std::polar (M (j, i), phases (j, i));
        const auto out = transform.inverse (layer_spectrum);
        std::vector<float> layer;
        // The padding is trimmed only when the output is longer than both pads; the result is then
        // padded or cut to the input length, so every layer matches the sample.
        if ((int) out.size() > 2 * padding)
            layer.assign (out.begin() + padding, out.end() - padding);
        layer.resize ((size_t) length, 0.0f);
        grain->layers.push_back (std::move (layer));
    }
    set->grain = grain;
    grain->duration = (double) grain->layers.front().size() / grain->sample_rate;

    // The segmentation closes with a mark one cycle past its last step, which can lie beyond the
    // signal; a stored set keeps only marks inside its layers, so those would lose it on reload.
    const auto inside = [length] (std::vector<int> m)
    {
        m.erase (std::remove_if (m.begin(), m.end(), [length] (int v) { return v >= length; }), m.end());
        return m;
    };
    constexpr int longest_cycle = 2048;   // twice the longest candidate
    auto marks = inside (find_cycle_marks (sample.samples, { 1024, 768, 512, 384, 256, 192, 128, 96, 64 }));
    double tau = PsolaIndex (marks, length).median;
    // A median cycle of 2040 samples or more counts as a single-cycle wavetable, whose pitch is
    // not octave-folded.
    const bool single_cycle = tau >= 2040.0;

    // The cheapest cycles of a clean tone hold however many periods come closest to a whole
    // number of samples, not only a power of two. The first estimate is a partial of the tone, so
    // a whole multiple of its pitch, and tells how many periods the median cycle holds. The sound
    // is then cut again into cycles of whole periods, compared at equal level, so that a swell or
    // a decay is cut as the steady part is and every cycle plays at the tone's pitch.
    int periods = 1;
    if (tau > 0.0 && ! single_cycle)
    {
        // Example: a median of 200 samples with a 661.5 Hz first estimate at 44100 Hz gives lround
        // (3.0) = 3 periods, so the search uses a period of about 66.7 samples.
        const int in_median = std::max (1, (int) std::lround (tau * first_estimate / set->sample_rate));
        auto [whole, whole_periods] = find_whole_period_marks (sample.samples, tau / in_median, longest_cycle);
        whole = inside (std::move (whole));
        const double whole_tau = PsolaIndex (whole, length).median;
        // The whole-period marks replace the first marks only if the search found periods and its
        // marks have a positive median.
        if (whole_periods > 0 && whole_tau > 0.0)
        {
            marks = std::move (whole);
            tau = whole_tau;
            periods = whole_periods;
        }
    }
    grain->cycle_marks = marks;

    make_layer_specs (*set, W, set->sample_rate);
    make_envelopes_from_layers (*set);

    log ("Median-tau:" + juce::String (tau));
    if (tau > 0.0)
    {
        // Example: 3 periods over a 200-sample median at 44100 Hz give 661.5 Hz, which folds to
        // 330.75 Hz.
        double pitch = set->sample_rate * periods / tau;
        if (! single_cycle)
        {
            pitch = fold_pitch (pitch);
            log ("Estimated pitch based on detected median cycle length and with octave adjustment:" + juce::String (pitch));
        }
        else
        {
            log ("Detected wavetable - skipped octave adjustment, pitch estimate:" + juce::String (pitch));
        }
        set->set_pitch (pitch);
    }
    return set;
}

void Decomposer::make_envelopes_from_layers (NMFSet& set) const
{
    if (set.grain == nullptr)
        return;
    for (int k = 0; k < component_count && k < (int) set.grain->layers.size(); ++k)
    {
        report_progress ((double) (2 * k + max_iterations) / (double) (max_iterations + 8));
        const auto& layer = set.grain->layers[(size_t) k];
        // Each layer splits into envelope_points equal chunks, and each point is a chunk's peak.
        // Leftover samples at the end are ignored, and a layer shorter than envelope_points gives
        // all zeros.
        const int c = (int) layer.size() / envelope_points;
        auto env = std::make_shared<WtEnv>();
        env->values.assign ((size_t) envelope_points, 0.0f);
        for (int j = 0; j < envelope_points && c > 0; ++j)
        {
            float peak = 0.0f;
            for (int i = j * c; i < j * c + c; ++i)
                peak = std::max (peak, std::abs (layer[(size_t) i]));
            env->values[(size_t) j] = peak;
        }
        set.envs[(size_t) k] = env;
    }
}

void Decomposer::make_spectrogram (Matrix& V, const AnalysisSample& sample, const std::vector<int>& starts) const
{
    const int bins = frame_size / 2;
    V = Matrix::Zero (bins, (Eigen::Index) starts.size());
    // The FFT order is the rounded log2 of frame_size. The buffer is twice frame_size because
    // JUCE's real-only transform writes interleaved real and imaginary values.
    juce::dsp::FFT fft (juce::roundToInt (std::log2 ((double) frame_size)));
    std::vector<float> buffer ((size_t) (2 * frame_size));
    for (size_t k = 0; k < starts.size(); ++k)
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        const auto frame = sample.read_frame (starts[k], frame_size);
        std::copy (frame.begin(), frame.end(), buffer.begin());
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        for (int b = 0; b < bins; ++b)
        {
            const float m = std::hypot (buffer[(size_t) (2 * b)], buffer[(size_t) (2 * b + 1)]);
            // NaN magnitudes become 0 so they cannot spread through the factorisation.
            V ((Eigen::Index) b, (Eigen::Index) k) = std::isnan (m) ? 0.0f : m;
        }
    }
    if (clean_spectrogram)
        clear_small_values (V);
}

void Decomposer::make_layer_specs (NMFSet& set, const Matrix& W, double rate) const
{
    for (int k = 0; k < component_count; ++k)
    {
        std::vector<float> column ((size_t) W.rows());
        for (Eigen::Index b = 0; b < W.rows(); ++b)
            column[(size_t) b] = W (b, k);
        // Each component's column becomes a spectrum of its peaks above 1e-5, coloured from the
        // same column.
        auto spec = WtSpec::from_peaks (column, 1e-5f);
        spec->set_colour (colour_of_spectrum (column, rate));
        set.specs[(size_t) k] = spec;
    }
}

void Decomposer::make_envelopes_from_activations (NMFSet& set, const AnalysisSample& sample, const Matrix& H,
                                                  const std::vector<int>& starts) const
{
    log_static ("Decomposer: frames=", (int) starts.size());
    const auto [first, last] = sample.audible_range();

    // Breakpoints of a piecewise-linear activation curve: a position in samples and the frame
    // whose activation holds there, with -1 meaning silence.
    struct Point { juce::int64 position; int frame; };
    std::vector<Point> points;
    // Leading silence gives two zero points, at 0 and just before the first audible sample.
    if (first >= 1)
    {
        points.push_back ({ 0, -1 });
        points.push_back ({ first - 1, -1 });
    }
    for (size_t k = 0; k < starts.size(); ++k)
        points.push_back ({ starts[k], (int) k });
    // When the last point lies before the last audible sample, that point's frame is held until
    // last and drops to silence one sample later.
    if (points.empty() || points.back().position < last)
    {
        const int frame = points.empty() ? 0 : points.back().frame;
        points.push_back ({ last, frame });
        points.push_back ({ last + 1, -1 });
    }
    // A final point at 2^29 samples keeps points[l + 1] valid for every envelope position.
    points.push_back ({ 536870912, -1 });

    const auto n = (double) sample.samples.size();
    for (int k = 0; k < component_count; ++k)
    {
        report_progress ((double) (2 * k + max_iterations) / (double) (max_iterations + 8));
        const auto activation = [&] (int frame) { return frame < 0 || frame >= H.cols() ? 0.0f : H (k, frame); };
        auto env = std::make_shared<WtEnv>();
        env->values.resize ((size_t) envelope_points);
        size_t l = 0;
        for (int m = 0; m < envelope_points; ++m)
        {
            // Point m maps to sample m / (envelope_points - 1) x n, so the first point falls at 0
            // and the last at n.
            const auto i = (juce::int64) ((double) m / (double) (envelope_points - 1) * n);
            // l only moves forward because positions rise with m, and it stops two short of the
            // end so that b stays in range.
            while (l + 2 < points.size() && points[l + 1].position <= i)
                ++l;
            const auto& a = points[l];
            const auto& b = points[l + 1];
            const double span = (double) (b.position - a.position);
            const float p = span > 0.0 ? (float) ((double) (i - a.position) / span) : 0.0f;
            env->values[(size_t) m] = (1.0f - p) * activation (a.frame) + p * activation (b.frame);
        }
        set.envs[(size_t) k] = env;
    }
}

void Decomposer::refine_pitch (NMFSet& set, const Matrix& W) const
{
    // Bin 0 is skipped, so a DC offset cannot set the pitch.
    float best = 0.0f;
    int bin = -1;
    for (Eigen::Index k = 0; k < W.cols(); ++k)
        for (Eigen::Index b = 1; b < W.rows(); ++b)
            if (W (b, k) > best)
            {
                best = W (b, k);
                bin = (int) b;
            }
    if (bin <= 0)
        return;
    const double previous = set.pitch;
    // Bin b of a frame_size transform lies at b / frame_size x rate. Example: bin 20 of 2048 at
    // 44100 Hz is 430.7 Hz, which folds to 215.3 Hz.
    const double f0 = (double) ((float) bin / (float) frame_size) * set.sample_rate;
    set.pitch = fold_pitch (f0);
    log ("freq estimation: f0=" + juce::String (previous) + "    adjusted_f0=" + juce::String (set.pitch));
}

bool Decomposer::factorise (Matrix& W, Matrix& H, const Matrix& V) const
{
    // W starts flat at epsilon, and H starts at pseudo-random values between epsilon and 1 +
    // epsilon.
    W.setConstant (epsilon);
    // A fixed 48-bit congruential start: every run of the same input gives the same result.
    std::uint64_t state = 22176823675892ULL;
    for (Eigen::Index f = 0; f < H.cols(); ++f)
        for (Eigen::Index k = 0; k < H.rows(); ++k)
        {
            state = (state * 25214903917ULL + 11ULL) & ((1ULL << 48) - 1);
            // Bits 16 to 47 of the state give a uniform value in 0 .. 1.
            const double u = (double) (std::uint32_t) (state >> 16) * (1.0 / 4294967296.0);
            const double value = std::min (u, 0.9999999) * 2.0 - 1.0;
            H (k, f) = std::abs ((float) value) + epsilon;
        }

    log ("Re-synthesize:  f=" + juce::String (frame_count) + "  b=" + juce::String (V.rows())
         + "  c=" + juce::String (W.cols()));

    Matrix P = W * H;
    float previous_error = -1.0f;
    for (int i = 0; i < max_iterations; ++i)
    {
        report_progress ((double) i / (double) (max_iterations + 15));
        if (cancelled())
        {
            log ("Re-synthesizer has been aborted.");
            return false;
        }
        // These are multiplicative updates for the squared error. W uses the P from the previous
        // step, and H then uses the new W. Both keep the factors non-negative when V is.
        W.array() *= (V * H.transpose()).array() / ((P * H.transpose()).array() + epsilon);
        H.array() *= (W.transpose() * V).array() / (((W.transpose() * W) * H).array() + epsilon);
        P.noalias() = W * H;
        // The error is the Frobenius norm of the residual. The change is its relative step from
        // the last error, so the first one, measured against -1, is large.
        const float error = V.size() == 0 ? 0.0f : (V - P).norm();
        const float change = error > 0.0f ? std::abs (error - previous_error) / error : 0.0f;
        previous_error = error;
        if (i % 50 == 0)
            log (to_padded_string (i, 3) + ": \t" + juce::String (error) + "\t   " + juce::String (change));
        // The loop can stop early only from iteration 11 on; reaching the limit also counts as
        // success.
        if (i >= 11 && change < tolerance)
            return true;
    }
    return true;
}

void Decomposer::normalise_factors (Matrix& W, Matrix& H) const
{
    for (Eigen::Index k = 0; k < W.cols(); ++k)
    {
        // Each W column is scaled to sum to 1 and its H row takes the factor, so W H stays the
        // same; near-zero columns are left alone.
        const float s = W.col (k).sum();
        if (s > epsilon)
        {
            W.col (k) /= s;
            H.row (k) *= s;
        }
    }
    const float m = H.size() > 0 ? H.maxCoeff() : 0.0f;
    if (m > 0.0f)
    {
        // H is then scaled so its largest value is 1, and W takes the factor, again leaving W H
        // the same.
        H /= m;
        W *= m;
    }
}

void Decomposer::sort_components (Matrix& W, Matrix& H) const
{
    // A component with no positive value keeps -1, so it sorts first.
    std::vector<int> strongest_bin ((size_t) W.cols(), -1);
    for (Eigen::Index k = 0; k < W.cols(); ++k)
    {
        float best = 0.0f;
        for (Eigen::Index b = 0; b < W.rows(); ++b)
            if (W (b, k) > best)
            {
                best = W (b, k);
                strongest_bin[(size_t) k] = (int) b;
            }
    }
    std::vector<int> order ((size_t) W.cols());
    std::iota (order.begin(), order.end(), 0);
    // The sort is stable, so components with equal strongest bins keep their order; the rest run
    // from the lowest strongest bin to the highest.
    std::stable_sort (order.begin(), order.end(),
                      [&] (int a, int b) { return strongest_bin[(size_t) a] < strongest_bin[(size_t) b]; });
    // Copies are needed because columns and rows are reordered in place.
    const Matrix w = W, h = H;
    for (size_t k = 0; k < order.size(); ++k)
    {
        W.col ((Eigen::Index) k) = w.col (order[k]);
        H.row ((Eigen::Index) k) = h.row (order[k]);
    }
}

void Decomposer::clean_components (Matrix& W) const
{
    const auto bins = W.rows();
    int cleared = 0;
    for (Eigen::Index k = 0; k < W.cols(); ++k)
    {
        // In each component, values below nullify_factor times that component's maximum become 0.
        const float d = std::max (0.0f, bins > 0 ? W.col (k).maxCoeff() : 0.0f);
        for (Eigen::Index b = 0; b < bins; ++b)
            if (W (b, k) < d * nullify_factor)
            {
                W (b, k) = 0.0f;
                ++cleared;
            }
    }
    log_static ("Nullified", cleared, "freq slots (thresh=", nullify_factor, ")");

    // Peak picking: every bin below one of its two neighbours on either side goes, judged on
    // the values before any is cleared.
    for (Eigen::Index k = 0; k < W.cols(); ++k)
    {
        const Eigen::VectorXf c = W.col (k);
        for (Eigen::Index b = 1; b + 1 < bins; ++b)
        {
            const float v = c (b);
            // Near the edges the indices clamp, so a bin can be compared with the same neighbour
            // twice. The first and last bins are never cleared here.
            if (v < c (b - 1) || v < c (std::max<Eigen::Index> (b - 2, 0)) || v < c (std::min (b + 1, bins - 1))
                || v < c (std::min (b + 2, bins - 1)))
                W (b, k) = 0.0f;
        }
    }

    // De-raspyfier: of each pair of neighbouring bins, the one holding the strongest value of
    // all components takes over the other's values, so a partial split over two bins is one.
    int moved = 0;
    // The pairs overlap, so a value moved up into bin i + 1 can move again in the next pair.
    for (Eigen::Index i = 0; i + 1 < bins; ++i)
    {
        float best = 0.0f;
        Eigen::Index h = -1;
        for (Eigen::Index k = 0; k < W.cols(); ++k)
            for (Eigen::Index b : { i, i + 1 })
                if (W (b, k) > best)
                {
                    best = W (b, k);
                    h = b;
                }
        if (! (best > 0.0f))
            continue;
        const Eigen::Index l = h == i ? i + 1 : i;
        for (Eigen::Index k = 0; k < W.cols(); ++k)
            if (W (l, k) != 0.0f)
            {
                W (h, k) += W (l, k);
                W (l, k) = 0.0f;
                ++moved;
            }
    }
    log_static ("De-raspyfier adjusted", moved, "many atoms");
}

void Decomposer::clear_small_values (Matrix& V) const
{
    // Unlike clean_components, this threshold is the overall maximum of V across all frames.
    const float m = V.size() > 0 ? V.maxCoeff() : 0.0f;
    int cleared = 0;
    for (Eigen::Index i = 0; i < V.size(); ++i)
        if (V (i) < m * nullify_factor)
        {
            V (i) = 0.0f;
            ++cleared;
        }
    log_static ("Nullified", cleared, "freq slots (thresh=", nullify_factor, ") in X");
}
}
