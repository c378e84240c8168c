#pragma once

#include "dsp/Biquad.h"
#include "dsp/FloatBuffer.h"
#include "dsp/HilbertAllpassPair.h"
#include "dsp/OversamplingSlot.h"
#include "dsp/ParamSmoother.h"

namespace vexa
{
// One channel of the crush block: quantises amplitude and phase of the analytic signal at twice
// the sample rate. Its oversampler exists from construction on; the quantiser comes with the
// distortion DSP. Threads: made and prepared on the message thread; the rest on the audio thread.
class Crusher
{
public:
    // Allocates the oversampler and the dry copy; an allocation failure throws.
    Crusher();

    HilbertAllpassPair hilbert;
    // 10 Hz saturating high-pass behind the quantiser.
    Biquad dc;
    OversamplingSlot os;
    ParamSmoother mix;
    FloatBuffer dry { 32 };
    float amp_amount = 0.0f;
    float phase_amount = 0.0f;
};
}
