#include "fx/SimpleReverb.h"
#include "support/EngineRun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
    constexpr double rate = 44100.0;

    void set_up (SimpleReverb& reverb, float size, float damping, float width)
    {
        reverb.prepare (rate);
        reverb.size = size;
        reverb.damping = damping;
        reverb.width = width;
        reverb.output_gain = 0.7f;
    }

    // Reverberation time from the backward-integrated energy of an impulse response: the line
    // fitted between -5 and -35 dB, extended to 60 dB.
    double rt60_seconds (const test::Stereo& response)
    {
        const size_t n = response.left.size();
        std::vector<double> energy (n + 1, 0.0);
        for (size_t i = n; i-- > 0;)
            energy[i] = energy[i + 1] + (double) response.left[i] * response.left[i]
                        + (double) response.right[i] * response.right[i];
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int count = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double db = 10.0 * std::log10 (energy[i] / energy[0]);
            if (db > -5.0 || db < -35.0)
                continue;
            const double t = (double) i / rate;
            sx += t;
            sy += db;
            sxx += t * t;
            sxy += t * db;
            ++count;
        }
        const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        return -60.0 / slope;
    }
}

// Undamped, each comb of the reverb loses 20 log10 (0.28 x size + 0.7) dB per pass; the tail
// falls at the rate of its average comb length (1378 samples at 44.1 kHz).
TEST (SimpleReverb, DecayTimeFollowsTheRoomSize)
{
    for (const float size : { 0.2f, 0.5f, 0.8f })
    {
        SimpleReverb reverb;
        set_up (reverb, size, 0.0f, 1.0f);
        test::Stereo impulse ((size_t) (6.0 * rate));
        impulse.left[0] = 1.0f;
        const auto response = test::run_engine (reverb, impulse);
        const double loss_per_pass = -std::log10 (0.28 * size + 0.7);
        const double expected = 3.0 * 1378.0 / (rate * loss_per_pass);
        EXPECT_NEAR (rt60_seconds (response), expected, 0.1 * expected) << size;
    }
}

// The wet signal is JUCE's reverb, fully wet at 0.66, of the DC-blocked input, times 0.7.
TEST (SimpleReverb, IsTheJuceReverbOfTheBlockedInputScaled)
{
    SimpleReverb reverb;
    set_up (reverb, 0.6f, 0.3f, 0.8f);
    test::Stereo input (4096);
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        input.left[i] = std::sin (0.031f * (float) i) + 0.2f;
        input.right[i] = (i % 100 == 0) ? 1.0f : 0.0f;
    }
    const auto out = test::run_engine (reverb, input);

    juce::Reverb reference;
    reference.setSampleRate (rate);
    juce::Reverb::Parameters p;
    p.roomSize = 0.6f;
    p.damping = 0.3f;
    p.width = 0.8f;
    p.wetLevel = 0.66f;
    p.dryLevel = 0.0f;
    reference.setParameters (p);
    auto left = input.left, right = input.right;
    DcBlocker block_left, block_right;
    block_left.process_block (left.data(), (int) left.size());
    block_right.process_block (right.data(), (int) right.size());
    reference.processStereo (left.data(), right.data(), (int) left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_FLOAT_EQ (out.left[i], left[i] * 0.7f) << i;
        ASSERT_FLOAT_EQ (out.right[i], right[i] * 0.7f) << i;
    }
}

// A constant input leaves no lasting output; width 0 gives both sides the same signal.
TEST (SimpleReverb, NoLastingDcAndNarrowWidthIsMono)
{
    SimpleReverb reverb;
    set_up (reverb, 0.5f, 0.5f, 0.0f);
    test::Stereo input ((size_t) (4.0 * rate));
    std::fill (input.left.begin(), input.left.end(), 0.5f);
    for (size_t i = 0; i < input.right.size(); ++i)
        input.right[i] = std::sin (0.02f * (float) i);
    const auto out = test::run_engine (reverb, input);
    // After JUCE's 10 ms glide from its default width.
    for (size_t i = 441; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], out.right[i]) << i;

    SimpleReverb dc;
    set_up (dc, 0.5f, 0.5f, 1.0f);
    test::Stereo constant ((size_t) (6.0 * rate));
    std::fill (constant.left.begin(), constant.left.end(), 1.0f);
    std::fill (constant.right.begin(), constant.right.end(), 1.0f);
    const auto tail = test::run_engine (dc, constant);
    float late = 0.0f;
    for (size_t i = (size_t) (5.0 * rate); i < tail.left.size(); ++i)
        late = std::max ({ late, std::abs (tail.left[i]), std::abs (tail.right[i]) });
    EXPECT_LT (late, 1e-3f);
}

// reset empties the tail at once; the DC blockers remember the input they had, so a constant
// input that goes on is not heard as a new step.
TEST (SimpleReverb, ResetSilencesTheTailOnly)
{
    const auto peak_after = [] (bool reset)
    {
        SimpleReverb reverb;
        set_up (reverb, 0.8f, 0.2f, 1.0f);
        test::Stereo input (4096);
        std::fill (input.left.begin(), input.left.end(), 0.3f);
        test::run_engine (reverb, input);
        if (reset)
            reverb.reset();
        const auto after = test::run_engine (reverb, input);
        float peak = 0.0f;
        for (const float v : after.left)
            peak = std::max (peak, std::abs (v));
        return peak;
    };
    EXPECT_GT (peak_after (false), 0.01f);
    EXPECT_LT (peak_after (true), 1e-4f);
}
}
