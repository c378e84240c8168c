#pragma once

namespace vexa
{
// Rotation oscillator: (u, v) turns by the step angle per sample through three shears, which keep
// the amplitude constant over any number of steps. u is the cosine output, v the sine output.
// Threads: prepared by its owner's prepare; set_frequency and step on the audio thread.
struct QuadOsc
{
    void prepare (double sample_rate) noexcept;
    // Owners keep f within 20..20000 Hz.
    void set_frequency (float f) noexcept;

    void step() noexcept
    {
        const double w = u - t * v;
        v = v + s * w;
        u = w - t * v;
    }

    double u = 1.0, v = 0.0;
    double t = 0.0;     // tan of half the step angle
    double s = 0.0;     // sine of the step angle
    double sample_rate = -1.0;
    float frequency = 0.0f;

private:
    void _update_coefficients() noexcept;
};
}
