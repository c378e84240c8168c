#pragma once

#include "fx/PassThroughFx.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexa
{
namespace CloudsFX
{
// The controller of the cloud reverb: the raw value of each of its 29 parameters and the input
// of the current block for two independent channels. Its reverb channels come with the effects
// engines. Threads: owned by its CloudsReverb.
class RevCtrler
{
public:
    static constexpr int num_parameters = 29;
    static constexpr int max_block = 8192;

    explicit RevCtrler (int rate = 44100) : sample_rate (rate) {}

    void clear() noexcept
    {
        std::fill (input_left.begin(), input_left.end(), 0.0);
        std::fill (input_right.begin(), input_right.end(), 0.0);
    }

    std::int32_t sample_rate;
    std::vector<double> input_left = std::vector<double> (max_block, 0.0);
    std::vector<double> input_right = std::vector<double> (max_block, 0.0);
    std::array<double, num_parameters> raw_parameters {};
};
}

// The large, lush reverb of the effects chain; its controls are written by the holder's
// connections before every sub-block and passed on to the controller when they change. Its
// reverberation comes with the effects engines: until then the wet signal is the input itself.
// Threads: as IFx; made on the message thread only while its block is placed.
class CloudsReverb : public PassThroughFx
{
public:
    CloudsReverb() { controller->clear(); }

    void reset() noexcept override { controller->clear(); }

    float early = 0.5f;
    float lush = 0.5f;
    float space = 0.5f;
    float size = 0.5f;
    // The value of each control last passed to the controller; none yet.
    float applied_early = -1.0f;
    float applied_lush = -1.0f;
    float applied_space = -1.0f;
    float applied_size = -1.0f;
    std::shared_ptr<CloudsFX::RevCtrler> controller = std::make_shared<CloudsFX::RevCtrler>();
};
}
