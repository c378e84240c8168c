/*
 * Checks a bank of resonant mode filters tuned to ratios of a fundamental and weighted by gains. A
 * bank is made by default, from ratio and gain lists that it takes over, or from a stored var
 * through from_var. from_var falls back to the default bank on any malformed or non-finite input,
 * and to_var writes the stored form back. Sound comes from prepare with a sample rate, then
 * set_params, then process over a buffer in place.
 */
#include "dsp/ModalBank.h"

#include "support/RealtimeGuard.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
TEST (ModalBank, DefaultBankIsSixteenOvertones)
{
    const ModalBank bank;
    EXPECT_EQ (bank.name, "OVERTONES");
    ASSERT_EQ (bank.ratios.size(), 16);
    ASSERT_EQ (bank.gains.size(), 16);
    EXPECT_EQ (bank.modes.size(), 16);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_FLOAT_EQ (bank.ratios[k], (float) (k + 1)) << k;
        // Gains fall by a factor of 0.97 per mode, so mode 2 has 0.9409.
        EXPECT_FLOAT_EQ (bank.gains[k], std::pow (0.97f, (float) k)) << k;
    }
    // (1 - 0.97^16) / 0.03
    EXPECT_NEAR (bank.gain_sum, 12.858, 0.001);
    EXPECT_EQ (bank.fundamental, 440.0f);
    EXPECT_EQ (bank.sample_rate, -1.0);
    EXPECT_EQ (bank.out_hp.frequency, 10.0f);
}

// A learned bank takes its lists over; every mode gets exactly one weight even when the weight
// list has another length.
TEST (ModalBank, LearnedBankTakesItsListsOver)
{
    struct Case { juce::Array<float> ratios, gains, expected_gains; float expected_sum; };
    // The second case pads a short weight list with 0; the third drops the surplus weight, so its
    // sum is 0.8 + 0.4 = 1.2.
    const Case cases[] = {
        { { 1.0f, 2.7f, 5.4f }, { 1.0f, 0.5f, 0.25f }, { 1.0f, 0.5f, 0.25f }, 1.75f },
        { { 1.0f, 3.1f }, { 0.8f }, { 0.8f, 0.0f }, 0.8f },
        { { 1.0f, 3.1f }, { 0.8f, 0.4f, 0.2f }, { 0.8f, 0.4f }, 1.2f },
    };
    for (const auto& c : cases)
    {
        // Copies, because the constructor empties the lists it is given.
        auto ratios = c.ratios;
        auto gains = c.gains;
        const ModalBank bank (ratios, gains, "Bell");

        EXPECT_TRUE (ratios.isEmpty());
        EXPECT_TRUE (gains.isEmpty());
        EXPECT_EQ (bank.name, "Bell");
        EXPECT_EQ (bank.ratios, c.ratios);
        EXPECT_EQ (bank.modes.size(), c.ratios.size());
        EXPECT_EQ (bank.gains, c.expected_gains);
        EXPECT_FLOAT_EQ (bank.gain_sum, c.expected_sum);
    }
}
}

namespace vexa
{
namespace
{
    // Builds the stored array: tag, mode count, name, then the numbers in order.
    juce::var stored (int tag, int count, juce::var name, std::initializer_list<double> values)
    {
        juce::Array<juce::var> a;
        a.add (tag, count, name);
        for (double v : values)
            a.add (v);
        return a;
    }

    // Impulse response of a prepared bank, 2^16 samples at 48 kHz, as FFT magnitudes.
    std::vector<float> response (ModalBank& bank, double rate)
    {
        // A 65536-point FFT; JUCE's frequency-only transform needs twice that many floats, hence 2
        // << 16.
        constexpr int order = 16;
        std::vector<float> y (2u << order, 0.0f);
        y[0] = 0.01f;
        bank.prepare (rate);
        bank.set_params (220.0f, 0.2f, 0.0f, 1.0f);
        // Only the first 65536 samples are processed, in blocks of 32; the upper half stays zero
        // for the transform.
        for (int i = 0; i < (1 << order); i += 32)
            bank.process (y.data() + i, 32);
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (y.data(), true);
        return y;
    }
}

TEST (ModalBank, StoredFormReadsBackOrGivesTheDefaultBank)
{
    struct Case { const char* what; juce::var v; juce::String name; int modes; };
    // Only the first case reads back; a different first number, too few numbers for the count, one
    // mode, 65 modes, a non-text name or a void var all give the default bank.
    const Case cases[] = {
        { "two modes", stored (2678132, 2, "X", { 1.0, 1.0, 2.0, 0.5 }), "X", 2 },
        { "another tag", stored (2678133, 2, "X", { 1.0, 1.0, 2.0, 0.5 }), "OVERTONES", 16 },
        { "six elements", stored (2678132, 2, "X", { 1.0, 1.0, 2.0 }), "OVERTONES", 16 },
        { "one mode", stored (2678132, 1, "X", { 1.0, 1.0 }), "OVERTONES", 16 },
        { "65 modes", [] { juce::Array<juce::var> a { 2678132, 65, "X" }; for (int i = 0; i < 130; ++i) a.add (1.0); return juce::var (a); }(), "OVERTONES", 16 },
        { "name not a text", stored (2678132, 2, 7, { 1.0, 1.0, 2.0, 0.5 }), "OVERTONES", 16 },
        { "void", juce::var(), "OVERTONES", 16 },
    };
    for (const auto& c : cases)
    {
        const auto bank = ModalBank::from_var (c.v);
        EXPECT_EQ (bank->name, c.name) << c.what;
        EXPECT_EQ (bank->modes.size(), c.modes) << c.what;
    }
    const auto two = ModalBank::from_var (cases[0].v);
    // The numbers alternate ratio and gain per mode: 1, 1, 2, 0.5 gives ratios 1, 2 and gains 1,
    // 0.5.
    EXPECT_EQ (two->ratios, juce::Array<float> ({ 1.0f, 2.0f }));
    EXPECT_EQ (two->gains, juce::Array<float> ({ 1.0f, 0.5f }));
    EXPECT_EQ (juce::JSON::toString (two->to_var()), juce::JSON::toString (cases[0].v));
    EXPECT_EQ (juce::JSON::toString (ModalBank::from_var (ModalBank().to_var())->to_var()), juce::JSON::toString (ModalBank().to_var()));
}

// The default bank at 220 Hz rings at 220, 440, ... 3300 Hz; its 16th mode runs silent.
TEST (ModalBank, DefaultBankRingsAtTheOvertonesOfItsFundamental)
{
    constexpr double rate = 48000.0;
    ModalBank bank;
    const auto y = response (bank, rate);
    // 48000 / 65536 is about 0.732 Hz per bin.
    const double bin_hz = rate / 65536.0;
    double level_3300 = 0.0;
    for (int k = 1; k <= 15; ++k)
    {
        const double f = 220.0 * k;
        // The peak is searched within 3% either side; for 220 Hz that is bins 291 to 309.
        int best = (int) (f * 0.97 / bin_hz);
        for (int b = best; b <= (int) (f * 1.03 / bin_hz); ++b)
            if (y[(size_t) b] > y[(size_t) best])
                best = b;
        EXPECT_NEAR (best * bin_hz, f, f * 0.01) << k;
        if (k == 15)
            level_3300 = y[(size_t) best];
    }
    float level_3520 = 0.0f;
    for (int b = (int) (3500.0 / bin_hz); b <= (int) (3540.0 / bin_hz); ++b)
        level_3520 = std::max (level_3520, y[(size_t) b]);
    // A 16th mode would sit at 3520 Hz; there the level must stay below 5% of the 3300 Hz peak.
    EXPECT_LT (level_3520, level_3300 * 0.05);
}

TEST (ModalBank, ModeFrequenciesStayWithinTwentyHertzAndNearlyHalfTheRate)
{
    constexpr double rate = 48000.0;
    struct Case { float fundamental; float inharm; int mode; float expected_hz; };
    // A 5 Hz fundamental puts mode 0 at the 20 Hz floor, 5000 Hz puts mode 15 at 0.499 * 48000 =
    // 23952 Hz, and an inharm of 50 moves mode 5 to 1445 Hz and mode 12 to 3460 Hz while mode 0
    // stays at 220.
    const Case cases[] = {
        { 5.0f, 0.0f, 0, 20.0f },
        { 5000.0f, 0.0f, 15, 0.499f * 48000.0f },
        { 220.0f, 50.0f, 5, (220.0f + 25.0f) * 6.0f - 25.0f },
        { 220.0f, 50.0f, 12, (220.0f + 50.0f) * 13.0f - 50.0f },
        { 220.0f, 50.0f, 0, 220.0f },
    };
    for (const auto& c : cases)
    {
        ModalBank bank;
        bank.prepare (rate);
        bank.set_params (c.fundamental, 0.5f, c.inharm, 1.0f);
        // A reference filter set with the expected frequency and 0.6 * 2000 + 1 = 1201 gives the
        // coefficients the bank's mode must match.
        ModeFilter expected;
        expected.sample_rate = (float) rate;
        expected.set_bandpass (c.expected_hz, 0.6f * 2000.0f + 1.0f);
        const auto& m = bank.modes.getReference (c.mode);
        EXPECT_FLOAT_EQ (m.b0, expected.b0) << c.fundamental << " mode " << c.mode;
        EXPECT_FLOAT_EQ (m.a1, expected.a1) << c.fundamental << " mode " << c.mode;
    }
}

TEST (ModalBank, ProcessingIsSilentForSilenceFiniteForExtremesAndAllocatesNothing)
{
    juce::Array<float> r { 1.0f }, g { 1.0f };
    // A one-mode bank plays its mode alone rather than reading past it.
    for (const auto& bank : { std::make_shared<ModalBank>(), std::make_shared<ModalBank> (r, g, "one") })
    {
        bank->prepare (44100.0);
        float x[32] = {};
        {
            // As the test's name says, set_params and process inside the guard must not allocate.
            test::RealtimeGuard guard;
            bank->set_params (440.0f, 1.0f, 150.0f, 1.0f);
            bank->process (x, 32);
        }
        for (float v : x)
            EXPECT_EQ (v, 0.0f);
        for (int block = 0; block < 50; ++block)
        {
            for (int i = 0; i < 32; ++i)
                x[i] = (i % 2 == 0 ? 1e30f : -1e30f);
            test::RealtimeGuard guard;
            bank->process (x, 32);
        }
        for (float v : x)
            EXPECT_TRUE (std::isfinite (v) && std::abs (v) <= 1.0f);
    }
}
}

namespace vexa
{
// A stored bank whose ratios or weights are not finite floats would make the resonator's output
// NaN: it reads as the default bank, which rings finitely.
TEST (ModalBank, StoredNonFiniteNumbersGiveTheDefaultBank)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; std::initializer_list<double> values; };
    const Case cases[] = {
        { "NaN ratio", { 1.0, 1.0, nan, 0.5 } },
        { "NaN weight", { 1.0, nan, 2.0, 0.5 } },
        { "infinite weight", { 1.0, 1.0, 2.0, inf } },
        { "negative infinite ratio", { -inf, 1.0, 2.0, 0.5 } },
        { "weight too large for a float", { 1.0, 1.0e300, 2.0, 0.5 } },
    };
    for (const auto& c : cases)
    {
        const auto bank = ModalBank::from_var (stored (2678132, 2, "X", c.values));
        EXPECT_EQ (bank->name, "OVERTONES") << c.what;
        bank->prepare (44100.0);
        bank->set_params (220.0f, 0.5f, 0.0f, 1.0f);
        bool finite = true;
        float x[32];
        for (int block = 0; block < 100; ++block)
        {
            for (int i = 0; i < 32; ++i)
                x[i] = i == 0 && block % 10 == 0 ? 1.0f : 0.0f;
            bank->process (x, 32);
            for (float v : x)
                finite = finite && std::isfinite (v);
        }
        EXPECT_TRUE (finite) << c.what;
    }
}
}
