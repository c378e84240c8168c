#pragma once

#include "dsp/DcBlocker.h"
#include "fx/FeedbackRing.h"
#include "fx/clouds/AllpassDiffuser.h"
#include "fx/clouds/ModulatedDelay.h"

#include <cstdint>
#include <vector>

namespace vexa::CloudsFX
{
// One feedback line of the late reverb: diffuser and modulated delay in either order, a DC
// blocker, and a ring that returns the loop signal exactly 8192 samples later, subtracted at the
// input times feedback. The owner writes feedback, late_first, sample_rate and the fields of its
// delay and diffuser directly. Threads: as ModulatedAllpass.
class DelayLine
{
public:
    static constexpr int buffer_length = 8192;

    explicit DelayLine (int sample_rate);

    void process (const double* in, int n) noexcept;
    // The signal between the line's two processing steps, which the channel sums.
    const double* get_tap() const noexcept { return late_first ? diffuser.get_output() : delay.output.data(); }
    void clear() noexcept;

    ModulatedDelay delay;
    AllpassDiffuser diffuser;
    std::vector<double> temp;         // the line's end signal of the block
    std::vector<double> mixed;        // input minus the fed-back signal
    FeedbackRing ring { buffer_length, buffer_length };
    DcBlocker dc;
    std::int32_t buffer_size = buffer_length;
    double feedback = 0.0;
    std::int32_t sample_rate;
    bool late_first = true;
};
}
