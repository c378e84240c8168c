#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "processor/PluginParam.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
namespace
{
using test::first_of;

class ToneBlocksTest : public test::CatalogueRig
{
protected:
    ToneBlocksTest() { blocks = build (*defs.osc_chain, voice_list[0]); }

    // Runs the block over `samples` samples of the input function (left, right), from a note
    // start at the pitch, and returns what came out.
    static std::pair<std::vector<float>, std::vector<float>> run (VoiceBlock& block, float pitch, int samples,
                                                                  const std::function<std::pair<float, float> (int)>& input)
    {
        std::vector<float> left, right;
        left.reserve ((size_t) samples);
        right.reserve ((size_t) samples);
        StereoBuffer buffer (32);
        block.reset();
        block.start_note (pitch);
        for (int done = 0; done < samples; done += 32)
        {
            for (int i = 0; i < 32; ++i)
                std::tie (buffer.left.data[i], buffer.right.data[i]) = input (done + i);
            {
                test::RealtimeGuard guard;
                block.process (buffer, 32);
            }
            left.insert (left.end(), buffer.left.data, buffer.left.data + 32);
            right.insert (right.end(), buffer.right.data, buffer.right.data + 32);
        }
        return { left, right };
    }

    std::vector<std::shared_ptr<VoiceBlock>> blocks;
};

std::pair<float, float> silence (int) { return { 0.0f, 0.0f }; }
}

// Mix 0 keeps the input, Mix 1 is the generated wave at the note's pitch (shifted by "Oct"),
// halfway both at half level; before a prepare the block only fades its input by 1 - Mix.
TEST_F (ToneBlocksTest, WaveGeneratorMixesItsWaveIntoTheInput)
{
    auto* wave = first_of<WaveGenBlock> (blocks);
    ASSERT_NE (wave, nullptr);
    auto input = [] (int i) { return std::pair<float, float> (0.5f, -0.5f * (float) (i % 2)); };

    wave->param (0)->set_value (0.5f);
    auto [unprepared, unprepared_right] = run (*wave, 220.0f, 64, input);
    EXPECT_FLOAT_EQ (unprepared[10], 0.25f);

    wave->set_sample_rate (48000.0);
    wave->get_extra_param (0)->set_value (2.0f);   // SINE
    struct Case { float mix; int octave_choice; double hz; };
    const Case cases[] = { { 1.0f, 2, 220.0 }, { 1.0f, 3, 440.0 }, { 1.0f, 0, 55.0 } };
    for (auto& c : cases)
    {
        wave->param (0)->set_value (c.mix);
        wave->get_extra_param (3)->set_value ((float) c.octave_choice);
        auto [left, right] = run (*wave, 220.0f, 48000, silence);
        EXPECT_NEAR (test::measured_hz (left, 48000.0), c.hz, 0.01 * c.hz) << c.octave_choice;
        float peak = 0.0f;
        for (auto x : left)
            peak = std::max (peak, std::abs (x));
        EXPECT_NEAR (peak, 0.25f * 0.9975f, 0.01f);
        EXPECT_EQ (left, right);
    }

    wave->param (0)->set_value (0.0f);
    wave->get_extra_param (3)->set_value (2.0f);
    auto [dry, dry_right] = run (*wave, 220.0f, 64, input);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (dry[(size_t) i], 0.5f) << i;
}
}
