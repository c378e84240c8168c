/*
 * Tests the Decomposer, which reads an audio file and returns an NMFSet. Mode 1 factorises the
 * sound into four components; mode 2 runs a grain analysis into four layers with cycle marks. The
 * factorising steps (factorise, normalise_factors, sort_components, clean_components,
 * refine_pitch) are driven directly on small matrices. Whole decompositions are then played back
 * and checked for pitch, and round-tripped through the stored var form. Each fixture gets its own
 * log id, and checks read the lines logged under it from the shared log file; progress and
 * cancellation go through the on_progress and is_cancelled callbacks.
 */
#include "sources/Decomposer.h"

#include "sources/ChannelPair.h"

#include "core/PluginLog.h"
#include "sources/Grain4PsolaPlayer.h"
#include "sources/Wt4Player.h"
#include "support/AnalysisTestSounds.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace vexa
{
namespace
{
    using Matrix = Decomposer::Matrix;

    // The instance lines the log holds for one id, without their prefix.
    juce::StringArray log_lines (int id)
    {
        // The whole log file is read on every call; lines of other fixtures are skipped through
        // the "(id) " marker.
        juce::StringArray all, result;
        all.addLines (plugin_log().get_log_file().loadFileAsString());
        const juce::String marker = "(" + juce::String (id) + ") ";
        for (const auto& line : all)
            if (line.contains (marker))
                result.add (line.fromFirstOccurrenceOf (marker, false, false));
        return result;
    }

    int next_log_id()
    {
        // The static counter gives each fixture in the process a fresh id, so its lines never mix
        // with those of earlier tests.
        static int id = 70000;
        return ++id;
    }

    Matrix random_v (int bins, int frames)
    {
        // The fixed seed 7 makes repeated calls build the same matrix, with values in [0, 1),
        // non-negative as the factorisation needs.
        juce::Random random (7);
        Matrix v (bins, frames);
        for (Eigen::Index i = 0; i < v.size(); ++i)
            v (i) = random.nextFloat();
        return v;
    }

    // The frequency of the strongest partial between 50 Hz and 5 kHz: a zero-padded FFT finds it
    // to within a bin, a scan in 0.01 Hz steps of the Hann-windowed spectrum places it.
    double strongest_partial_hz (const std::vector<float>& y, double rate)
    {
        // A 2^17 = 131072-point transform: at 48000 Hz one bin spans about 0.366 Hz.
        constexpr int order = 17;
        constexpr int size = 1 << order;
        const int n = std::min ((int) y.size(), size);
        std::vector<float> window ((size_t) n);
        for (int i = 0; i < n; ++i)
            window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) n);
        // The buffer has twice the transform size because JUCE's frequency-only transform works in
        // place on a 2 × size buffer.
        std::vector<float> buffer (2 * size, 0.0f);
        for (int i = 0; i < n; ++i)
            buffer[(size_t) i] = y[(size_t) i] * window[(size_t) i];
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (buffer.data(), true);
        int best = 0;
        // At 48000 Hz the search covers bins 136 to 13652.
        for (int b = (int) (50.0 * size / rate); b < (int) (5000.0 * size / rate); ++b)
            if (buffer[(size_t) b] > buffer[(size_t) best])
                best = b;
        const double coarse = best * rate / size;
        double best_hz = coarse, best_level = -1.0;
        // Direct DFT sums at each 0.01 Hz step within one bin either side of the coarse peak; at
        // 48 kHz that is about 73 sums of n terms.
        for (double hz = coarse - rate / size; hz <= coarse + rate / size; hz += 0.01)
        {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += (double) (y[(size_t) i] * window[(size_t) i]) * std::polar (1.0, -2.0 * M_PI * hz * i / rate);
            if (std::abs (sum) > best_level)
            {
                best_level = std::abs (sum);
                best_hz = hz;
            }
        }
        return best_hz;
    }

    std::vector<float> play_at_own_pitch (const std::shared_ptr<NMFSet>& set, double rate, int samples)
    {
        // The sample is started and rendered at the set's stored pitch, so the output should sound
        // at the source's own frequency.
        auto sample = std::make_shared<Wt4Sample> (set);
        Wt4Player player (2);
        player.prepare (rate);
        const auto f = (float) set->pitch;
        player.start (sample, 0.0f, f);
        std::vector<float> out ((size_t) samples);
        // The output is rendered in blocks of 32 samples, the last one shorter, with the
        // parameters set again before each block.
        for (int start = 0; start < samples; start += 32)
        {
            player.set_params (0.0f, 0.0f, 0.125f, 0.0f);
            player.render (out.data() + start, std::min (32, samples - start), f);
        }
        return out;
    }

    // Example: 440 Hz against 220 Hz gives 1200 cents.
    double cents (double a, double b) { return 1200.0 * std::log2 (a / b); }
}

// Keeps the process's user folders, where the log file lives, and writes its sounds elsewhere.
class DecomposerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    int id = next_log_id();
    // The decomposer gets the fixture's id, and the checks read its log lines back under that id.
    Decomposer decomposer { &id };
    // getNonexistentChildFile picks an unused name, so leftovers from earlier runs cannot clash.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("decomposer", "");

    juce::File temp (const juce::String& name) const { return folder.getChildFile (name); }
};

TEST_F (DecomposerTest, RequestsThatCannotRunAreLoggedAndGiveInvalidSets)
{
    const auto text_file = temp ("notes.wav");
    // A text file named .wav passes the file check and fails only when read as audio.
    text_file.replaceWithText ("not audio");
    const auto folder = temp ("folder");
    folder.createDirectory();
    const auto path = text_file.getFullPathName();

    struct Case { juce::String path; int mode; juce::String line; };
    // The unreadable-audio message names the analysis the mode selects; modes 0 and 3 are rejected
    // for a readable file.
    const Case cases[] = {
        { "", 1, "Resynthesizer:  is not a file." },
        { folder.getFullPathName(), 1, "Resynthesizer: " + folder.getFullPathName() + " is not a file." },
        { temp ("missing.wav").getFullPathName(), 2, "Resynthesizer: " + temp ("missing.wav").getFullPathName() + " is not a file." },
        { path, 0, "Resynthesizer: invalid mode 0" },
        { path, 3, "Resynthesizer: invalid mode 3" },
        { path, 1, "Re-synthesizer: " + path + " cant be read as audio file." },
        { path, 2, "Grain4Nmf: " + path + " cant be read as audio file." },
    };
    for (const auto& c : cases)
    {
        const auto set = decomposer.decompose (c.path, c.mode, 1);
        // Failures still return a set, never nullptr, but an invalid one, and the reason is the
        // last line logged.
        ASSERT_NE (set, nullptr) << c.line;
        EXPECT_FALSE (set->is_valid()) << c.line;
        EXPECT_EQ (log_lines (id).strings.getLast(), c.line);
    }
}

TEST_F (DecomposerTest, FactorisationStartsFixedLogsAndStopsWhenSettled)
{
    // Exactly of rank 4 and non-negative: the factors can reproduce it.
    const Matrix v = random_v (64, 4) * random_v (4, 40);
    Matrix w1 (64, 4), h1 (4, 40), w2 (64, 4), h2 (4, 40);
    ASSERT_TRUE (decomposer.factorise (w1, h1, v));
    ASSERT_TRUE (decomposer.factorise (w2, h2, v));
    // Two runs on the same matrix give bit-identical factors, so the starting factors are fixed
    // rather than drawn anew.
    EXPECT_TRUE (w1 == w2);
    EXPECT_TRUE (h1 == h2);
    // The product must come within 5% of the norm of V.
    EXPECT_LT ((v - w1 * h1).norm(), v.norm() * 0.05f);
    EXPECT_TRUE ((w1.array() >= 0.0f).all() && (h1.array() >= 0.0f).all());

    const auto lines = log_lines (id);
    // b and c match the 64 rows and 4 columns; f stays 512 here and in the 10-frame case below.
    EXPECT_EQ (lines[0], "Re-synthesize:  f=512  b=64  c=4");
    // Each iteration line starts with a zero-padded iteration number and a tab.
    EXPECT_TRUE (lines[1].startsWith ("000: \t")) << lines[1];

    // All zeros: the error is 0 at once, so the loop ends after iteration 11.
    std::vector<double> progress;
    decomposer.on_progress = [&] (double p) { progress.push_back (p); };
    Matrix w (1024, 4), h (4, 30);
    EXPECT_TRUE (decomposer.factorise (w, h, Matrix::Zero (1024, 30)));
    // Iterations 0 to 11 each report their number over 2015, so the last report is 11/2015.
    ASSERT_EQ (progress.size(), 12u);
    EXPECT_DOUBLE_EQ (progress.back(), 11.0 / 2015.0);
}

TEST_F (DecomposerTest, CancellingBeforeTheFirstIterationLogsAndFails)
{
    std::vector<double> progress;
    decomposer.on_progress = [&] (double p) { progress.push_back (p); };
    // The cancel check fires before any work: only progress 0 is reported, and no iteration line
    // is logged.
    decomposer.is_cancelled = [] { return true; };
    Matrix w (32, 4), h (4, 10);
    EXPECT_FALSE (decomposer.factorise (w, h, random_v (32, 10)));
    EXPECT_EQ (progress, std::vector<double> { 0.0 });
    const auto lines = log_lines (id);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "Re-synthesize:  f=512  b=32  c=4");
    EXPECT_EQ (lines[1], "Re-synthesizer has been aborted.");
}

TEST_F (DecomposerTest, NormalisingKeepsTheProductAndSortingOrdersByStrongestBin)
{
    Matrix w (6, 4), h (4, 3);
    w << 0, 0, 0, 5,
         0, 1, 0, 0,
         2, 1, 0, 0,
         0, 0, 0, 0,
         1, 2, 0, 0,
         0, 0, 0, 0;
    h << 1, 2, 3,
         4, 5, 6,
         9, 9, 9,
         1, 1, 1;
    const Matrix product = w * h;
    decomposer.normalise_factors (w, h);
    EXPECT_TRUE ((w * h).isApprox (product, 1e-5f));
    EXPECT_FLOAT_EQ (h.maxCoeff(), 1.0f);
    // Column 2 sums to 0: unscaled by the first step; the largest activation (4 x 6) by the second.
    EXPECT_FLOAT_EQ (h (2, 0), 9.0f / 24.0f);
    // After the first step, column 0 summed to 3/3 = 1; the second step divides h by 24 and
    // multiplies w by 24, keeping the product.
    EXPECT_FLOAT_EQ (w.col (0).sum(), 24.0f);

    // Strongest bins: 2, 4, none (-1), 0.
    const Matrix w_before = w, h_before = h;
    decomposer.sort_components (w, h);
    // Ascending by strongest bin: component 2 (none, −1), 3 (bin 0), 0 (bin 2), 1 (bin 4).
    const int order[] = { 2, 3, 0, 1 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE (w.col (k) == w_before.col (order[k])) << k;
        EXPECT_TRUE (h.row (k) == h_before.row (order[k])) << k;
    }

    // Equal strongest bins keep their order.
    Matrix w2 = Matrix::Zero (4, 4), h2 (4, 1);
    w2 (2, 0) = 1.0f; w2 (2, 1) = 3.0f; w2 (1, 2) = 1.0f; w2 (2, 3) = 2.0f;
    h2 << 0, 1, 2, 3;
    decomposer.sort_components (w2, h2);
    // Component 2 (bin 1) comes first; components 0, 1 and 3 share bin 2 and stay in their
    // original order, so the sort is stable.
    EXPECT_EQ (h2 (0, 0), 2.0f);
    EXPECT_EQ (h2 (1, 0), 0.0f);
    EXPECT_EQ (h2 (2, 0), 1.0f);
    EXPECT_EQ (h2 (3, 0), 3.0f);
}

TEST_F (DecomposerTest, CleaningKeepsPeaksAndMergesNeighbouringBins)
{
    struct Case { const char* what; std::vector<float> column; std::vector<float> expected; };
    const Case cases[] = {
        { "a plateau of two survives and merges", { 0, 1, 1, 0, 0, 0, 0, 0 }, { 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "a bin below its neighbour goes", { 0, 0, 0, 0, 0, 0.2f, 0.3f, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0.3f, 0, 0, 0 } },
        { "a flank below its peak goes", { 0, 0.5f, 1, 0.5f, 0, 0, 0.7f, 0, 0 }, { 0, 0, 1, 0, 0, 0, 0.7f, 0, 0 } },
        { "bins 0 and last are never picked away", { 1, 0, 0, 0, 0, 0.1f, 0.3f }, { 1, 0, 0, 0, 0, 0, 0.3f } },
    };
    for (const auto& c : cases)
    {
        // Only component 1 gets the column; the other three start at zero and must stay zero.
        Matrix w = Matrix::Zero ((Eigen::Index) c.column.size(), 4);
        for (size_t b = 0; b < c.column.size(); ++b)
            w ((Eigen::Index) b, 1) = c.column[b];
        decomposer.clean_components (w);
        for (size_t b = 0; b < c.expected.size(); ++b)
            EXPECT_FLOAT_EQ (w ((Eigen::Index) b, 1), c.expected[b]) << c.what << " bin " << b;
        EXPECT_EQ (w.col (0).sum() + w.col (2).sum() + w.col (3).sum(), 0.0f) << c.what;
    }

    // Across components: the strongest value of a pair of bins decides the bin for all of them.
    Matrix w = Matrix::Zero (8, 4);
    w (3, 0) = 0.4f;
    w (4, 2) = 0.9f;
    decomposer.clean_components (w);
    // Bins 3 and 4 are neighbours, and bin 4 holds the larger value, 0.9, so component 0's 0.4
    // moves from bin 3 into bin 4.
    EXPECT_FLOAT_EQ (w (4, 0), 0.4f);
    EXPECT_FLOAT_EQ (w (3, 0), 0.0f);
    EXPECT_FLOAT_EQ (w (4, 2), 0.9f);
}

TEST_F (DecomposerTest, RefinedPitchComesFromTheStrongestBinFolded)
{
    NMFSet set;
    set.sample_rate = 56320.0;
    set.pitch = 300.0;
    Matrix w = Matrix::Zero (1024, 4);
    w (24, 2) = 1.0f;
    w (0, 1) = 5.0f;   // bin 0 is not a pitch
    w (40, 3) = 1.0f;  // equal value, later component: loses
    decomposer.refine_pitch (set, w);
    // Bin 24 at 27.5 Hz per bin is 660 Hz; folding by octaves gives the expected 330 Hz.
    EXPECT_DOUBLE_EQ (set.pitch, 330.0);
    EXPECT_EQ (log_lines (id).strings.getLast(), "freq estimation: f0=300    adjusted_f0=330");

    w.setZero();
    w (0, 0) = 1.0f;
    // With only bin 0 set there is no usable bin, and the pitch keeps its previous 330 Hz.
    decomposer.refine_pitch (set, w);
    EXPECT_DOUBLE_EQ (set.pitch, 330.0);
}

// A saw and a bell, re-synthesised: the set is valid, its strongest partial played at the set's
// own pitch lands on the source's strongest partial, and its stored form reads back unchanged.
TEST_F (DecomposerTest, ResynthesisedSoundsPlayAtTheSourcePitchAndStoreUnchanged)
{
    // A tenth of the iterations keeps the test quick under the sanitizers; the strongest bins,
    // which give the pitch, have long settled by then.
    decomposer.max_iterations = 200;
    constexpr double source_rate = 44100.0;
    struct Case { const char* what; std::vector<float> sound; double strongest_hz; };
    const Case cases[] = {
        { "saw", test::saw_wave (1046.5, source_rate, 2.0), 1046.5 },
        { "bell", test::bell_sound (1000.0, source_rate, 2.0), 1000.0 },
    };
    for (const auto& c : cases)
    {
        const auto file = temp (juce::String (c.what) + ".wav");
        ASSERT_TRUE (test::write_wav (file, { c.sound }, source_rate));
        const auto set = decomposer.decompose (file.getFullPathName(), 1, 1);
        ASSERT_TRUE (set->is_valid()) << c.what;
        EXPECT_EQ (set->name, juce::String (c.what) + ".wav");
        EXPECT_NEAR (set->duration, 2.0, 0.01) << c.what;
        // The stored pitch is folded, so it is compared with the folded source frequency.
        EXPECT_NEAR (cents (set->pitch, fold_pitch (c.strongest_hz)), 0.0, 5.0) << c.what;
        for (const auto& env : set->envs)
            EXPECT_EQ (env->values.size(), 512u);
        for (const auto& spec : set->specs)
            EXPECT_EQ (spec->size, 1024);

        constexpr double play_rate = 48000.0;
        const auto played = play_at_own_pitch (set, play_rate, 48000);
        // Playback at the folded stored pitch must bring back the source's unfolded strongest
        // partial, at 1046.5 Hz or 1000 Hz.
        EXPECT_NEAR (cents (strongest_partial_hz (played, play_rate), c.strongest_hz), 0.0, 5.0) << c.what;

        juce::MemoryOutputStream out;
        // The set goes through JUCE's binary var stream, not only through JSON text.
        set->to_var().writeToStream (out);
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        const auto reloaded = NMFSet::from_var (juce::var::readFromStream (in));
        ASSERT_NE (reloaded, nullptr);
        EXPECT_TRUE (reloaded->is_valid());
        EXPECT_EQ (juce::JSON::toString (reloaded->to_var()), juce::JSON::toString (set->to_var())) << c.what;
        // Pitch and rate are also compared exactly as numbers.
        EXPECT_EQ (reloaded->pitch, set->pitch);
        EXPECT_EQ (reloaded->sample_rate, set->sample_rate);
    }
}

TEST (GrainPitchSnap, FoldsThenSnapsToTheNearestSemitoneLeaningUp)
{
    struct Case { double estimate, expected; };
    const Case cases[] = {
        { 261.0, 261.63 },    // n 60
        { 440.0, 220.0 },     // folded first, n 57
        { 226.38, 233.08 },   // 0.495 semitone above 220 Hz rounds up through the offset
        { 90.0, 369.99 },     // folded to 360 Hz, n 66
    };
    for (const auto& c : cases)
        EXPECT_NEAR (snap_to_semitone (c.estimate), c.expected, 0.01) << c.estimate;
}

TEST (ChannelPair, PadsToTheHopAndAroundBothEnds)
{
    struct Case { size_t first, second; int hop; size_t padded; };
    // 1000 samples pad up to 1024; 1024 stays as it is; 1025 pads up to 2048; an empty channel
    // stays empty.
    const Case cases[] = { { 1000, 0, 1024, 1024 }, { 1024, 1024, 1024, 1024 }, { 1025, 1025, 1024, 2048 }, { 0, 0, 1024, 0 } };
    for (const auto& c : cases)
    {
        ChannelPair p;
        p.first.assign (c.first, 1.0f);
        p.second.assign (c.second, 1.0f);
        const auto q = p.pad_to_multiple (c.hop).pad_both_ends (4);
        // pad_both_ends (4) adds four zeros at each end, eight in all, and only to channels that
        // are not empty.
        const size_t around = c.padded > 0 ? 8 : 0;
        EXPECT_EQ (q.first.size(), c.padded + around) << c.first;
        EXPECT_EQ (q.second.size(), c.second > 0 ? c.padded + around : 0u) << c.first;
        if (c.first > 0)
        {
            // Index 3 is the last leading zero, index 4 the first source sample, and index 4 +
            // first the first zero after the source.
            EXPECT_EQ (q.first[3], 0.0f);
            EXPECT_EQ (q.first[4], 1.0f);
            EXPECT_EQ (q.first[4 + c.first], 0.0f);
        }
    }
}

// The grain analysis splits the sound into four layers that add up to it again, marks its
// cycles inside the layers and keeps all of it through the stored form.
TEST_F (DecomposerTest, GrainAnalysisSplitsTheSoundAndStoresUnchanged)
{
    decomposer.max_iterations = 60;
    struct Case { const char* what; std::vector<float> sound; size_t length; double pitch; };
    // The blip lasts only 100 samples.
    auto blip = test::saw_wave (220.0, 44100.0, 100.0 / 44100.0);
    const Case cases[] = {
        { "saw", test::saw_wave (220.0, 44100.0, 1.0), 44100, 220.0 },
        { "short", blip, 8192, -1.0 },
    };
    for (const auto& c : cases)
    {
        const auto file = temp (juce::String (c.what) + ".wav");
        ASSERT_TRUE (test::write_wav (file, { c.sound }, 44100.0));
        const auto set = decomposer.decompose (file.getFullPathName(), 2, 1);
        ASSERT_NE (set->grain, nullptr) << c.what;
        const auto& g = *set->grain;
        ASSERT_EQ (g.layers.size(), 4u);
        for (const auto& layer : g.layers)
            EXPECT_EQ (layer.size(), c.length) << c.what;
        EXPECT_EQ (g.sample_rate, 44100.0);
        EXPECT_NEAR (g.duration, (double) c.length / 44100.0, 1e-9);
        EXPECT_EQ (set->pitch, g.pitch);
        for (size_t k = 0; k < g.cycle_marks.size(); ++k)
            EXPECT_TRUE (g.cycle_marks[k] < (int) c.length && (k == 0 || g.cycle_marks[k] > g.cycle_marks[k - 1])) << c.what;

        // The peak of each of 512 equal stretches of a layer.
        const auto& layer = g.layers[1];
        // For the one-second saw a stretch is 44100 / 512 = 86 samples, leaving the last 68
        // samples out; for the blip it is 16.
        const size_t stretch = layer.size() / 512;
        float peak = 0.0f;
        for (size_t i = 7 * stretch; i < 8 * stretch; ++i)
            peak = std::max (peak, std::abs (layer[i]));
        EXPECT_EQ (set->envs[1]->values.size(), 512u);
        // Envelope value 7 must equal, exactly, the largest absolute sample of stretch 7 of layer
        // 1.
        EXPECT_EQ (set->envs[1]->values[7], peak);

        if (c.pitch < 0.0)
            continue;
        ASSERT_TRUE (set->is_valid());
        EXPECT_EQ (set->get_mode(), 2);
        // A one-second saw must give at least three cycle marks.
        EXPECT_GE (g.cycle_marks.size(), 3u);
        EXPECT_NEAR (cents (set->pitch, c.pitch), 0.0, 10.0);
        for (const auto& spec : set->specs)
            EXPECT_EQ (spec->size, 1024);
        // The file is peak-normalised on reading; the soft masks share out every bin, so the
        // layers add up to that signal again.
        float source_peak = 0.0f;
        for (float v : c.sound)
            source_peak = std::max (source_peak, std::abs (v));
        double error = 0.0, level = 0.0;
        for (size_t i = 0; i < c.length; ++i)
        {
            const double x = c.sound[i] / source_peak;
            const double sum = g.layers[0][i] + g.layers[1][i] + g.layers[2][i] + g.layers[3][i];
            error += (sum - x) * (sum - x);
            level += x * x;
        }
        // The energy of the error must stay 40 dB below that of the normalised source.
        EXPECT_LT (10.0 * std::log10 (error / level), -40.0) << c.what;

        const auto stored = set->to_var();
        // The stored grain form holds 14 entries.
        ASSERT_EQ (stored.size(), 14);
        juce::MemoryOutputStream out;
        stored.writeToStream (out);
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        const auto reloaded = NMFSet::from_var (juce::var::readFromStream (in));
        ASSERT_NE (reloaded, nullptr);
        ASSERT_NE (reloaded->grain, nullptr);
        EXPECT_EQ (reloaded->grain->cycle_marks, g.cycle_marks);
        // Layers and marks must come back exactly, sample for sample.
        EXPECT_EQ (reloaded->grain->layers, g.layers);
        EXPECT_EQ (juce::JSON::toString (reloaded->to_var()), juce::JSON::toString (stored));
    }
}

// Steady tones, some swelling in over 50 ms, analysed into grain sets and read back from their
// stored form: the stored pitch is the tone's, and every grain mode plays the key at every
// position.
// A clean tone makes cycles of several periods, and a swell draws the plain cycle cost towards
// short cycles while the level rises.
TEST_F (DecomposerTest, GrainSetsOfSteadyTonesPlayTheKeyAtEveryPositionInEveryGrainMode)
{
    decomposer.max_iterations = 20;
    constexpr double source_rate = 44100.0, play_rate = 48000.0, key = 440.0, seconds = 0.6;
    const auto sine = [&] (double hz)
    {
        // 0.6 s at 44100 Hz is 26460 samples at half amplitude.
        std::vector<float> y ((size_t) (seconds * source_rate));
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = 0.5f * (float) std::sin (2.0 * M_PI * hz * (double) i / source_rate);
        return y;
    };
    const auto swelling = [&] (std::vector<float> y)
    {
        // The swell is a linear ramp from zero over 2205 samples.
        const size_t rise = (size_t) (0.05 * source_rate);
        for (size_t i = 0; i < rise; ++i)
            y[i] *= (float) i / (float) rise;
        return y;
    };
    const auto saw = [&] (double hz) { return test::saw_wave (hz, source_rate, seconds); };
    struct Case { const char* what; std::vector<float> sound; double hz; };
    const Case cases[] = {
        { "220 Hz saw", saw (220.0), 220.0 },
        { "220 Hz saw swelling", swelling (saw (220.0)), 220.0 },
        { "220 Hz sine", sine (220.0), 220.0 },
        { "220 Hz sine swelling", swelling (sine (220.0)), 220.0 },
        { "330 Hz saw", saw (330.0), 330.0 },
        { "196 Hz sine", sine (196.0), 196.0 },
        { "293.66 Hz saw swelling", swelling (saw (293.66)), 293.66 },
    };
    struct Mode { int index; const char* name; };
    const Mode modes[] = { { 0, "WAVE" }, { 1, "SOFT" }, { 2, "GRAIN" }, { 3, "FLAT" } };
    for (const auto& c : cases)
    {
        // Every case overwrites the same file.
        const auto file = temp ("tone.wav");
        ASSERT_TRUE (test::write_wav (file, { c.sound }, source_rate));
        const auto analysed = decomposer.decompose (file.getFullPathName(), 2, 1);
        ASSERT_TRUE (analysed->is_valid()) << c.what;
        // Playback uses the set read back from its stored form, not the analysed set itself.
        const auto set = NMFSet::from_var (analysed->to_var());
        ASSERT_NE (set, nullptr);
        ASSERT_NE (set->grain, nullptr);
        EXPECT_NEAR (cents (set->pitch, c.hz), 0.0, 5.0) << c.what;
        const auto src = std::make_shared<Grain4Src> (set->grain->to_var(), *set);

        for (const auto& mode : modes)
        {
            for (float position : { 0.0f, 0.3f, 0.6f, 0.9f, 1.0f })
            {
                Grain4PsolaPlayer player;
                player.prepare (play_rate);
                // Every tone lies between 196 Hz and 330 Hz and is played at the 440 Hz key, so
                // every mode must transpose.
                player.start (src, 0.0f, (float) key, position, 0.0f, 0.5f, mode.index);
                // 0.25 s at 48 kHz is 12000 samples, 375 full blocks of 32.
                std::vector<float> out ((size_t) (0.25 * play_rate));
                for (size_t i = 0; i + 32 <= out.size(); i += 32)
                {
                    player.set_params (position, 0.0f, 0.0f);
                    player.render (out.data() + i, 32, (float) key, 0.5f);
                }
                // Past the start of the note and the DC blocker's settling.
                const std::vector<float> held (out.begin() + (std::ptrdiff_t) (0.1 * play_rate), out.end());
                // The strongest partial must lie within 5 cents of 440 Hz.
                EXPECT_NEAR (cents (strongest_partial_hz (held, play_rate), key), 0.0, 5.0)
                    << c.what << ", " << mode.name << " at " << position;
            }
        }
    }
}

TEST_F (DecomposerTest, GrainAnalysisCancelledBetweenLayersIsInvalidAndSilent)
{
    decomposer.max_iterations = 10;
    const auto file = temp ("tone.wav");
    ASSERT_TRUE (test::write_wav (file, { test::saw_wave (220.0, 44100.0, 0.5) }, 44100.0));
    bool cancel = false;
    int lines_at_cancel = -1;
    decomposer.on_progress = [&] (double p)
    {
        // Cancel is raised once, at the first report of at least 12/25, and the number of log
        // lines is noted at that moment.
        if (p >= 12.0 / 25.0 && ! cancel)
        {
            cancel = true;
            lines_at_cancel = log_lines (id).size();
        }
    };
    decomposer.is_cancelled = [&] { return cancel; };
    const auto set = decomposer.decompose (file.getFullPathName(), 2, 1);
    EXPECT_TRUE (cancel);
    EXPECT_FALSE (set->is_valid());
    EXPECT_EQ (set->grain, nullptr);
    // Nothing more is logged after the cancel, not even an abort line.
    EXPECT_EQ (log_lines (id).size(), lines_at_cancel);
}

// The analysis on a thread of its own, cancelled through its exit flag while it factorises:
// it finishes the iteration under way at most and returns an invalid set. (How long an
// iteration takes, and so the time to stop, is measured in the benchmarks.)
TEST_F (DecomposerTest, ThreadCancelStopsTheAnalysisAtTheNextIteration)
{
    const auto file = temp ("long.wav");
    ASSERT_TRUE (test::write_wav (file, { test::saw_wave (220.0, 48000.0, 2.0) }, 48000.0));

    struct Worker : juce::Thread
    {
        Worker (Decomposer& d, juce::String p) : juce::Thread ("re-synthesis"), decomposer (d), path (std::move (p)) {}
        void run() override { result = decomposer.decompose (path, 1, 1); }
        Decomposer& decomposer;
        juce::String path;
        std::shared_ptr<NMFSet> result;
    } worker (decomposer, file.getFullPathName());

    std::atomic<int> reports { 0 };
    std::atomic<double> progress { -1.0 };
    // With zero tolerance the loop never settles, so only the cancel can end it early.
    decomposer.tolerance = 0.0f;   // never settles on its own
    decomposer.on_progress = [&] (double p) { progress.store (p); ++reports; };
    // The cancel check polls the worker thread's exit flag.
    decomposer.is_cancelled = [&] { return worker.threadShouldExit(); };
    ASSERT_TRUE (worker.startThread());
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    // The loop waits up to 120 s for the report of iteration 3, so the cancel lands while the
    // analysis is factorising.
    while (progress.load() < 3.0 / 2015.0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    ASSERT_GE (progress.load(), 3.0 / 2015.0);

    const int reports_at_cancel = reports.load();
    worker.signalThreadShouldExit();
    ASSERT_TRUE (worker.waitForThreadToExit (60000));
    // After the signal, at most one more progress report may arrive: the iteration already under
    // way.
    EXPECT_LE (reports.load() - reports_at_cancel, 1);
    ASSERT_NE (worker.result, nullptr);
    EXPECT_FALSE (worker.result->is_valid());
    EXPECT_LT (progress.load(), 1.0);
    EXPECT_EQ (log_lines (id).strings.getLast(), "Re-synthesizer has been aborted.");
}

TEST (EigenSelfTest, RunsInTheProgramsUnitTests)
{
    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    juce::Array<juce::UnitTest*> tests;
    // The EigenTest unit test is found in JUCE's global test list and run through JUCE's own
    // runner.
    for (auto* t : juce::UnitTest::getAllTests())
        if (t->getName() == "EigenTest")
            tests.add (t);
    ASSERT_EQ (tests.size(), 1);
    runner.runTests (tests);
    ASSERT_EQ (runner.getNumResults(), 2);
    EXPECT_EQ (runner.getResult (0)->subcategoryName, "EigenTest - double");
    EXPECT_EQ (runner.getResult (1)->subcategoryName, "EigenTest - float");
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (runner.getResult (i)->failures, 0);
        // Each subcategory, double and float, must pass three checks with none failing.
        EXPECT_EQ (runner.getResult (i)->passes, 3);
    }
}
}
