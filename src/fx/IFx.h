#pragma once

#include "dsp/FloatBuffer.h"

namespace vexa
{
// A stereo effect engine that produces only its fully wet signal; an FxHolder does the fading,
// mixing and silence handling around it. Engines are owned through shared pointers.
// Threads: prepare when the sample rate changes (may allocate); process and reset on the audio
// thread.
class IFx
{
public:
    virtual ~IFx() = default;

    // Reads n samples of both channels of in and writes n wet samples into both channels of out;
    // in and out are distinct buffers.
    virtual void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept = 0;
    virtual void prepare (double sample_rate) = 0;
    // Clears all signal state, so the next output starts from silence.
    virtual void reset() noexcept = 0;
};

// What an engine that has not been prepared yet hands out: its lines and filters have no size
// for a rate, so it stays silent rather than read them.
inline void write_silence (StereoBuffer& out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out.left.data[i] = out.right.data[i] = 0.0f;
}
}
