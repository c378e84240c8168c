#pragma once

#include "blocks/dsp/DcBlocker.h"
#include "fx/IFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The plain room reverb of the effects chain; its controls are written by the holder's
// connections before every sub-block. Its reverberation comes with the effects engines: until
// then the wet signal is the input itself.
// Threads: as IFx.
class SimpleReverb : public IFx
{
public:
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    void prepare (double new_rate) override { sample_rate = new_rate; }
    void reset() noexcept override {}

    float size = 0.5f;
    float width = 0.5f;
    float damping = 0.5f;
    float output_gain = 1.0f;
    double sample_rate = -1.0;
    juce::Reverb reverb;
    DcBlocker dc_left;
    DcBlocker dc_right;
};
}
