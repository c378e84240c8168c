#pragma once

#include <atomic>

namespace vexa
{
// Peak follower with a clip indicator for one channel of the output. Threads: process and
// set_sample_rate on the audio thread; the readers on the message thread (level and clip flag are
// atomics).
class PeakMeter
{
public:
    // speed 0 (slow) .. 1 (fast); 2 selects the fastest setting.
    explicit PeakMeter (float speed);

    void set_sample_rate (double rate) noexcept;
    void process (const float* samples, int n) noexcept;

    // Peak level in dB on a scale that reads +3.0103 dB for a full-scale peak; -range_db when quiet.
    float get_level_db() const noexcept;
    // 0..1 over range_db below 0 dB to 12 dB above it.
    float get_normalised_level() const noexcept;
    float get_zero_db_position() const noexcept;
    bool is_clipped() const noexcept { return clipped.load(); }

    std::atomic<float> level { 0.0f };
    std::atomic<bool> clipped { false };
    float release = 0.0f;       // per-sample decay factor
    float speed = 0.0f;
    int clip_countdown = -1;
    int hold_samples = 0;       // how long the clip flag stays after the last clipping sample
    double sample_rate = 44100.0;
    float range_db = 60.0f;
};
}
