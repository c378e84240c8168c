/*
 * Builds the reverb block with fixed settings at 44100 Hz and checks its two channels: the taps,
 * diffuser and lines that follow from the seeds, that line-level changes wait for an explicit
 * update, and that input too quiet for the gate leaves the output silent. Each test makes its own
 * prepared reverb through one helper, so no state carries from one test to the next.
 */
#include "fx/CloudsReverb.h"
#include "fx/clouds/ReverbChannel.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa::CloudsFX
{
namespace
{
// The block's defaults, prepared at 44100 Hz.
std::shared_ptr<CloudsReverb> prepared_defaults()
{
    auto reverb = std::make_shared<CloudsReverb>();
    reverb->size = 0.7f;
    reverb->space = 0.3f;
    reverb->early = 0.5f;
    reverb->lush = 0.5f;
    // The settings are written before prepare, and the expected sample counts below assume this
    // rate.
    reverb->prepare (44100.0);
    return reverb;
}
}

// Every random property follows from the seeds, the same on both sides while the cross seed is 0.
TEST (CloudsReverbChannel, ReferenceStructureAt44100)
{
    auto reverb = prepared_defaults();
    // Both channels are held to the same numbers.
    for (const auto* channel : { &reverb->controller->left, &reverb->controller->right })
    {
        SCOPED_TRACE (channel->channel_index);
        const auto& taps = channel->multitap;
        EXPECT_EQ (taps.count, 25);
        EXPECT_EQ (taps.length, 15434.0);
        // Only the first five of the 25 taps are pinned; positions must match exactly, gains to
        // within 5e-7.
        const int positions[] = { 0, 161, 846, 2047, 2887 };
        const double gains[] = { 0.909091, 0.002261, -0.028051, -0.001335, -0.023297 };
        for (size_t j = 0; j < 5; ++j)
        {
            EXPECT_EQ (taps.positions[j], positions[j]) << j;
            EXPECT_NEAR (taps.gains[j], gains[j], 5e-7) << j;
        }
        EXPECT_EQ (channel->diffuser.delay, 1411);
        EXPECT_EQ (channel->diffuser.stage_count, 4);
        const int stages[] = { 947, 648, 286, 390 };
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (channel->diffuser.stages[i]->sample_delay, stages[i]) << i;
        const int line_delays[] = { 7989, 17037, 13932, 15844, 15547, 13761, 13773, 10444, 9585, 12565, 13840, 14862 };
        for (size_t k = 0; k < 12; ++k)
        {
            EXPECT_EQ (channel->lines[k]->delay.sample_delay, line_delays[k]) << k;
            // Each line's depth lies in 0.7 .. 1.0 of 0.625 ms.
            EXPECT_GE (channel->lines[k]->delay.mod_amount, 0.7 * 27.5625) << k;
            // 27.5625 samples is 0.625 ms at 44100 Hz (44100 × 0.000625), so each depth lies
            // between 19.29375 and 27.5625 samples.
            EXPECT_LE (channel->lines[k]->delay.mod_amount, 27.5625) << k;
        }
        EXPECT_NEAR (channel->lines[0]->feedback, 0.8471504, 5e-7);
        EXPECT_EQ (channel->line_count, 6);
        // The late seeds multiply in 32 bits and wrap.
        EXPECT_EQ (channel->late_seed, 501000000);
        EXPECT_EQ (channel->lines[4]->diffuser.seed, -1789967296);
        EXPECT_EQ (channel->lines[8]->diffuser.seed, 214032704);
        EXPECT_EQ (channel->lines[11]->diffuser.seed, 1717032704);
    }
}

TEST (CloudsReverbChannel, LineLevelStepsWaitForTheUpdate)
{
    auto reverb = prepared_defaults();
    auto& channel = reverb->controller->left;
    const double feedback = channel.lines[0]->feedback;
    // This stores the new decay but does not recompute the lines, so the first line's feedback is
    // still the old value until update_lines runs.
    channel.set_parameter_no_update (Parameter::line_decay, 1.0);
    EXPECT_EQ (channel.lines[0]->feedback, feedback);
    channel.update_lines();
    EXPECT_LT (channel.lines[0]->feedback, feedback);

    // Lines shorter than their depth plus two samples are raised to it.
    channel.set_parameter (Parameter::line_mod_amount, 2.5);
    channel.set_parameter (Parameter::line_delay, 1.0);
    // Each line's delay ends at its depth plus two, truncated to whole samples: a depth of 20.5
    // gives 22.
    for (const auto& line : channel.lines)
        EXPECT_EQ (line->delay.sample_delay, (int) (line->delay.mod_amount + 2.0));
}

// Input below the gate never reaches the network; a silent input leaves the output silent.
TEST (CloudsReverbChannel, GatedInputStaysSilent)
{
    auto reverb = prepared_defaults();
    auto& channel = reverb->controller->left;
    std::vector<double> quiet (32, 3.0e-5);
    for (int block = 0; block < 200; ++block)
    {
        // 200 blocks of 32 make 6400 samples at 3.0e-5, and every output sample must stay exactly
        // 0.0.
        channel.process (quiet.data(), 32);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (channel.out[(size_t) i], 0.0) << block;
    }
    // One sample at 1e-3 is enough, and it shows in the first output sample of the same block.
    quiet[0] = 1e-3;
    channel.process (quiet.data(), 32);
    EXPECT_NE (channel.out[0], 0.0);
}
}
