/*
 * Builds an octave ladder of tables from one signal. _build keeps the signal as table 0, then
 * repeatedly halves it with a half-band FIR. Each result is stored as a MonoSample whose pitch
 * doubles and whose speed_rate halves, while sample_rate stays the same. index_for picks a table
 * from the requested frequency, and table_for returns it by reference.
 */
#include "sources/MultiMonoSample.h"

#include "core/ReleasePool.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace vexa
{
MonoSample::MonoSample (const std::vector<float>& x, double rate, double signal_pitch, double table_rate, bool is_padded)
    : sample_rate (rate), speed_rate (table_rate), pitch (signal_pitch), padded (is_padded)
{
    // Signals shorter than 1024 samples are zero-padded to 1024. A padded table gets three guard
    // samples, otherwise one. For example, 500 samples padded gives n 1024, data size 1027 and
    // length 1021, and the guards copy data[1023], which is a padding zero.
    const int n = std::max (1024, (int) x.size());
    const int g = 2 * (padded ? 1 : 0) + 1;
    data.assign ((size_t) (n + g), 0.0f);
    std::copy (x.begin(), x.end(), data.begin());
    for (int i = 0; i < g; ++i)
        data[(size_t) (n + i)] = data[(size_t) (n - 1)];
    length = n - g;
}

MultiMonoSample::MultiMonoSample (std::vector<float> signal, double sample_rate, double signal_pitch, int count, bool release)
{
    // count is clamped to 1..max_count, so at least table 0 always exists.
    _build (std::move (signal), sample_rate, signal_pitch, juce::jlimit (1, max_count, count), release);
}

void MultiMonoSample::_build (std::vector<float> x, double r, double p, int count, bool release)
{
    duration = r > 0.0 ? (double) x.size() / r : 0.0;
    pitch = p;
    tables.assign ((size_t) count, nullptr);
    tables[0] = std::make_shared<MonoSample> (x, r, p, r, true);

    juce::dsp::FIR::Filter<float> halfband (juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (0.18f, -25.0f));
    for (int i = 1; i < count; ++i)
    {
        halfband.reset();
        const size_t n = x.size();
        // Two inputs make one output: the even sample only advances the filter, and the odd
        // sample's output lands at j/2. Since j/2 is never ahead of j, the in-place writes never
        // overwrite unread input. With an odd length, the last sample is paired with 0.
        for (size_t j = 0; j < n; j += 2)
        {
            halfband.processSample (x[j]);
            x[j / 2] = halfband.processSample (j + 1 < n ? x[j + 1] : 0.0f);
        }
        x.resize (n / 2);

        // Table i holds the signal decimated by 2^i; for example, table 3 has pitch 8p and
        // speed_rate r/8.
        const double scale = std::ldexp (1.0, i);
        auto table = std::make_shared<MonoSample> (x, r, p * scale, r / scale, false);
        if (release)
            ReleasePool::release (table);
        tables[(size_t) i] = std::move (table);
    }
}

int MultiMonoSample::index_for (double frequency) const noexcept
{
    const double base = tables[0]->pitch * ratio;
    // Each octave above pitch × ratio moves one table up. For example, pitch 440 gives base 616,
    // so 880 Hz gives ceil(0.515) = 1, and 50000 Hz gives 7, which is clamped to count − 1.
    const double octaves = std::ceil (std::log2 (frequency / base));
    // NaN, zero and negative frequencies read the undecimated table.
    if (! (octaves > 0.0))
        return 0;
    return (int) std::min (octaves, (double) (tables.size() - 1));
}

const std::shared_ptr<MonoSample>& MultiMonoSample::table_for (double frequency) const noexcept
{
    return tables[(size_t) index_for (frequency)];
}

// Registered with JUCE's test list at module load, so the plug-in can run it in place.
class MultiMonoSample_Test : public juce::UnitTest
{
public:
    MultiMonoSample_Test() : juce::UnitTest ("MultiMonoSample_Test") {}

    void runTest() override
    {
        beginTest ("tables have correct number, pitch, sample_rate and speed_rate");
        MultiMonoSample s (std::vector<float> (48000, 0.0f), 48000.0, 440.0, 5, false);
        expectEquals (s.get_count(), 5);

        const std::pair<double, int> indices[] = { { 440.0, 0 }, { 500.0, 0 }, { 880.0, 1 }, { 800.0, 1 }, { 50000.0, 4 }, { 5.0, 0 } };
        for (auto [f, index] : indices)
            expectEquals (s.index_for (f), index, juce::String (f));

        const std::pair<double, double> pitches[] = { { 440.0, 440.0 }, { 500.0, 440.0 }, { 40.0, 440.0 }, { 880.0, 880.0 }, { 800.0, 880.0 } };
        for (auto [f, p] : pitches)
            expectEquals (s.table_for (f)->pitch, p, juce::String (f));

        expectEquals (s.table_for (880.0)->speed_rate, 24000.0);
        expectEquals (s.table_for (880.0)->sample_rate, 48000.0);
    }
};

static MultiMonoSample_Test multi_mono_sample_test;
}
