#pragma once

#include "blocks/catalogue/HilbertAllpassPair.h"
#include "blocks/dsp/Modulators.h"

namespace vexa
{
// The orbit modulator: each channel's analytic signal (from its Hilbert pair) has its unit phasor
// pushed by a modulation phasor orbiting at a multiple of the note frequency, renormalised and
// scaled back by the channel's magnitude; the quadrature part is the output. DC blocker in front,
// 10 Hz high-pass behind. Threads: made on the message thread; prepare there; the rest on the
// audio thread of the owning block.
struct OrbModulator
{
    enum Mode { parabel = 0, circle_mode = 1, ellipse = 2 };

    void prepare (double sample_rate) noexcept;
    // The Hilbert pairs keep their states.
    void reset() noexcept;
    // Sine modes: 2^(floor (ratio) + inharm) x base_hz + flux_hz, cross-faded over the ratio's
    // fraction; ELLIPSE: 2^ratio x base_hz + flux_hz + inharm Hz within 20..20000.
    void set_params (float orbit_amount, float ratio, float base_hz, float inharm, float flux_hz, int mode) noexcept;
    // In place on both channels.
    void process (float* left, float* right, int n) noexcept;

    DcBlocker dc_left, dc_right;
    Biquad highpass_left = make_input_highpass (false);
    Biquad highpass_right = make_input_highpass (false);
    OctaveSine octave_sine { 0.02f };
    QuadOsc quad_osc;
    // Quadrature of the modulator in the CIRCLE mode.
    HilbertAllpassPair hilbert;
    bool circle = false;
    bool not_ellipse = true;
    HilbertAllpassPair hilbert_left;
    HilbertAllpassPair hilbert_right;
    float amount = 0.0f;
};
}
