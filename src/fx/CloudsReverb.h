#pragma once

#include "fx/IFx.h"
#include "fx/clouds/ReverbController.h"

#include <memory>

namespace vexa
{
// The large, lush reverb of the effects chain, wet only, in double precision inside: two
// independent channels of early taps, diffusion and twelve seeded feedback lines. Its four controls
// are written by the holder's connections before every sub-block and passed on to the controller
// only when they change.
// Threads: as IFx; made on the message thread only while its block is placed. Prepare allocates
// (the seeded structure); process never does, also when a control changes.
class CloudsReverb : public IFx
{
public:
    CloudsReverb();

    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    void prepare (double rate) override;
    // Clears all signal memory; parameters, positions and phases are kept.
    void reset() noexcept override;

    float early = 0.5f;
    float lush = 0.5f;
    float space = 0.5f;
    float size = 0.5f;
    // The value of each control last passed to the controller; none yet.
    float applied_early = -1.0f;
    float applied_lush = -1.0f;
    float applied_space = -1.0f;
    float applied_size = -1.0f;
    double sample_rate = -1.0;
    std::shared_ptr<CloudsFX::RevCtrler> controller;
};
}
