#pragma once

#include "dsp/DcBlocker.h"
#include "fx/IFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The plain room reverb of the effects chain: JUCE's reverb run fully wet, with the DC taken out
// of its input (a constant input would otherwise ring on as a lasting offset) and a fixed gain
// behind it. JUCE's reverb rounds its lines' small values away on purpose, which leaves its tail
// circling forever some 100 dB down instead of reaching silence; so once the input is silent and
// the tail has stayed below -90 dB for a tenth of a second, the lines are cleared, and the holder
// can skip the engine after its tail time.
// Its controls are written by the holder's connections before every sub-block.
// Threads: as IFx.
class SimpleReverb : public IFx
{
public:
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    void prepare (double new_rate) override;
    // Clears the reverb's lines; the DC blockers keep their state.
    void reset() noexcept override;

    float size = 0.5f;
    float width = 0.5f;
    float damping = 0.5f;
    float output_gain = 1.0f;
    double sample_rate = -1.0;
    juce::Reverb reverb;
    DcBlocker dc_left;
    DcBlocker dc_right;
private:
    void _settle (StereoBuffer& out, int n, bool input_silent) noexcept;

public:
    // Samples of silent input over which the wet output has stayed below the settling floor.
    int quiet_samples = 0;
    bool settled = false;
};
}
