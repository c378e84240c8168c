#pragma once

#include "blocks/dsp/Modulators.h"
#include "dsp/HilbertAllpassPair.h"

namespace vexa
{
// The orbit modulator's state as its block makes it, in mode "PARABEL"; its processing comes
// with the effects engines. Threads: made on the message thread, then owned by the audio passes.
struct OrbModulator
{
    DcBlocker dc_left, dc_right;
    Biquad highpass_left = make_input_highpass (false);
    Biquad highpass_right = make_input_highpass (false);
    OctaveSine octave_sine { 0.02f };
    QuadOsc quad_osc;
    HilbertAllpassPair hilbert;
    bool circle = false;
    bool not_ellipse = true;
    HilbertAllpassPair hilbert_left;
    HilbertAllpassPair hilbert_right;
    float amount = 0.0f;
};
}
