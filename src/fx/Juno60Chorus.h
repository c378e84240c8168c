#pragma once

#include "dsp/ParamSmoother.h"
#include "dsp/RingBuffer.h"
#include "dsp/SmoothedRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The ensemble chorus's state as made; its mode selection and processing come with the effects
// engines. Mode -1 so that the first selection, mode 0 included, always takes effect; a negative
// LFO step so that the LFO of a new chorus starts falling. Threads: made on the message thread,
// then owned by the block's audio passes.
struct Juno60Chorus
{
    Juno60Chorus()
    {
        delay_left.set_size (4);
        delay_right.set_size (4);
        ramp_left.max_step = 0.3f;
        ramp_right.max_step = 0.3f;
    }

    RingBuffer delay_left;
    RingBuffer delay_right;
    SmoothedRamp ramp_left;
    SmoothedRamp ramp_right;
    juce::SingleThreadedIIRFilter input_left, input_right, output_left, output_right, read_left, read_right;
    double sample_rate = -1.0;
    int mode = -1;
    float centre_delay_left = -1.0f;
    float centre_delay_right = -1.0f;
    float depth_left = -1.0f;
    float depth_right = -1.0f;
    float lfo_step = -1.0f;
    float lfo_value = 0.0f;
    ParamSmoother mix;
};
}
