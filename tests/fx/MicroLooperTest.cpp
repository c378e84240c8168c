#include "fx/MicroLooper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace vexa
{
namespace
{
    constexpr double rate = 44100.0;

    // The block's Dense control: length and gap in ms.
    float length_for (float dense) { return dense * 0.94f * 900.0f + 100.0f; }
    float gap_for (float dense) { return 7500.0f - dense * 0.94f * 7300.0f; }

    void run (MicroLooper& looper, std::vector<float>& left, std::vector<float>& right)
    {
        StereoBuffer buffer (32);
        for (size_t start = 0; start < left.size(); start += 32)
        {
            const int n = (int) std::min<size_t> (32, left.size() - start);
            std::copy_n (left.begin() + (long) start, n, buffer.left.data);
            std::copy_n (right.begin() + (long) start, n, buffer.right.data);
            looper.process (buffer, n);
            std::copy_n (buffer.left.data, n, left.begin() + (long) start);
            std::copy_n (buffer.right.data, n, right.begin() + (long) start);
        }
    }

    // One slot with short, hand-set timings.
    void short_windows (LoopSlot& slot)
    {
        slot.prepare (rate);
        slot.envelope.length_ms = 100.0f;
        slot.envelope.fade_ms = 10.0f;
        slot.envelope.tail_ms = 50.0f;
        slot.envelope.gap_ms = 50.0f;
    }
}

// Dense sets each slot's window, fade, tail and gap from its fixed draws, and the level that
// keeps overlapping slots from adding up.
TEST (MicroLooper, DenseSetsTheSlotTimingsAndLevel)
{
    struct Case
    {
        float dense;
        float length, gap;
        float slot0_length, slot0_fade, slot0_tail, slot0_gap;
        float level;
    };
    const Case cases[] = {
        { 0.5f, 523.0f, 4069.0f, 676.6f, 203.0f, 774.6f, 3142.7f, 1.0f },
        { 1.0f, 946.0f, 638.0f, 1223.9f, 367.2f, 121.4f, 492.8f, 0.313f },
        { 0.0f, 100.0f, 7500.0f, 129.4f, 50.0f, 1427.7f, 5792.6f, 1.0f },
    };
    for (const auto& c : cases)
    {
        MicroLooper looper (6, 1000.0f, 1000.0f);
        looper.prepare (rate);
        looper.set_params (0.8f, length_for (c.dense), gap_for (c.dense), 0.5f, false);
        EXPECT_NEAR (length_for (c.dense), c.length, 0.01f);
        EXPECT_NEAR (gap_for (c.dense), c.gap, 0.01f);
        const auto& envelope = looper.slots_left[0].envelope;
        EXPECT_NEAR (envelope.length_ms, c.slot0_length, 0.1f) << c.dense;
        EXPECT_NEAR (envelope.fade_ms, c.slot0_fade, 0.1f) << c.dense;
        EXPECT_NEAR (envelope.tail_ms, c.slot0_tail, 0.1f) << c.dense;
        EXPECT_NEAR (envelope.gap_ms, c.slot0_gap, 0.1f) << c.dense;
        EXPECT_EQ (looper.slots_right[0].envelope.gap_ms, envelope.gap_ms);
        EXPECT_NEAR (looper.level.getTargetValue(), c.level, 0.001f) << c.dense;
        // The first level is taken at once.
        EXPECT_EQ (looper.level.getCurrentValue(), looper.level.getTargetValue());
    }
}

TEST (MicroLooper, TapsLieAtFixedTimesBehindTheRecording)
{
    MicroLooper looper (6, 1000.0f, 1000.0f);
    looper.prepare (rate);
    for (const auto& slot : looper.slots_left)
    {
        EXPECT_EQ (slot.ring.size, 262144);
        EXPECT_EQ (slot.play_tap.whole, 17640);
        EXPECT_EQ (slot.loop_tap.whole, 52920);
        EXPECT_EQ (slot.loop_tap.frac, 0.0f);
    }
}

// Wet 0 hands the input on exactly; so does a looper the block has not set up yet.
TEST (MicroLooper, DryWhenWetIsZero)
{
    for (const bool set_up : { false, true })
    {
        MicroLooper looper (6, 1000.0f, 1000.0f);
        looper.prepare (rate);
        if (set_up)
            looper.set_params (1.0f, 523.0f, 4069.0f, 0.0f, false);
        std::vector<float> left (20000), right (20000);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = std::sin (0.01f * (float) i);
            right[i] = 0.5f;
        }
        const auto in_left = left, in_right = right;
        run (looper, left, right);
        EXPECT_EQ (left, in_left) << set_up;
        EXPECT_EQ (right, in_right) << set_up;
    }
}

// The loop feeds back through its decay: at 1 a recorded impulse circulates without loss.
TEST (MicroLooper, LoopRecirculatesByItsDecay)
{
    for (const float decay : { 1.0f, 0.5f, -1.0f })
    {
        LoopSlot slot (4700.0f);
        slot.prepare (rate);
        slot.set_decay (decay);
        std::vector<float> signal (4 * 52921, 0.0f);
        signal[0] = 1.0f;
        slot.process (signal.data(), (int) signal.size());
        // Three trips round the loop of 52920 samples plus the one of reading before writing.
        const float* data = slot.ring.data.getRawDataPointer();
        const auto newest = (size_t) ((3 * 52921) & slot.ring.mask);
        EXPECT_FLOAT_EQ (data[newest], decay * decay * decay) << decay;
    }
}

// Forward windows replay the recording 400 ms late in its order; reversed windows start just
// behind the recording point and walk backwards, one sample per sample.
TEST (MicroLooper, ReverseWindowsPlayBackwards)
{
    for (const bool reverse : { false, true })
    {
        LoopSlot slot (4700.0f);
        short_windows (slot);
        slot.set_decay (0.0f);
        slot.reverse = reverse;
        // A rising ramp recorded for a while first.
        std::vector<float> signal (40000);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 1e-4f * (float) i;
        slot.process (signal.data(), 20000);
        // The next window opens after the tail and gap; look at its middle, past the fade in.
        float* window = signal.data() + 20000;
        slot.process (window, 20000);
        int rising = 0, falling = 0;
        for (int i = 1; i < 20000; ++i)
        {
            const float step = window[i] - window[i - 1];
            if (std::abs (std::abs (step) - 1e-4f) < 2e-6f)
                (step > 0 ? rising : falling)++;
        }
        if (reverse)
        {
            EXPECT_GT (falling, 1000);
            EXPECT_EQ (rising, 0);
        }
        else
        {
            EXPECT_GT (rising, 1000);
            EXPECT_EQ (falling, 0);
        }
    }
}

// The display reads how far each slot's window has played; -1 before the first window and
// after a window ends.
TEST (MicroLooper, PlayPositionsFollowTheWindows)
{
    MicroLooper looper (6, 1000.0f, 1000.0f);
    looper.prepare (rate);
    EXPECT_EQ (looper.get_play_positions (100), std::vector<std::int32_t> (6, -1));

    looper.set_params (0.8f, 523.0f, 4069.0f, 0.5f, false);
    std::vector<float> left (4410), right (4410);
    run (looper, left, right);
    const auto positions = looper.get_play_positions (100);
    for (size_t j = 0; j < 6; ++j)
    {
        const auto& envelope = looper.slots_left[j].envelope;
        const double window = (envelope.length_ms + envelope.fade_ms) * 44.1;
        EXPECT_NEAR (positions[j], std::floor (100.0 * 4410.0 / window), 1.0) << j;
    }

    LoopSlot slot (4700.0f);
    short_windows (slot);
    std::vector<float> signal ((size_t) (0.115 * rate));
    slot.process (signal.data(), (int) signal.size());
    EXPECT_EQ (slot.envelope.window_samples.load(), 0);
}

// The slot display polls from the message thread while the audio thread runs the slots.
TEST (MicroLooper, PlayPositionsPolledFromAnotherThread)
{
    auto looper = std::make_shared<MicroLooper> (6, 1000.0f, 1000.0f);
    looper->prepare (rate);
    looper->set_params (0.8f, 100.0f, 200.0f, 0.5f, true);
    std::atomic<bool> done { false };
    std::thread audio ([&]
                       {
                           StereoBuffer buffer (32);
                           for (int block = 0; block < 20000; ++block)
                               looper->process (buffer, 32);
                           done = true;
                       });
    const int width = 64;
    bool in_range = true;
    while (! done)
        for (const auto position : looper->get_play_positions (width))
            in_range = in_range && position >= -1 && position <= width;
    audio.join();
    EXPECT_TRUE (in_range);
}
}
