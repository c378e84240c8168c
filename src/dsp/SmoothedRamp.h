#pragma once

namespace vexa
{
// A delay length in samples that glides toward its target by at most max_step per advance, with
// the whole and fractional parts cached for the reader. -1 in current/target means unset.
// Threads: audio thread (owner's processing).
struct SmoothedRamp
{
    explicit SmoothedRamp (float initial = 0.0f) noexcept;

    void set_target (float x) noexcept;     // the first target after construction or unset is taken at once
    void advance() noexcept;                // once per output sample
    void set_samples (float x) noexcept;
    void add (float x) noexcept;
    void set_ms (double sample_rate, float ms) noexcept;
    void unset() noexcept;

    float samples = 0.0f;   // always >= 0
    float frac = 0.0f;
    int whole = 0;
    float current = -1.0f;
    float target = -1.0f;
    float max_step = 0.3f;

private:
    void _set_length (float x) noexcept;
};
}
