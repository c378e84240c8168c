#pragma once

#include "blocks/dsp/QuadOsc.h"
#include "dsp/Biquad.h"
#include "dsp/DcBlocker.h"
#include "dsp/OctaveSine.h"
#include "dsp/OversamplingSlot.h"
#include "dsp/ParamSmoother.h"

namespace vexa
{
// The state of the amplitude and ring modulators in the state their blocks make them; their
// processing comes with the modulator DSP. Threads: made on the message thread, then owned by
// the block's audio passes.

// 10 Hz high-pass sections in front of the modulators.
inline Biquad make_input_highpass (bool saturate)
{
    Biquad b;
    b.frequency = 10.0f;
    b.saturate = saturate;
    return b;
}

struct AmpModulator
{
    AmpModulator()
    {
        // 4 times oversampling from construction on, so preparing never builds it late.
        oversampling_left.set_factor (2);
        oversampling_right.set_factor (2);
    }

    DcBlocker dc_left, dc_right;
    Biquad highpass_left = make_input_highpass (false);
    Biquad highpass_right = make_input_highpass (false);
    OctaveSine modulator { 0.02f };
    float previous_left = 0.0f;
    float previous_right = 0.0f;
    ParamSmoother depth;
    OversamplingSlot oversampling_left;
    OversamplingSlot oversampling_right;
};

struct RingModulator
{
    DcBlocker dc_left, dc_right;
    Biquad highpass_left = make_input_highpass (false);
    Biquad highpass_right = make_input_highpass (false);
    QuadOsc modulator;
    float previous_left = 0.0f;
    float previous_right = 0.0f;
    ParamSmoother amount;
    bool bell_mode = false;
};
}
