#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/FloatBuffer.h"
#include "dsp/Diffuser.h"
#include "fx/Conv.h"
#include "fx/FeedbackRing.h"
#include "fx/IFx.h"
#include "fx/PitchShift.h"
#include "fx/StereoDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace vexa
{
// The shimmer reverb of the effects chain, wet only: a loop of ping-pong delay, tone low-pass,
// pitch shifter, noise smear and diffuser whose output returns crosswise 32 samples later, so each
// pass is transposed again; a second diffuser smears what leaves the loop.
// Threads: as IFx; made on the message thread only while its block is placed (the smear's impulse
// response loads in the background from there). Prepare allocates; process and reset do not.
class Shimmer2 : public IFx
{
public:
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    void prepare (double rate) override;
    void reset() noexcept override;

    // False until a cut-off other than the initial 20000 Hz has been used.
    bool is_tone_active() const noexcept { return tone_active_; }

    float size = 0.5f;
    float cutoff = 10000.0f;    // Hz
    float shift = 0.0f;         // semitones
    float drunk = 0.0f;
    double sample_rate = -1.0;
    float feedback = 0.3f;
    std::shared_ptr<Conv> conv = std::make_shared<Conv>();
    std::shared_ptr<PitchShift> pitch_shift = std::make_shared<PitchShift>();
    std::shared_ptr<StereoDelay> delay = std::make_shared<StereoDelay> (1000);
    StereoDiffuser loop_diffuser { 2, 50.0f, 7218371 };
    StereoDiffuser out_diffuser { 2, 65.0f, 9321382 };
    // Low-pass on the mono loop signal; no coefficients yet.
    juce::SingleThreadedIIRFilter tone;
    // Cut-off of the current tone filter coefficients.
    float last_cutoff = 20000.0f;
    StereoBuffer work { 32 };
    // The crosswise feedback, 32 samples late.
    FeedbackRing ring_to_right { 32, 32 };
    FeedbackRing ring_to_left { 32, 32 };
    DcBlocker dc_left;
    DcBlocker dc_right;
    // High-passes at the loop input; inactive until prepared.
    juce::SingleThreadedIIRFilter low_cut_right;
    juce::SingleThreadedIIRFilter low_cut_left;

private:
    void _set_tone() noexcept;

    bool tone_active_ = false;
};
}
