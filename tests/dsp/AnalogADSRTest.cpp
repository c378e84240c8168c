/*
 * Tests the AnalogADSR envelope: its state after adsr_reset, segment lengths in samples, the
 * exponential level curves, gate-on and gate-off from every stage, fast release, restart and kill,
 * and bounds under extreme slope ratios. A final test checks the stage markers of AnalogADSRShape.
 * The envelope is stepped with process_sample or process(n), and results are read straight from
 * its public fields such as stage, output and the rates.
 */
#include "dsp/AnalogADSR.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using vexa::AnalogADSR;

namespace
{
// sample_rate is set after the reset, which leaves it at -1, and before update, which derives the
// segment rates from it. The default ratios equal the reset's own defaults.
AnalogADSR make_env (double rate, float a, float d, float s, float r, float ra = 0.3f, float rdr = 0.0001f)
{
    AnalogADSR env;
    vexa::adsr_reset (env);
    env.sample_rate = rate;
    env.update (32, a, d, s, r, ra, rdr, 1.0f);
    return env;
}

// Steps until the stage leaves `stage`; -1 when it does not within `limit`.
int steps_in_stage (AnalogADSR& env, int stage, int limit)
{
    // Returns 1 when the very first sample already leaves the stage, as a zero-length attack does.
    for (int k = 1; k <= limit; ++k)
    {
        env.process_sample();
        if (env.stage != stage)
            return k;
    }
    return -1;
}
}

TEST (AnalogADSR, InitialStateIsIdleAtZeroWithDefaultSlopes)
{
    AnalogADSR env;
    vexa::adsr_reset (env);
    EXPECT_EQ (env.stage, AnalogADSR::idle);
    EXPECT_EQ (env.output, 0.0);
    EXPECT_DOUBLE_EQ (env.target_ratio_a, 0.3);
    EXPECT_DOUBLE_EQ (env.target_ratio_dr, 0.0001);
    EXPECT_EQ (env.sample_rate, -1.0);
    EXPECT_EQ (env.process_sample(), 0.0f);
}

TEST (AnalogADSR, SegmentLengthsInSamples)
{
    // Attack is measured in steps from 0 to 1; decay, release: steps until the end level.
    struct Case { const char* name; double rate; float a, d, s, r; int stage; int expected; int tolerance; };
    const Case cases[] = {
        { "attack 1 s at 48 kHz",  48000.0, 1.0f,  0.1f, 0.5f, 0.1f, AnalogADSR::attack, 48000, 1 },
        { "attack 10 ms at 44.1",  44100.0, 0.01f, 0.1f, 0.5f, 0.1f, AnalogADSR::attack, 441, 1 },
        { "attack 0: one step",    48000.0, 0.0f,  0.1f, 0.5f, 0.1f, AnalogADSR::attack, 1, 0 },
        { "decay 0: one step",     48000.0, 0.0f,  0.0f, 0.5f, 0.1f, AnalogADSR::decay, 1, 0 },
        { "sustain 1: one step",   48000.0, 0.0f,  2.0f, 1.0f, 0.1f, AnalogADSR::decay, 1, 0 },
        { "release 0: one step",   48000.0, 0.0f,  0.0f, 0.5f, 0.0f, AnalogADSR::release, 1, 0 },
    };
    for (const auto& c : cases)
    {
        auto env = make_env (c.rate, c.a, c.d, c.s, c.r);
        env.gate_on();
        // The later stages are measured from a settled sustain.
        if (c.stage != AnalogADSR::attack)
            while (env.stage != AnalogADSR::sustain)
                env.process_sample();
        // To measure the decay, the envelope is retriggered from sustain, and the short attack
        // back to 1 is stepped through first.
        if (c.stage == AnalogADSR::decay)
        {
            env.gate_on();
            steps_in_stage (env, AnalogADSR::attack, 10);
        }
        if (c.stage == AnalogADSR::release)
            env.gate_off();
        const int steps = steps_in_stage (env, c.stage, 1000000);
        // A 1 s attack at 48 kHz takes 48000 steps, and 10 ms at 44.1 kHz takes 441, each within
        // one step. A zero-length segment takes exactly one.
        EXPECT_NEAR (steps, c.expected, c.tolerance) << c.name;
    }
}

TEST (AnalogADSR, LevelsFollowTheExponentialOfEachSegment)
{
    // After k attack steps from 0 the level is (1 + ratio)(1 - coef^k).
    auto env = make_env (48000.0, 0.5f, 0.25f, 0.4f, 0.5f);
    env.gate_on();
    env.process (1000);
    // With the default attack ratio 0.3, the factor is 1 + 0.3 = 1.3, so the curve aims above 1
    // and crosses it in finite time.
    const double expected = 1.3 * (1.0 - std::pow (env.attack_coef, 1000));
    EXPECT_NEAR (env.output, expected, 1e-9);

    while (env.stage != AnalogADSR::sustain)
        env.process_sample();
    // Sustain is reached exactly at 0.4 and holds there.
    EXPECT_FLOAT_EQ ((float) env.output, 0.4f);
    env.process (100);
    EXPECT_FLOAT_EQ ((float) env.output, 0.4f);

    // Decay/release ratio 0.0001: the release reaches 0 at its length within a few steps.
    env.gate_off();
    EXPECT_EQ (env.stage, AnalogADSR::release);
    const int steps = steps_in_stage (env, AnalogADSR::release, 100000);
    EXPECT_GT (steps, 0);
    // A 0.5 s release at 48000 samples per second is 24000 steps, the upper bound here.
    EXPECT_LE (steps, 24000);
    EXPECT_EQ (env.stage, AnalogADSR::idle);
    EXPECT_EQ (env.output, 0.0);
}

TEST (AnalogADSR, SustainFollowsItsParameterWhileHeld)
{
    auto env = make_env (48000.0, 0.0f, 0.0f, 0.5f, 0.1f);
    env.gate_on();
    env.process (4);
    ASSERT_EQ (env.stage, AnalogADSR::sustain);
    env.update (32, 0.0f, 0.0f, 0.25f, 0.1f, 0.3f, 0.0001f, 1.0f);
    // A new sustain level takes effect on the very next sample, with no glide.
    EXPECT_FLOAT_EQ (env.process_sample(), 0.25f);
}

TEST (AnalogADSR, GateOnFromEveryStageContinuesFromTheCurrentLevel)
{
    for (int stage : { (int) AnalogADSR::attack, (int) AnalogADSR::decay, (int) AnalogADSR::sustain, (int) AnalogADSR::release })
    {
        auto env = make_env (48000.0, 0.01f, 0.01f, 0.5f, 0.05f);
        env.gate_on();
        // For the release case, the loop switches the gate off as soon as sustain is reached.
        while (env.stage != stage)
        {
            if (env.stage == AnalogADSR::sustain)
                env.gate_off();
            env.process_sample();
        }
        env.process_sample();
        const double level = env.output;
        // A retrigger from any stage re-enters attack with attack_hold set and starts from the
        // current level, not from zero.
        env.gate_on();
        EXPECT_EQ (env.stage, AnalogADSR::attack) << stage;
        EXPECT_TRUE (env.attack_hold) << stage;
        env.process_sample();
        EXPECT_GE (env.output, level) << stage;
        EXPECT_TRUE (std::isfinite (env.output)) << stage;
    }
}

TEST (AnalogADSR, GateOffFromEveryStageReleasesToIdle)
{
    for (int stage : { (int) AnalogADSR::attack, (int) AnalogADSR::decay, (int) AnalogADSR::sustain })
    {
        auto env = make_env (48000.0, 0.01f, 0.01f, 0.5f, 0.02f);
        env.gate_on();
        while (env.stage != stage)
            env.process_sample();
        env.gate_off();
        EXPECT_EQ (env.stage, AnalogADSR::release) << stage;
        EXPECT_GT (steps_in_stage (env, AnalogADSR::release, 100000), 0) << stage;
        // Release ends in idle with the output exactly 0.
        EXPECT_EQ (env.output, 0.0) << stage;
    }
    AnalogADSR idle_env;
    vexa::adsr_reset (idle_env);
    // Both gate-offs leave an idle envelope idle, and neither sets fast_release.
    idle_env.gate_off();
    idle_env.gate_off_fast();
    EXPECT_EQ (idle_env.stage, AnalogADSR::idle);
    EXPECT_FALSE (idle_env.fast_release);
}

TEST (AnalogADSR, RetriggeredAttackKeepsItsTimeUntilItCompletes)
{
    auto env = make_env (48000.0, 0.1f, 0.1f, 0.5f, 0.1f);
    env.gate_on();
    env.process (100);
    // The retrigger sets attack_hold, so the update below keeps the running attack's 0.1 s, which
    // is 4800 samples.
    env.gate_on();
    env.update (32, 1.0f, 0.1f, 0.5f, 0.1f, 0.3f, 0.0001f, 1.0f);
    EXPECT_NEAR (env.attack_rate, 4800.0, 0.01);
    while (env.stage == AnalogADSR::attack)
        env.process_sample();
    // Once the attack completes the hold clears, and the next update applies the new 1 s, which is
    // 48000 samples.
    EXPECT_FALSE (env.attack_hold);
    env.update (32, 1.0f, 0.1f, 0.5f, 0.1f, 0.3f, 0.0001f, 1.0f);
    EXPECT_NEAR (env.attack_rate, 48000.0, 0.01);
}

TEST (AnalogADSR, FastReleaseAppliesAtTheNextUpdateAndGateOnClearsIt)
{
    auto env = make_env (48000.0, 0.0f, 0.0f, 0.5f, 2.0f);
    env.gate_on();
    env.process (4);
    env.gate_off_fast();
    EXPECT_EQ (env.stage, AnalogADSR::release);
    // The fast flag does not change the rate yet: 2 s at 48000 is still 96000 samples.
    EXPECT_DOUBLE_EQ (env.release_rate, 96000.0);
    env.update (32, 0.0f, 0.0f, 0.5f, 2.0f, 0.3f, 0.0001f, 1.0f);
    // At the next update the fast release rate replaces it: 240 samples, which is 5 ms at 48 kHz.
    EXPECT_DOUBLE_EQ (env.release_rate, 240.0);
    EXPECT_LE (steps_in_stage (env, AnalogADSR::release, 1000), 240);

    env.gate_on();
    // gate_on clears the flag, so the next update restores the 2 s release.
    EXPECT_FALSE (env.fast_release);
    env.update (32, 0.0f, 0.0f, 0.5f, 2.0f, 0.3f, 0.0001f, 1.0f);
    EXPECT_DOUBLE_EQ (env.release_rate, 96000.0);
}

TEST (AnalogADSR, RestartBeginsAtZeroAndKillStopsAtOnce)
{
    auto env = make_env (48000.0, 0.01f, 0.01f, 0.5f, 0.5f);
    env.gate_on();
    env.process (2000);
    env.gate_off();
    env.process (10);
    // restart drops the level to 0 before the new attack; kill goes to idle with no release.
    env.restart();
    EXPECT_EQ (env.output, 0.0);
    EXPECT_EQ (env.stage, AnalogADSR::attack);
    env.kill();
    EXPECT_EQ (env.stage, AnalogADSR::idle);
    EXPECT_EQ (env.output, 0.0);
    EXPECT_FALSE (env.attack_hold);
}

TEST (AnalogADSR, ExtremeSlopesAndTimesStayFinite)
{
    const float ratios[] = { 0.0f, 1e-12f, 0.0001f, 100.0f, 1e9f };
    for (float ra : ratios)
        for (float rdr : ratios)
        {
            // All 25 ratio pairs, from 0 up to 1e9, must give finite output within 0 to 1 on every
            // sample, before and after the gate-off at sample 500.
            auto env = make_env (44100.0, 0.002f, 0.003f, 0.3f, 0.002f, ra, rdr);
            env.gate_on();
            vexa::test::RealtimeGuard guard;
            for (int i = 0; i < 1000; ++i)
            {
                if (i == 500)
                    env.gate_off();
                const float v = env.process_sample();
                ASSERT_TRUE (std::isfinite (v)) << ra << " " << rdr;
                ASSERT_GE (v, 0.0f);
                ASSERT_LE (v, 1.0f);
            }
        }
}

TEST (AnalogADSRShape, MarksTheStagesOfARenderedEnvelope)
{
    // decay_start near 100 is consistent with a 0.1 attack at 1000 per second.
    const vexa::AnalogADSRShape shape (1000.0, 0.1f, 0.1f, 0.5f, 50, 0.1f, 0.3f, 0.0001f);
    EXPECT_EQ (shape.levels[0], 0.0f);
    EXPECT_NEAR (shape.decay_start, 100, 1);
    EXPECT_FLOAT_EQ (shape.levels[shape.decay_start], 1.0f);
    EXPECT_GT (shape.sustain_start, shape.decay_start);
    EXPECT_FLOAT_EQ (shape.levels[shape.sustain_start], 0.5f);
    EXPECT_EQ (shape.release_start, shape.sustain_start + 49);
    EXPECT_EQ (shape.end, shape.levels.size() - 1);
    EXPECT_EQ (shape.levels.getLast(), 0.0f);
}
