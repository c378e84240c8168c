#pragma once

#include "dsp/HilbertAllpassPair.h"
#include "dsp/Biquad.h"
#include "dsp/DcBlocker.h"
#include "dsp/OctaveSine.h"
#include "blocks/dsp/QuadOsc.h"

namespace vexa
{
// The orbit modulator of the orbit modulation block: each channel's analytic signal is pushed,
// as a unit phasor, by a modulation phasor orbiting at a multiple of the note frequency, then
// renormalised and scaled back by the channel's own magnitude; the imaginary part is the output.
// The modulator's path: "PARABEL" (the octave sine and its upper half-circle partner), "CIRCLE"
// (the octave sine through a Hilbert pair) or "ELLIPSE" (the rotation oscillator). A DC blocker
// sits before and a 10 Hz high-pass behind. The Hilbert pairs run on across resets.
// Threads: made on the message thread, prepared there; set_params, process and reset on the
// block's audio passes.
struct OrbModulator
{
    enum Mode { parabel, circle, ellipse };

    OrbModulator() noexcept { hp_left.frequency = hp_right.frequency = 10.0f; }

    // amount 0..1; ratio in octaves; inharm: octaves with the octave sine, Hz with the rotor
    // (whose frequency is kept within 20..20000 Hz); flux_hz is added to the modulator.
    void set_params (float amount, float ratio, float base_hz, float inharm, float flux_hz, int mode) noexcept;
    void prepare (double rate) noexcept;
    void reset() noexcept;
    // In place on both channels.
    void process (float* left, float* right, int n) noexcept;

    DcBlocker dc_left, dc_right;
    // 10 Hz, designed by prepare.
    Biquad hp_left;
    Biquad hp_right;
    OctaveSine sine { 0.02f };
    QuadOsc rotor;
    HilbertAllpassPair mod_hilbert;
    bool hilbert_mod_on = false;
    bool use_sine = true;
    HilbertAllpassPair left_hilbert;
    HilbertAllpassPair right_hilbert;
    float amount = 0.0f;
};
}
