#include "fx/CloudsReverb.h"
#include "core/PluginLog.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
using CloudsFX::Parameter;

namespace
{
// The modulation start phases are the only values two engines do not share; copying them makes
// two engines render alike.
void copy_phases (const CloudsReverb& from, CloudsReverb& to)
{
    const auto copy_channel = [] (const CloudsFX::ReverbChannel& a, CloudsFX::ReverbChannel& b)
    {
        for (size_t i = 0; i < a.diffuser.stages.size(); ++i)
            b.diffuser.stages[i]->phase = a.diffuser.stages[i]->phase;
        for (size_t k = 0; k < a.lines.size(); ++k)
        {
            b.lines[k]->delay.phase = a.lines[k]->delay.phase;
            for (size_t i = 0; i < a.lines[k]->diffuser.stages.size(); ++i)
                b.lines[k]->diffuser.stages[i]->phase = a.lines[k]->diffuser.stages[i]->phase;
        }
    };
    copy_channel (from.controller->left, to.controller->left);
    copy_channel (from.controller->right, to.controller->right);
}

std::vector<float> noise_burst (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n, 0.0f);
    for (int i = 0; i < std::min (n, 2000); ++i)
        x[(size_t) i] = random.nextFloat() - 0.5f;
    return x;
}

// Renders left and right inputs in host blocks of the given length.
void render (CloudsReverb& reverb, const std::vector<float>& left, const std::vector<float>& right, int block,
             std::vector<float>& out_left, std::vector<float>& out_right)
{
    const int n = (int) left.size();
    out_left.assign ((size_t) n, 0.0f);
    out_right.assign ((size_t) n, 0.0f);
    std::vector<float> in_l (left), in_r (right);
    for (int start = 0; start < n; start += block)
    {
        const int len = std::min (block, n - start);
        auto in = StereoBuffer::view (in_l.data() + start, in_r.data() + start, len);
        auto out = StereoBuffer::view (out_left.data() + start, out_right.data() + start, len);
        reverb.process (in, out, len);
    }
}
}

TEST (CloudsReverb, EngineValuesFromTheControls)
{
    struct Case
    {
        float early, lush, space, size;
        int index;
        double expected;
    };
    const Case cases[] = {
        // The block's defaults.
        { 0.5f, 0.5f, 0.3f, 0.7f, Parameter::line_decay, 7.5448 },
        { 0.5f, 0.5f, 0.3f, 0.7f, Parameter::line_delay, 258.0 },
        { 0.5f, 0.5f, 0.3f, 0.7f, Parameter::early_level, 0.0909091 },
        { 0.5f, 0.5f, 0.3f, 0.7f, Parameter::line_count, 6.0 },
        // The extremes of each control.
        { 0.0f, 0.0f, 1.0f, 0.0f, Parameter::line_count, 1.0 },
        { 1.0f, 1.0f, 0.0f, 1.0f, Parameter::line_count, 12.0 },
        { 0.0f, 0.0f, 1.0f, 0.0f, Parameter::line_delay, 20.0 },
        { 1.0f, 1.0f, 0.0f, 1.0f, Parameter::line_delay, 1000.0 },
        { 0.0f, 0.0f, 1.0f, 0.0f, Parameter::line_decay, 0.05 },
        { 1.0f, 1.0f, 0.0f, 1.0f, Parameter::line_decay, 60.0 },
        { 0.0f, 0.0f, 1.0f, 0.0f, Parameter::early_level, 0.0 },
        // Fixed by prepare.
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::tap_count, 25.0 },
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::tap_length, 350.0 },
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::tap_gain, 9.0 / 99.0 },
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::diffusion_delay, 32.0 },
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::late_diffusion_delay, 55.0 },
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::diffusion_mod_rate, 0.1092059 },
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::tap_seed, 1150000000.0 },
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::late_level, 1.0 },
        { 0.5f, 0.5f, 0.5f, 0.5f, Parameter::late_diffusion_first, 1.0 },
    };
    StereoBuffer in (32), out (32);
    for (const auto& c : cases)
    {
        CloudsReverb reverb;
        reverb.prepare (44100.0);
        reverb.early = c.early;
        reverb.lush = c.lush;
        reverb.space = c.space;
        reverb.size = c.size;
        reverb.process (in, out, 32);
        EXPECT_NEAR (reverb.controller->get_scaled_parameter (c.index), c.expected, 5e-5 * std::max (1.0, c.expected))
            << "index " << c.index << " size " << c.size;
        EXPECT_EQ (reverb.applied_size, c.size);
    }
    EXPECT_EQ (CloudsReverb().controller->get_scaled_parameter (99), 0.0);
}

// Nothing crosses between the sides, and each side is half its channel, rounded to float first.
TEST (CloudsReverb, SidesStayApartAndAreHalfTheirChannel)
{
    CloudsReverb reverb;
    reverb.prepare (44100.0);
    const auto burst = noise_burst (8000, 5);
    std::vector<float> silence (burst.size(), 0.0f), left, right;
    StereoBuffer in (32), out (32);
    float loudest = 0.0f;
    for (size_t start = 0; start < burst.size(); start += 32)
    {
        std::copy (burst.begin() + (long) start, burst.begin() + (long) start + 32, in.left.data);
        reverb.process (in, out, 32);
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (out.right.data[i], 0.0f) << start;
            ASSERT_EQ (out.left.data[i], 0.5f * (float) reverb.controller->left.out[(size_t) i]);
            loudest = std::max (loudest, std::abs (out.left.data[i]));
        }
    }
    EXPECT_GT (loudest, 0.01f);
}

// Two engines with the same phases render the same samples, whatever the host's block length: long
// blocks are split into pieces the stage outputs hold, and the line rings do not care.
TEST (CloudsReverb, RendersAlikeInAnyBlockLength)
{
    const auto left = noise_burst (44100, 1);
    const auto right = noise_burst (44100, 2);
    const int blocks[] = { 32, 7, 4096, 8192 };
    CloudsReverb reference;
    std::vector<std::unique_ptr<CloudsReverb>> others;
    for (size_t k = 0; k < std::size (blocks); ++k)
    {
        others.push_back (std::make_unique<CloudsReverb>());
        copy_phases (reference, *others.back());
    }
    reference.prepare (44100.0);
    std::vector<float> ref_l, ref_r;
    render (reference, left, right, 32, ref_l, ref_r);
    EXPECT_GT (*std::max_element (ref_l.begin() + 10000, ref_l.end()), 0.0f);
    for (size_t k = 0; k < std::size (blocks); ++k)
    {
        others[k]->prepare (44100.0);
        std::vector<float> l, r;
        render (*others[k], left, right, blocks[k], l, r);
        EXPECT_EQ (l, ref_l) << blocks[k];
        EXPECT_EQ (r, ref_r) << blocks[k];
    }
}

// A block longer than the input buffers is processed whole and reported once per process, by the
// timer rather than the audio thread.
TEST (CloudsReverb, OverlongBlockReportedOnce)
{
    const auto count_lines = []
    {
        juce::StringArray all;
        all.addLines (plugin_log().get_log_file().loadFileAsString());
        int n = 0;
        for (const auto& line : all)
            n += line.contains ("ERROR: invalid buf size8192") ? 1 : 0;
        return n;
    };
    const int before = count_lines();
    CloudsReverb reverb;
    reverb.prepare (44100.0);
    std::vector<float> l (9000, 0.25f), r (9000, -0.25f), out_l (9000, 0.0f), out_r (9000, 0.0f);
    auto in = StereoBuffer::view (l.data(), r.data(), 9000);
    auto out = StereoBuffer::view (out_l.data(), out_r.data(), 9000);
    {
        test::RealtimeGuard guard;
        reverb.process (in, out, 8193);
        reverb.process (in, out, 8193);
    }
    EXPECT_NE (out_l[8192], 0.0f);
    EXPECT_NE (out_r[8192], 0.0f);
    EXPECT_TRUE (CloudsFX::RevCtrler::report_block_overflow());
    EXPECT_FALSE (CloudsFX::RevCtrler::report_block_overflow());
    reverb.process (in, out, 9000);
    EXPECT_FALSE (CloudsFX::RevCtrler::report_block_overflow());
    EXPECT_EQ (count_lines(), before + 1);
}

// Control changes on the audio thread re-tune the lines without allocating.
TEST (CloudsReverb, ControlChangesDoNotAllocate)
{
    CloudsReverb reverb;
    reverb.prepare (48000.0);
    StereoBuffer in (32), out (32);
    juce::Random random (4);
    test::RealtimeGuard guard;
    for (int block = 0; block < 200; ++block)
    {
        reverb.early = random.nextFloat();
        reverb.lush = random.nextFloat();
        reverb.space = random.nextFloat();
        reverb.size = random.nextFloat();
        for (int i = 0; i < 32; ++i)
            in.left.data[i] = in.right.data[i] = random.nextFloat() - 0.5f;
        reverb.process (in, out, 32);
    }
}

// The rings are first sized at 44100 Hz: at higher rates the early taps (up to half a second)
// and the lines at the longest space (up to 1.5 s and their sweep) must still fit them, else they
// wrap round and repeat sooner than they should.
TEST (CloudsReverb, TapsAndLinesFitTheirRingsAtEveryRate)
{
    StereoBuffer in (32), out (32);
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        CloudsReverb reverb;
        reverb.prepare (rate);
        reverb.space = 0.0f;
        reverb.process (in, out, 32);
        for (const auto* channel : { &reverb.controller->left, &reverb.controller->right })
        {
            EXPECT_LT (channel->multitap.positions.back(), channel->multitap.size) << rate << " Hz";
            for (const auto& line : channel->lines)
                EXPECT_LT (line->delay.sample_delay + line->delay.mod_amount + 1.0, (double) line->delay.size) << rate << " Hz";
        }
    }
}
}
