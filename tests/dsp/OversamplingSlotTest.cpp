/*
 * Tests the oversampling slot and the set that holds them. A factor f up-samples by 2^f, is
 * clamped to at most 4 and at least 0, and a rate of -1 means no base rate yet. A round trip of up
 * then down must keep a sine's level within 0.1 dB at every factor. Factor 0 works in place with
 * no oversampler. The paired down-sampling pass must match two separate slots bit for bit.
 */
#include "dsp/OversamplingSlot.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
TEST (OversamplingSlot, FactorIsClampedAndOnlyAChangeRebuildsTheOversampler)
{
    struct Case { int requested, factor; double rate; bool has_oversampler; };
    // Each case runs against the one slot in turn. For example, 7 clamps to 4 and gives 48000 ×
    // 16, while -2 clamps to 0, leaves no oversampler and keeps the base rate.
    const Case cases[] = {
        { 7, 4, 16 * 48000.0, true }, { 4, 4, 16 * 48000.0, true }, { 1, 1, 96000.0, true },
        { -2, 0, 48000.0, false }, { 0, 0, 48000.0, false }, { 3, 3, 8 * 48000.0, true },
    };
    OversamplingSlot slot;
    EXPECT_EQ (slot.get_rate(), -1.0);
    // A factor chosen before the base rate leaves the rate unset.
    slot.set_factor (2);
    EXPECT_EQ (slot.get_rate(), -1.0);
    slot.set_base_rate (48000.0);
    for (const auto& c : cases)
    {
        slot.set_factor (c.requested);
        EXPECT_EQ (slot.get_factor(), c.factor) << c.requested;
        EXPECT_EQ (slot.get_rate(), c.rate) << c.requested;
        EXPECT_EQ (slot.get_oversampler() != nullptr, c.has_oversampler) << c.requested;
    }

    // Setting factor 3 again, which is already in effect, must keep the same oversampler object.
    const auto* kept = slot.get_oversampler();
    slot.set_factor (3);
    EXPECT_EQ (slot.get_oversampler(), kept) << "the same factor keeps the oversampler and its state";
}

TEST (OversamplingSlot, RoundTripPassesAudioAtEveryFactor)
{
    constexpr double rate = 48000.0;
    for (int factor = 0; factor <= 4; ++factor)
    {
        OversamplingSlot slot;
        slot.set_base_rate (rate);
        slot.set_factor (factor);

        // 9600 samples is 0.2 s of a 1 kHz sine at amplitude 0.5.
        const int total = 9600;
        std::vector<float> y (total);
        for (int i = 0; i < total; ++i)
            y[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 1000.0 * i / rate));

        {
            test::RealtimeGuard guard;
            // Each 32-sample block goes up, then back down into the same place in y, so y ends up
            // holding the round-trip output.
            for (int start = 0; start < total; start += 32)
            {
                auto up = slot.process_up (y.data() + start, 32);
                // The up-sampled block holds 32 << factor samples, so factor 3 gives 256.
                ASSERT_EQ (up.size, 32 << factor);
                if (factor == 0)
                {
                    ASSERT_EQ (up.samples, y.data() + start) << "factor 0 works in place";
                }
                for (int i = 0; i < up.size; ++i)
                    ASSERT_TRUE (std::isfinite (up.samples[i]));
                slot.process_down (y.data() + start, 32);
            }
        }

        // Only the second half is measured, which keeps the start of the round trip out of the
        // level check.
        double sum = 0.0;
        for (int i = total / 2; i < total; ++i)
            sum += static_cast<double> (y[static_cast<size_t> (i)]) * y[static_cast<size_t> (i)];
        const double rms = std::sqrt (sum / (total / 2));
        // A sine of amplitude 0.5 has an RMS of 0.5 / √2, about 0.354, so the measured level must
        // sit within 0.1 dB of it.
        EXPECT_NEAR (20.0 * std::log10 (rms / (0.5 / std::sqrt (2.0))), 0.0, 0.1) << "factor " << factor;
    }
}

TEST (OversamplerSet, ActiveSlotIsClampedAndCarriesThePreparedRate)
{
    OversamplerSet set;
    set.prepare (44100.0);
    struct Case { int requested, active; double rate; };
    // At 44100 Hz, slot 2 runs at 176400 Hz, four times the rate. A request of 9 clamps to slot 4
    // at 705600 Hz, and -1 clamps to slot 0.
    const Case cases[] = { { 0, 0, 44100.0 }, { 2, 2, 176400.0 }, { 9, 4, 705600.0 }, { -1, 0, 44100.0 } };
    for (const auto& c : cases)
    {
        set.set_active (c.requested);
        EXPECT_EQ (set.get_active(), c.active) << c.requested;
        EXPECT_EQ (set.get_rate(), c.rate) << c.requested;
    }

    set.set_active (2);
    float block[32] = {};
    test::RealtimeGuard guard;
    // The active slot 2 up-samples 32 samples to 128.
    EXPECT_EQ (set.process_up (block, 32).size, 128);
    set.process_down (block, 32);
}
}

namespace vexa
{
// The oscillator brings both channels down in one paired pass: at every factor each channel must
// come out exactly as through its own slot.
TEST (OversamplingSlot, PairedDownIsBitForBitTwoSingles)
{
    // Unlike the tests above, the factor is set here before the base rate.
    for (int factor = 0; factor <= OversamplingSlot::max_factor; ++factor)
    {
        OversamplingSlot single_a, single_b, pair_a, pair_b;
        for (auto* s : { &single_a, &single_b, &pair_a, &pair_b })
        {
            s->set_factor (factor);
            s->set_base_rate (48000.0);
        }
        juce::Random random (factor);
        float a[32], b[32], c[32], d[32];
        int differing = 0;
        for (int block = 0; block < 50; ++block)
        {
            for (int i = 0; i < 32; ++i)
            {
                // c and d are copies of a and b, so the single path and the paired path start from
                // identical input.
                a[i] = c[i] = random.nextFloat() - 0.5f;
                b[i] = d[i] = std::sin (0.2f * static_cast<float> (block * 32 + i));
            }
            single_a.process_up (a, 32);
            single_b.process_up (b, 32);
            pair_a.process_up (c, 32);
            pair_b.process_up (d, 32);
            single_a.process_down (a, 32);
            single_b.process_down (b, 32);
            // Both channels come down in one call. They are then compared sample by sample with
            // the two separate process_down calls.
            OversamplingSlot::process_down_pair (pair_a, pair_b, c, d, 32);
            for (int i = 0; i < 32; ++i)
                differing += (a[i] != c[i]) + (b[i] != d[i]);
        }
        EXPECT_EQ (differing, 0) << "factor " << factor;
    }
}
}
