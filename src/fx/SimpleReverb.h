#pragma once

#include "dsp/DcBlocker.h"
#include "fx/PassThroughFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The plain room reverb of the effects chain; its controls are written by the holder's
// connections before every sub-block. Its reverberation comes with the effects engines: until
// then the wet signal is the input itself.
// Threads: as IFx.
class SimpleReverb : public PassThroughFx
{
public:
    float size = 0.5f;
    float width = 0.5f;
    float damping = 0.5f;
    float output_gain = 1.0f;
    juce::Reverb reverb;
    DcBlocker dc_left;
    DcBlocker dc_right;
};
}
