#pragma once

#include "dsp/Biquad.h"
#include "dsp/FloatBuffer.h"
#include "dsp/HilbertAllpassPair.h"
#include "dsp/OversamplingSlot.h"
#include "dsp/ParamSmoother.h"

namespace vexa
{
// One channel of the crush block: quantises amplitude and phase of the analytic signal at twice
// the sample rate, then removes the offset that leaves with a 10 Hz saturating high-pass (its
// corner set at the doubled rate, so it lies at 5 Hz where it runs). Its oversampler exists from
// construction on. Threads: made and prepared on the message thread; the rest on the audio thread.
class Crusher
{
public:
    // Allocates the oversampler and the dry copy; an allocation failure throws.
    Crusher();

    // Amounts 0..1 (0: 502 levels, 1: 2 levels); the wet share glides over 0.02 s, the first
    // after a reset taken at once.
    void set (float amp, float phase, float wet) noexcept;
    void prepare (double rate);
    void reset() noexcept;
    // In place, n <= 32.
    void process (float* x, int n) noexcept;
    // One oversampled sample through the Hilbert pair and both quantisers.
    float crush_sample (float v) noexcept;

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
