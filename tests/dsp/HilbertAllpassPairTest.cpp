#include "dsp/HilbertAllpassPair.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <tuple>

namespace vexa
{
namespace
{
    void expect_impulse_response (HilbertAllpassPair& h)
    {
        // Tolerances: half a unit of the last given digit plus one float step; the silent
        // chain of each sample is exactly 0.
        struct Row { float first, second, first_tolerance, second_tolerance; };
        const Row rows[] = {
            { 0.0f, 0.1110398f, 0.0f, 1e-7f },
            { 0.4092036f, 0.0f, 1e-7f, 0.0f },
            { 0.0f, -0.753163f, 0.0f, 6e-7f },
            { -0.7872909f, 0.0f, 1e-7f, 0.0f },
        };
        float x = 1.0f;
        for (const auto& r : rows)
        {
            const auto [first, second] = h.process (x);
            x = 0.0f;
            EXPECT_NEAR (first, r.first, r.first_tolerance) << &r - rows;
            EXPECT_NEAR (second, r.second, r.second_tolerance) << &r - rows;
        }
    }

    // Amplitude and phase (radians) of a settled response to cos (w n).
    std::complex<double> phasor (const float* y, int n, double w)
    {
        std::complex<double> sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += static_cast<double> (y[i]) * std::polar (1.0, -w * i);
        return sum * (2.0 / n);
    }
}

TEST (HilbertAllpassPair, ImpulseResponseInterleavesTheTwoChains)
{
    HilbertAllpassPair h;
    expect_impulse_response (h);
}

TEST (HilbertAllpassPair, ResetClearsMemoryButKeepsCoefficients)
{
    HilbertAllpassPair h;
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
        (void) h.process (noise (rng));

    h.reset();
    {
        HilbertIIR copy = h;   // the effects' name for the same transformer
        const auto [in_phase, quadrature] = copy.process (1.0f);
        EXPECT_EQ (in_phase, 0.0f);
        EXPECT_NEAR (quadrature, 0.1617585 * 0.7330289 * 0.9453496 * 0.9905992, 1e-6);
    }
    expect_impulse_response (h);
}

TEST (HilbertAllpassPair, SilenceDcAndNyquistAreExact)
{
    HilbertAllpassPair silent;
    for (int i = 0; i < 100; ++i)
    {
        const auto [a, b] = silent.process (0.0f);
        ASSERT_EQ (a, 0.0f);
        ASSERT_EQ (b, 0.0f);
    }

    // At 0 Hz both outputs equal the input; at half the rate the first is negated.
    struct Case { const char* name; float sign_step, first_sign; };
    const Case cases[] = { { "dc", 1.0f, 1.0f }, { "nyquist", -1.0f, -1.0f } };
    for (const auto& c : cases)
    {
        HilbertAllpassPair h;
        float x = 0.3f;
        std::pair<float, float> out;
        for (int i = 0; i < 40000; ++i, x *= c.sign_step)
            out = h.process (x);
        x *= c.sign_step;   // the input of the last call
        EXPECT_NEAR (out.first, c.first_sign * x, 1e-5f) << c.name;
        EXPECT_NEAR (out.second, x, 1e-5f) << c.name;
    }
}

TEST (HilbertAllpassPair, QuadratureHoldsAcrossTheBand)
{
    const double fractions[] = { 0.001, 0.003, 0.01, 0.05, 0.1, 0.25, 0.4, 0.49, 0.499 };
    constexpr int settle = 40000, measure = 100000;
    static float first[measure], second[measure];

    for (double fraction : fractions)
    {
        const double w = 2.0 * M_PI * fraction;
        HilbertAllpassPair h;
        {
            test::RealtimeGuard guard;
            for (int i = 0; i < settle + measure; ++i)
            {
                const auto [a, b] = h.process (static_cast<float> (0.5 * std::cos (w * i)));
                if (i >= settle)
                {
                    first[i - settle] = a;
                    second[i - settle] = b;
                }
            }
        }
        // Measured against the input's phasor at the same start sample.
        const auto reference = std::polar (0.5, w * settle);
        const auto p1 = phasor (first, measure, w) / reference;
        const auto p2 = phasor (second, measure, w) / reference;
        EXPECT_NEAR (std::abs (p1), 1.0, 2e-3) << fraction;
        EXPECT_NEAR (std::abs (p2), 1.0, 2e-3) << fraction;
        const double lead_degrees = std::arg (p2 / p1) * 180.0 / M_PI;
        EXPECT_NEAR (lead_degrees, 90.0, 0.71) << fraction;
    }
}

TEST (HilbertAllpassPair, TwoPairsAtOnceMatchEachPairAloneBitForBit)
{
    // Runs of every length from 0 to 13 (whole groups of four and the samples left over), so that
    // the states and the delayed outputs carry over between runs; every third run the pairs go
    // sample by sample, so that the states carry over between the two ways as well.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    HilbertAllpassPair a, b, a_alone, b_alone;
    float in_a[13], in_b[13], out[4][13];
    for (int round = 0; round < 3; ++round)
        for (int n = 0; n <= 13; ++n)
        {
            for (int i = 0; i < n; ++i)
            {
                in_a[i] = noise (rng);
                in_b[i] = noise (rng);
            }
            if (n % 3 == 2)
                for (int i = 0; i < n; ++i)
                {
                    std::tie (out[0][i], out[1][i]) = a.process (in_a[i]);
                    std::tie (out[2][i], out[3][i]) = b.process (in_b[i]);
                }
            else
                HilbertAllpassPair::process_two (a, in_a, out[0], out[1], b, in_b, out[2], out[3], n);
            for (int i = 0; i < n; ++i)
            {
                const auto [first_a, second_a] = a_alone.process (in_a[i]);
                const auto [first_b, second_b] = b_alone.process (in_b[i]);
                ASSERT_EQ (out[0][i], first_a) << n << ", " << i;
                ASSERT_EQ (out[1][i], second_a) << n << ", " << i;
                ASSERT_EQ (out[2][i], first_b) << n << ", " << i;
                ASSERT_EQ (out[3][i], second_b) << n << ", " << i;
            }
        }
}
}
