#pragma once

#include <memory>
#include <vector>

namespace vexa
{
// One table of a signal: the samples padded with zeros to at least 1024, followed by guard copies
// of the last value so that interpolating reads past the loop stay inside the data.
// Threads: built on the message thread, read only afterwards.
class MonoSample
{
public:
    MonoSample (const std::vector<float>& x, double sample_rate, double pitch, double speed_rate, bool padded);

    // Table samples per output sample for playing the signal at frequency.
    double speed_for (double frequency, double own_rate) const noexcept
    {
        return frequency * sample_rate / (own_rate * pitch);
    }

    std::vector<float> data;
    double sample_rate;
    double speed_rate;
    double pitch;
    int length = 0;   // the part players loop over
    bool padded;
};

// One signal at successive octaves of decimation, so that a reader can always pick a table whose
// playback speed stays near 1. Threads: as MonoSample.
class MultiMonoSample
{
public:
    static constexpr int max_count = 10;

    // release: tables 1 and above are also handed to the release pool, so that the audio thread
    // never drops their last reference.
    MultiMonoSample (std::vector<float> signal, double sample_rate, double pitch, int count, bool release);

    int index_for (double frequency) const noexcept;
    const std::shared_ptr<MonoSample>& table_for (double frequency) const noexcept;
    int get_count() const noexcept { return (int) tables.size(); }

    std::vector<std::shared_ptr<MonoSample>> tables;
    double ratio = 1.4;
    double duration = 0.0;
    double pitch = 0.0;

private:
    void _build (std::vector<float> x, double sample_rate, double pitch, int count, bool release);
};
}
