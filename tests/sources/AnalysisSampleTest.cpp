/*
 * Tests AnalysisSample's pitch folding, pitch estimates, frame starts, tail fade, cycle-grid
 * resampling and channel loading, and also the free resample_array on lengths, timing and sine
 * fidelity. The three helpers generate test sines, fit a sine by least squares, and pull matching
 * lines out of the plugin log. The log file is shared state: it holds lines from earlier tests, so
 * logging tests compare line counts taken before and after the call.
 */
#include "sources/AnalysisSample.h"

#include "core/PluginLog.h"
#include "sources/PsolaIndex.h"
#include "support/AnalysisTestSounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
    // Rereads the whole log file on each call and keeps each matching line from the text onwards,
    // so any prefix before it drops out and tests can compare the tail exactly.
    juce::StringArray static_log_lines_containing (const juce::String& text)
    {
        juce::StringArray all, result;
        all.addLines (plugin_log().get_log_file().loadFileAsString());
        for (const auto& line : all)
            if (line.contains (text))
                result.add (line.fromFirstOccurrenceOf (text, true, false));
        return result;
    }

    // Sample i is amplitude·sin(2π·hz·i/rate); for example, 1000 Hz at 48000 Hz gives 48 samples
    // per cycle.
    std::vector<double> sine (double hz, double rate, int n, double amplitude)
    {
        std::vector<double> y ((size_t) n);
        for (int i = 0; i < n; ++i)
            y[(size_t) i] = amplitude * std::sin (2.0 * M_PI * hz * i / rate);
        return y;
    }

    // Least-squares fit of a sine of `hz` to y[from, to): its amplitude and the RMS of the rest.
    std::pair<double, double> fit_sine (const std::vector<double>& y, double hz, double rate, int from, int to)
    {
        // Sums the normal equations of y ≈ a·sin + b·cos over [from, to).
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        for (int i = from; i < to; ++i)
        {
            const double s = std::sin (2.0 * M_PI * hz * i / rate), c = std::cos (2.0 * M_PI * hz * i / rate);
            ss += s * s; sc += s * c; cc += c * c; ys += y[(size_t) i] * s; yc += y[(size_t) i] * c;
        }
        // Determinant of the 2×2 sin/cos Gram matrix; an empty range makes it zero and both
        // coefficients NaN.
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
        double residual = 0.0;
        for (int i = from; i < to; ++i)
        {
            const double e = y[(size_t) i] - a * std::sin (2.0 * M_PI * hz * i / rate) - b * std::cos (2.0 * M_PI * hz * i / rate);
            residual += e * e;
        }
        // a·sin + b·cos peaks at hypot(a, b); the second value is the per-sample RMS of what the
        // fit leaves over.
        return { std::hypot (a, b), std::sqrt (residual / (to - from)) };
    }
}

TEST (FoldPitch, FoldsIntoOneOctaveAndLeavesNonFiniteValuesAlone)
{
    struct Case { double in, out; };
    // The cases pin the octave's ends: 182 and 364 both come back unchanged, 1000 halves twice to
    // 250, and 21.53 doubles four times to 344.48; zero and negatives pass through.
    const Case cases[] = { { 100.0, 200.0 }, { 1000.0, 250.0 }, { 182.0, 182.0 }, { 364.0, 364.0 },
                           { 21.53, 344.48 }, { 0.0, 0.0 }, { -5.0, -5.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (fold_pitch (c.in), c.out) << c.in;
    EXPECT_TRUE (std::isinf (fold_pitch (INFINITY)));
    EXPECT_TRUE (std::isnan (fold_pitch (NAN)));
}

// Where the estimates reach 5 cents on generated tones: the signal estimator, whose bins lie
// about 5.4 Hz apart, from about 1 kHz up; the median cycle length of the grain analysis at low
// pitches, where a cycle spans hundreds of samples. (Below 1 kHz the estimator is tens of cents
// off, and on a vowel-like tone it lands on a formant; above a few hundred Hz the cycle
// segmentation settles on several periods at once.)
TEST (AnalysisSample, PitchEstimatesHoldToFiveCentsInTheirRanges)
{
    using Maker = std::vector<float> (*) (double, double, double);
    // Maker is a plain function pointer, which is why the sine lambda captures nothing.
    const std::pair<const char*, Maker> tones[] = {
        { "sine", [] (double hz, double rate, double seconds) {
              std::vector<float> y ((size_t) (rate * seconds));
              for (size_t i = 0; i < y.size(); ++i)
                  y[i] = (float) std::sin (2.0 * M_PI * hz * (double) i / rate);
              return y; } },
        { "saw", test::saw_wave },
        { "vowel", test::vowel_tone },
    };
    // Cents between two frequencies; 5 cents is a ratio of about 1.0029.
    const auto cents = [] (double a, double b) { return 1200.0 * std::log2 (a / b); };
    for (const auto& [what, make] : tones)
    {
        for (double hz : { 1234.0, 1760.0 })
        {
            AnalysisSample s;
            s.sample_rate = 44100.0;
            s.samples = make (hz, 44100.0, 2.0);
            EXPECT_NEAR (cents (s.estimate_pitch(), hz), 0.0, 5.0) << what << " " << hz;
        }
        for (double hz : { 55.0, 73.0, 110.0 })
        {
            const auto x = make (hz, 44100.0, 0.5);
            // The window sizes go down from 1024 to 64; median is in samples per cycle, so
            // 44100/median is Hz, and at 55 Hz a cycle is about 802 samples.
            const PsolaIndex index (find_cycle_marks (x, { 1024, 768, 512, 384, 256, 192, 128, 96, 64 }), (int) x.size());
            EXPECT_NEAR (cents (44100.0 / index.median, hz), 0.0, 5.0) << what << " " << hz;
        }
    }
}

TEST (AnalysisSample, FrameStartsSpanTheAudiblePart)
{
    AnalysisSample s;
    s.sample_rate = 44100.0;
    // A constant 0.5 over all 300001 samples, so the whole signal counts as audible.
    s.samples.assign (300001, 0.5f);
    const auto starts = s.make_frame_starts (2048, 512, 1.0f, 2);
    ASSERT_GE (starts.size(), 3u);
    EXPECT_EQ (starts[0], 0);
    EXPECT_EQ (starts[1], 2);
    // 297952 is 300000 − 2048, and integer division by 511 makes the third start 583; the test
    // also fixes 513 starts, each at least 2 after the one before.
    EXPECT_EQ (starts[2], 297952 / 511);
    EXPECT_EQ (starts.back(), 300000 - 2048);
    EXPECT_EQ (starts.size(), 513u);
    for (size_t i = 1; i < starts.size(); ++i)
        ASSERT_GE (starts[i] - starts[i - 1], 2) << i;

    // Shorter than a frame: the start alone; silence: the whole signal.
    s.samples.assign (1000, 0.0f);
    // Only samples 100 to 900 are audible, a stretch shorter than 2048, so the result is the
    // single start 100.
    s.samples[100] = s.samples[900] = 1.0f;
    EXPECT_EQ (s.make_frame_starts (2048, 512, 1.0f, 2), std::vector<int> { 100 });
    s.samples.assign (4096, 0.0f);
    // An all-silent 4096 samples keeps the whole signal, so the last start is 4096 − 2048 = 2048.
    EXPECT_EQ (s.make_frame_starts (2048, 512, 1.0f, 2).back(), 2048);
}

TEST (AnalysisSample, TailFadeScalesTheLastAudibleSamples)
{
    AnalysisSample s;
    s.samples.assign (300, 1.0f);
    // The audible part ends at 249, so the 128-sample fade runs from k = 0 at 121 to k = 128 at
    // 249, and sample 120 is untouched.
    std::fill (s.samples.begin() + 250, s.samples.end(), 0.0f);
    s.fade_out_tail (128, 0.0001f);
    EXPECT_EQ (s.samples[120], 1.0f);
    EXPECT_EQ (s.samples[121], 1.0f);   // k = 0: cos 0
    // Sample 185 is k = 64, half way down the cosine.
    EXPECT_NEAR (s.samples[185], std::cos (64.0f / 128.0f * 3.1415193f * 0.5f), 1e-6f);
    EXPECT_NEAR (s.samples[249], 0.00004f, 0.00001f);

    // Reading 2048 samples from a 300-sample signal still yields 2048 values; the test expects
    // zero at 2016 and the last value equal to the first.
    const auto frame = s.read_frame (0, 2048);
    EXPECT_EQ (frame.size(), 2048u);
    EXPECT_EQ (frame[2016], 0.0f);
    EXPECT_EQ (frame[2047], frame[0]);
}

TEST (AnalysisSample, CycleGridGivesAPowerOfTwoSamplesPerPeriod)
{
    plugin_log();   // static lines need a log to go to
    AnalysisSample s;
    s.sample_rate = 44100.0;
    s.samples = test::saw_wave (1000.0, 44100.0, 1.0);
    const double p = s.estimate_pitch();
    s.resample_to_cycle_grid();
    // The grid rate is 64 × pitch, so each period spans 64 samples; a 1000 Hz saw gives about
    // 64000 Hz.
    EXPECT_DOUBLE_EQ (s.sample_rate, 64.0 * p);
    // The new length is ceil(old length × new rate / old rate), about 64000 here.
    const int size = (int) std::ceil (44100.0 * s.sample_rate / 44100.0);
    EXPECT_EQ ((int) s.samples.size(), size);
    // The logged line prints the rates and the pitch with 10 decimals, matching juce::String
    // (value, 10).
    EXPECT_EQ (static_log_lines_containing ("Resampling to adjust to framesize:").strings.getLast(),
               "Resampling to adjust to framesize: freq_mul=64 pitch=" + juce::String (p, 10) + " old_sr=44100.0000000000 new_sr="
                   + juce::String (s.sample_rate, 10) + " old_size=44100 new_size=" + juce::String (size));

    // A sample with nothing loaded keeps rate −1 and no samples after the call.
    AnalysisSample unreadable;
    unreadable.resample_to_cycle_grid();
    EXPECT_EQ (unreadable.sample_rate, -1.0);
    EXPECT_TRUE (unreadable.samples.empty());
}

// Oscillator 1 reads the left channel, oscillator 2 the right one, or the only one of a mono
// file; the signal is peak-normalised unless it is silent.
TEST (AnalysisSample, LoadsTheOscillatorsChannelNormalised)
{
    // A fresh child of the temp directory, so files from other runs cannot collide with these.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("analysis", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto stereo = folder.getChildFile ("stereo.wav");
    const auto mono = folder.getChildFile ("mono.wav");
    const auto silent = folder.getChildFile ("silent.wav");
    const std::vector<float> left (100, 0.25f), right (100, -0.5f), zeros (100, 0.0f);
    ASSERT_TRUE (test::write_wav (stereo, { left, right }, 44100.0));
    ASSERT_TRUE (test::write_wav (mono, { left }, 22050.0));
    ASSERT_TRUE (test::write_wav (silent, { zeros }, 44100.0));

    struct Case { juce::File file; int channel; float first; double rate; };
    // Left 0.25 is peak-normalised to 1 and right −0.5 to −1; the mono file read as channel 2
    // falls back to its only channel; the silent file stays 0 and still counts as valid.
    const Case cases[] = {
        { stereo, 1, 1.0f, 44100.0 }, { stereo, 2, -1.0f, 44100.0 }, { mono, 2, 1.0f, 22050.0 }, { silent, 1, 0.0f, 44100.0 },
    };
    for (const auto& c : cases)
    {
        AnalysisSample s;
        s.load (c.file.getFullPathName(), c.channel);
        EXPECT_EQ (s.name, c.file.getFileName());
        EXPECT_EQ (s.sample_rate, c.rate);
        ASSERT_EQ (s.samples.size(), 100u);
        EXPECT_NEAR (s.samples[50], c.first, 1e-6f) << c.file.getFileName() << " " << c.channel;
        EXPECT_TRUE (s.is_valid());
    }
    AnalysisSample text;
    // A .wav name over text that does not decode leaves the sample invalid with rate −1.
    folder.getChildFile ("text.wav").replaceWithText ("no audio");
    text.load (folder.getChildFile ("text.wav").getFullPathName(), 1);
    EXPECT_FALSE (text.is_valid());
    EXPECT_EQ (text.sample_rate, -1.0);
    folder.deleteRecursively();
}

TEST (ResampleArray, GivesTheRoundedLengthAndCopiesAtEqualRates)
{
    const auto x = sine (100.0, 48000.0, 48000, 0.5);
    struct Case { int count; double from, to; size_t expected; };
    // For example 1000 × 48000/44100 = 1088.4 rounds to 1088; a target rate of 0 or an empty input
    // gives no samples.
    const Case cases[] = {
        { 48000, 48000.0, 44100.0, 44100 },
        { 1000, 44100.0, 48000.0, 1088 },   // 1088.4
        { 1001, 44100.0, 48000.0, 1090 },   // 1089.5 rounds up
        { 7, 44100.0, 88200.0, 14 },
        { 3, 48000.0, 0.0, 0 },
        { 0, 44100.0, 48000.0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (resample_array (x.data(), c.count, c.from, c.to).size(), c.expected) << c.count << " " << c.to;
    // Equal rates copy the input exactly, with no filtering.
    EXPECT_EQ (resample_array (x.data(), 100, 44100.0, 44100.0), std::vector<double> (x.begin(), x.begin() + 100));
}

// No time shift: an impulse lands where its time says, at either ratio.
TEST (ResampleArray, KeepsAnImpulseInPlace)
{
    struct Case { double from, to; int at, expected; };
    // Each impulse sits at the same time on both sides: 1000 at 44.1 kHz is 2000 at 88.2 kHz, and
    // 4410 samples are 0.1 s, or 4800 at 48 kHz.
    const Case cases[] = { { 44100.0, 88200.0, 1000, 2000 }, { 44100.0, 48000.0, 4410, 4800 }, { 48000.0, 44100.0, 4800, 4410 } };
    for (const auto& c : cases)
    {
        std::vector<double> x (10000, 0.0);
        x[(size_t) c.at] = 1.0;
        const auto y = resample_array (x.data(), (int) x.size(), c.from, c.to);
        const auto peak = std::max_element (y.begin(), y.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - y.begin(), c.expected) << c.to;
    }
}

// 1 kHz from 44.1 to 48 kHz: the same frequency and level, everything else below -100 dB.
TEST (ResampleArray, KeepsASineCleanAcrossRates)
{
    const auto x = sine (1000.0, 44100.0, 44100, 0.5);
    const auto y = resample_array (x.data(), (int) x.size(), 44100.0, 48000.0);
    ASSERT_EQ (y.size(), 48000u);
    // The fit leaves out 4800 samples at each end of the output.
    const auto [amplitude, rest] = fit_sine (y, 1000.0, 48000.0, 4800, 43200);
    EXPECT_NEAR (20.0 * std::log10 (amplitude / 0.5), 0.0, 0.01);
    // The residual is measured against the sine's RMS, amplitude/√2.
    EXPECT_LT (20.0 * std::log10 (rest / (amplitude / std::sqrt (2.0))), -100.0);
}

TEST (AnalysisSample, ResamplingToARateLogsOnlyWhenItConverts)
{
    AnalysisSample s;
    s.sample_rate = 48000.0;
    const auto x = sine (1000.0, 48000.0, 48000, 0.5);
    s.samples.assign (x.begin(), x.end());
    // Counted first because the log file already holds lines from earlier tests and runs.
    const auto before = static_log_lines_containing ("Resampling to target sampling rate:").size();
    s.resample_to (44100.0);
    EXPECT_EQ (s.samples.size(), 44100u);
    EXPECT_EQ (s.sample_rate, 44100.0);
    EXPECT_EQ (s.duration(), 1.0);
    const auto lines = static_log_lines_containing ("Resampling to target sampling rate:");
    ASSERT_EQ (lines.size(), before + 1);
    EXPECT_TRUE (lines[lines.size() - 1].startsWith (
        "Resampling to target sampling rate: target_sr=44100.0000000000 _org_sr=48000.0000000000")) << lines[lines.size() - 1];

    // A second call at the rate already set, and a call on an unreadable sample, add no line, so
    // the count stays at before + 1.
    s.resample_to (44100.0);
    AnalysisSample unreadable;
    unreadable.resample_to (44100.0);
    EXPECT_EQ (unreadable.sample_rate, -1.0);
    EXPECT_EQ (static_log_lines_containing ("Resampling to target sampling rate:").size(), before + 1);
}
}
