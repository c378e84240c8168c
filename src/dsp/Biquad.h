#pragma once

namespace vexa
{
// Transposed direct form II biquad with an optional parabolic soft clip of the output.
// Threads: designed by its owner's prepare; processed on the audio thread.
struct Biquad
{
    // Second-order Butterworth high-pass at `frequency`; clears the states.
    void set_highpass (double sample_rate) noexcept;
    void process_block (float* x, int n) noexcept;   // in place

    // Pass-through until a design is set.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double sample_rate = -1.0;
    float frequency = 0.0f;   // Hz, set by the owner before a design
    bool saturate = false;
};
}
