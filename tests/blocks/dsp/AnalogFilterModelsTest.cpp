/*
 * Tests six analog filter models built by factory functions, then the ladder kernels that run
 * several ladders at once. The first test reads the fields of fresh, unprepared models. AnyModel
 * wraps any model behind set, prepare, reset and process, so that run_sine and rms_db can measure
 * level and stability over all six the same way. The later tests check that process_ladder_pair
 * and process_ladder_group give exactly what separate ladders give, under each kernel this
 * processor can run. The kernel in use is process-wide state, so each ladder test that switches it
 * restores the best kernel afterwards.
 */
#include "blocks/dsp/AnalogFilterModels.h"
#include "blocks/dsp/LadderGroup.h"
#include "dsp/SaturationCurves.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vexa
{
TEST (AnalogFilterModels, MadeUnpreparedWithTheirOversamplingRatio)
{
    // Each factory returns a new model that has not been prepared, so the rate fields still hold
    // -1.
    auto oberheim = make_oberheim1_filter();
    auto ladder = make_valimaki_ladder();
    auto steiner = make_steiner_parker1_filter();
    auto steiner24 = make_steiner_parker_filter24();
    auto diode = make_diode_filter();
    auto korg = make_korg1_filter();

    // The ladder alone runs at four times the rate.
    struct Row
    {
        const char* name;
        const OversamplingSlot* slot;
        const DcBlocker* dc;
        double rate;
        int factor;
    };
    // The rows point into the models above, which live until the end of the test; the two-stage
    // steiner24 gets one row for each stage.
    const Row rows[] = {
        { "oberheim", &oberheim->oversampling, &oberheim->dc_blocker, oberheim->sample_rate, 1 },
        { "ladder", &ladder->oversampling, &ladder->dc_blocker, ladder->sample_rate, 2 },
        { "steiner", &steiner->oversampling, &steiner->dc_blocker, steiner->sample_rate, 1 },
        { "steiner24 a", &steiner24->first.oversampling, &steiner24->first.dc_blocker, steiner24->first.sample_rate, 1 },
        { "steiner24 b", &steiner24->second.oversampling, &steiner24->second.dc_blocker, steiner24->second.sample_rate, 1 },
        { "diode", &diode->oversampling, &diode->dc_blocker, diode->sample_rate, 1 },
        { "korg", &korg->oversampling, &korg->dc_blocker, korg->sample_rate, 1 },
    };
    for (const auto& row : rows)
    {
        // SCOPED_TRACE adds the row name to every failure inside the loop, so a failed field shows
        // which model it came from.
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.rate, -1.0);
        EXPECT_EQ (row.slot->get_factor(), row.factor);
        EXPECT_NE (row.slot->get_oversampler(), nullptr);
        EXPECT_EQ (row.slot->get_rate(), -1.0);
        // Every DC blocker starts with a pole of 0.995 and empty states.
        EXPECT_EQ (row.dc->r, 0.995f);
        EXPECT_EQ (row.dc->x1 + row.dc->y1, 0.0f);
    }

    EXPECT_EQ (oberheim->cutoff, 350.0);
    EXPECT_EQ (oberheim->drive, 1.0);
    for (const auto& stage : oberheim->stages)
    {
        // Each Oberheim stage holds a coefficient of -1 until it is prepared, with its state at
        // zero.
        EXPECT_EQ (stage.g, -1.0);
        EXPECT_EQ (stage.z, 0.0);
    }
    EXPECT_EQ (ladder->a0, 1.0);
    EXPECT_EQ (ladder->output_gain, 1.0f);
    EXPECT_EQ (steiner->drive, 4.0);

    // Only the diode's first stage has a0 of 1; the three stages after it start at 0.5.
    EXPECT_EQ (diode->stages[0].a0, 1.0);
    for (int i : { 1, 2, 3 })
        EXPECT_EQ (diode->stages[(size_t) i].a0, 0.5);
    for (const auto* ramp : { &diode->input_norm, &diode->gain_comp, &diode->feedback })
    {
        EXPECT_EQ (ramp->ramp_seconds, 0.02f);
        EXPECT_TRUE (ramp->jump_next);
        EXPECT_EQ (ramp->sample_rate, -1.0);
    }
    EXPECT_EQ (diode->cutoff, 350.0);
    EXPECT_EQ (diode->drive, 4.0);
    // The default norm is the reciprocal of tanh_pade at the default drive of 4.
    EXPECT_FLOAT_EQ (diode->norm, 1.0f / tanh_pade (4.0f));

    for (const auto* s : { &korg->lowpass_a, &korg->lowpass_b, &korg->highpass_c })
    {
        EXPECT_EQ (s->cutoff, 350.0);
        EXPECT_EQ (s->alpha, 1.0);
        EXPECT_EQ (s->beta, 1.0);
        EXPECT_EQ (s->z, 0.0);
    }
    EXPECT_EQ (korg->cutoff, 350.0);
    EXPECT_EQ (korg->drive, 3.2);

    // Every call makes a new model.
    EXPECT_NE (make_diode_filter(), diode);
}
}

namespace vexa
{
namespace
{
    // One rate both prepares the models and generates the test sines.
    constexpr double rate = 44100.0;

    // One model behind the common operations, for tables over all six.
    struct AnyModel
    {
        const char* name;
        std::function<void (float, float)> set;
        std::function<void (double)> prepare;
        std::function<void()> reset;
        std::function<void (float*, int)> process;
    };

    template <typename M>
    AnyModel wrap (const char* name, std::shared_ptr<M> m)
    {
        return { name, [m] (float c, float r) { m->set (c, r); }, [m] (double sr) { m->prepare (sr); },
                 [m] { m->reset(); }, [m] (float* x, int n) { m->process (x, n); } };
    }

    std::vector<AnyModel> all_models()
    {
        return { wrap ("SIMPLE", make_oberheim1_filter()),       wrap ("LADDER", make_valimaki_ladder()),
                 wrap ("DIRTY", make_steiner_parker1_filter()),  wrap ("DIRTY B", make_steiner_parker_filter24()),
                 wrap ("ACID", make_diode_filter()),             wrap ("CREAM", make_korg1_filter()) };
    }

    // Runs a sine of the given amplitude through the model in blocks of 32, with the cut-off set
    // before every block as the filter block does, and returns the output after `settle` seconds.
    std::vector<float> run_sine (const AnyModel& m, float hz, float amplitude, float cutoff, float reso,
                                 double seconds = 0.5, double settle = 0.25)
    {
        // For the defaults, 0.5 s gives 22050 samples; stepping by 32 makes 690 blocks (22080
        // samples), and settle 11025 keeps blocks from start 11040 on, which is 345 blocks or
        // 11040 samples.
        const int total = (int) (seconds * rate);
        std::vector<float> out;
        float block[32];
        for (int start = 0; start < total; start += 32)
        {
            for (int i = 0; i < 32; ++i)
                block[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (start + i) / rate);
            // The cut-off is set again before every block, so models that smooth or recompute
            // their settings in set are exercised as they are in use.
            m.set (cutoff, reso);
            m.process (block, 32);
            if (start >= (int) (settle * rate))
                out.insert (out.end(), block, block + 32);
        }
        return out;
    }

    double rms_db (const std::vector<float>& y)
    {
        double sum = 0.0;
        for (float v : y)
            sum += (double) v * v;
        // This is the mean power in dB, so a 0.25 sine lies near -15 dB; the tiny term keeps log10
        // finite when the output is all zeros.
        return 10.0 * std::log10 (sum / (double) y.size() + 1.0e-30);
    }
}

// The block drives the models at a quarter of the signal level: a full-scale note arrives at 0.25.
TEST (AnalogFilterModels, EveryModelIsALowpass)
{
    for (auto& m : all_models())
    {
        SCOPED_TRACE (m.name);
        m.prepare (rate);
        // With the cut-off at 1 kHz, 100 Hz sits a decade below it and 10 kHz a decade above.
        const double pass = rms_db (run_sine (m, 100.0f, 0.25f, 1000.0f, 0.0f));
        // The reset clears the pass-band run's state so that it cannot leak into the stop-band
        // measurement.
        m.reset();
        const double stop = rms_db (run_sine (m, 10000.0f, 0.25f, 1000.0f, 0.0f));
        EXPECT_GT (pass - stop, 20.0) << "100 Hz " << pass << " dB, 10 kHz " << stop << " dB";
        // The pass band keeps the level within a few dB (the cores saturate softly).
        EXPECT_NEAR (pass, 20.0 * std::log10 (0.25 / std::sqrt (2.0)), 6.0);
    }
}

TEST (AnalogFilterModels, LadderInvertsThePassBand)
{
    auto ladder = make_valimaki_ladder();
    auto simple = make_oberheim1_filter();
    const auto l = wrap ("LADDER", ladder);
    const auto s = wrap ("SIMPLE", simple);
    l.prepare (rate);
    s.prepare (rate);
    // Both models get the same settings and input, so the settled outputs can be compared sample
    // by sample.
    const auto yl = run_sine (l, 100.0f, 0.25f, 1000.0f, 0.0f);
    const auto ys = run_sine (s, 100.0f, 0.25f, 1000.0f, 0.0f);
    double correlation = 0.0;
    for (size_t i = 0; i < yl.size(); ++i)
        correlation += (double) yl[i] * ys[i];
    // A negative sum of products means the ladder's 100 Hz output has the opposite sign to the
    // SIMPLE model's output.
    EXPECT_LT (correlation, 0.0);
}

// Ten seconds of full-scale noise at full resonance leave every model finite and bounded.
TEST (AnalogFilterModels, FullScaleNoiseAtFullResonanceStaysFinite)
{
    // The fixed seed makes the noise repeatable; the generator is not reseeded, so each model gets
    // a different stretch of it.
    juce::Random random (17);
    for (auto& m : all_models())
    {
        SCOPED_TRACE (m.name);
        m.prepare (rate);
        float block[32];
        float peak = 0.0f;
        bool finite = true;
        {
            test::RealtimeGuard guard;
            // Ten seconds at 44.1 kHz is 441000 samples, run as 13782 blocks of 32, the last block
            // reaching a little past the end.
            for (int start = 0; start < (int) (10.0 * rate); start += 32)
            {
                for (auto& v : block)
                    v = random.nextFloat() * 2.0f - 1.0f;
                m.set (1000.0f, 1.0f);
                m.process (block, 32);
                for (float v : block)
                {
                    // Once one sample is not finite, the flag stays false for the rest of the run.
                    finite = finite && std::isfinite (v);
                    peak = std::max (peak, std::abs (v));
                }
            }
        }
        EXPECT_TRUE (finite);
        EXPECT_LT (peak, 20.0f);
    }
}

TEST (AnalogFilterModels, CutoffDependentSettings)
{
    auto ladder = make_valimaki_ladder();
    // Each model is prepared before set is called, because the settings tested here depend on the
    // rate.
    ladder->prepare (rate);
    auto diode = make_diode_filter();
    diode->prepare (rate);
    auto steiner24 = make_steiner_parker_filter24();
    steiner24->prepare (rate);

    // The ladder's cut-off stops at 22 kHz and its feedback eases off toward it.
    for (float hz : { 22000.0f, 30000.0f })
    {
        ladder->set (hz, 0.5f);
        // Both 22 kHz and 30 kHz give the same k of about 0.533, showing that the cut-off is
        // clamped before the feedback eases off.
        EXPECT_NEAR (ladder->k, 4.0 * 0.5 * (1.0 - 22000.0 / 30000.0), 1.0e-9) << hz;
    }
    ladder->set (10.0f, 0.5f);
    // Far below the clamp the feedback is the full 4 x 0.5 = 2.
    EXPECT_NEAR (ladder->k, 2.0, 0.001);

    // The diode's resonance fades out between 10 and 20 kHz.
    struct Case { float hz; float k_target; };
    // At or below 10 kHz the target is 1 + 16 x 0.5 = 9; at 15 kHz, halfway through the fade, it
    // is 1 + 8 x 0.5 = 5; from 20 kHz up only 1 is left.
    for (const auto& c : { Case { 20000.0f, 1.0f }, Case { 25000.0f, 1.0f }, Case { 10000.0f, 1.0f + 16.0f * 0.5f },
                           Case { 500.0f, 1.0f + 16.0f * 0.5f }, Case { 15000.0f, 1.0f + 8.0f * 0.5f } })
    {
        diode->set (c.hz, 0.5f);
        // This reads the ramp's target, not its current value, so no smoothing time needs to pass.
        EXPECT_FLOAT_EQ (diode->feedback.value.getTargetValue(), c.k_target) << c.hz;
    }

    // The second stage sits a little below the first and is held at 10 Hz.
    steiner24->set (10.0f, 0.5f);
    // At a request of 10 Hz the first stage sits at 10 plus a fixed offset while the second stays
    // at exactly 10.
    EXPECT_FLOAT_EQ ((float) steiner24->first.cutoff, 10.0f + 2.172187f);
    EXPECT_EQ (steiner24->second.cutoff, 10.0);
}

TEST (AnalogFilterModels, ResetKeepsTheStatesTheModelsDoNotClear)
{
    auto ladder = make_valimaki_ladder();
    auto korg = make_korg1_filter();
    ladder->prepare (rate);
    korg->prepare (rate);
    float block[32];
    for (auto& v : block)
        v = 0.8f;
    ladder->set (500.0f, 0.3f);
    korg->set (500.0f, 0.3f);
    ladder->process (block, 32);
    korg->process (block, 32);
    // The states are copied now so they can be compared after the reset.
    const auto ladder_states = ladder->y;
    const double second_lowpass = korg->lowpass_b.z;
    // These asserts make sure the block moved the states, so the equality checks after the reset
    // cannot pass just because everything is zero.
    ASSERT_NE (ladder_states[0], 0.0);
    ASSERT_NE (second_lowpass, 0.0);

    // The reset clears the ladder's g and the Korg's lowpass_a and highpass_c, but keeps the
    // ladder's y states and the Korg's lowpass_b state.
    ladder->reset();
    korg->reset();
    EXPECT_EQ (ladder->y, ladder_states);
    EXPECT_EQ (ladder->g, 0.0);
    EXPECT_EQ (korg->lowpass_b.z, second_lowpass);
    EXPECT_EQ (korg->lowpass_a.z, 0.0);
    EXPECT_EQ (korg->highpass_c.z, 0.0);
}
}

namespace vexa
{
namespace
{
    // Every ladder kernel this processor runs, each made the one in use while it is visited, so
    // that a machine without the widest instructions still tests what it runs.
    template <typename Body>
    void for_each_ladder_kernel (Body&& body)
    {
        // Kernels this processor cannot run are skipped, so the set visited depends on the
        // machine.
        for (auto kernel : { LadderKernel::baseline, LadderKernel::avx, LadderKernel::avx_fma, LadderKernel::avx512_fma })
        {
            if (! ladder_kernel_runs_here (kernel))
                continue;
            SCOPED_TRACE ("kernel " + std::to_string ((int) kernel));
            use_ladder_kernel (kernel);
            body (kernel);
        }
        use_ladder_kernel (best_ladder_kernel());
    }
}

// The stereo ladder must be each channel's own ladder exactly: quiet and clamping levels, low and
// high cut-offs, resonance up to self-oscillation, channels that differ, and an oversampling
// other than the ladder's own, which takes the whole-block path.
TEST (AnalogFilterModels, LadderPairIsBitForBitTwoSingleLadders)
{
    struct Row
    {
        float cutoff_left, cutoff_right, resonance, level;
        // The default factor of 2 is the ladder's own; the last row uses 3 to reach the
        // whole-block path.
        int oversampling = 2;
    };
    const Row rows[] = {
        { 1800.0f, 1800.0f, 0.35f, 0.25f },
        { 200.0f, 9000.0f, 0.0f, 1.0f },
        { 5000.0f, 700.0f, 1.0f, 8.0f },   // drives the saturation past its clamps
        { 900.0f, 900.0f, 0.5f, 3.0e-8f }, // near silence, where the oversamplers flush their states
        { 3000.0f, 2500.0f, 0.8f, 1.0f, 3 },
    };
    for_each_ladder_kernel ([&] (LadderKernel)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.cutoff_left);
            auto single_left = make_valimaki_ladder(), single_right = make_valimaki_ladder();
            auto pair_left = make_valimaki_ladder(), pair_right = make_valimaki_ladder();
            // All four ladders get the same factor and rate, so the pair starts from exactly the
            // same state as the single ladders.
            for (auto* l : { single_left.get(), single_right.get(), pair_left.get(), pair_right.get() })
            {
                l->oversampling.set_factor (row.oversampling);
                l->prepare (48000.0);
            }

            // The seed is set again for each row and each kernel, so every run sees the same
            // noise.
            juce::Random random (5);
            float a[32], b[32], c[32], d[32];
            int differing = 0;
            {
                test::RealtimeGuard guard;
                for (int block = 0; block < 300; ++block)
                {
                    for (int i = 0; i < 32; ++i)
                    {
                        // The single ladders and the pair get copies of the same input, noise on
                        // the left and a sine on the right, and each processes its own copy in
                        // place.
                        a[i] = c[i] = row.level * (random.nextFloat() * 2.0f - 1.0f);
                        b[i] = d[i] = row.level * std::sin (0.05f * (float) (block * 32 + i));
                    }
                    single_left->set (row.cutoff_left, row.resonance);
                    pair_left->set (row.cutoff_left, row.resonance);
                    single_right->set (row.cutoff_right, row.resonance);
                    pair_right->set (row.cutoff_right, row.resonance);
                    single_left->process (a, 32);
                    single_right->process (b, 32);
                    process_ladder_pair (*pair_left, *pair_right, c, d, 32);
                    for (int i = 0; i < 32; ++i)
                        differing += (a[i] != c[i]) + (b[i] != d[i]);
                }
            }
            EXPECT_EQ (differing, 0);
        }
    });
}
}

namespace vexa
{
// Voices run side by side must each be what their own stereo ladder alone gives: groups narrower
// and wider than one pass, voices set apart, blocks of changing length.
TEST (AnalogFilterModels, LadderGroupIsBitForBitEachVoiceAlone)
{
    struct Voice
    {
        float cutoff, resonance, level;
    };
    const Voice settings[] = {
        { 1800.0f, 0.35f, 0.25f }, { 200.0f, 0.0f, 1.0f }, { 5000.0f, 1.0f, 8.0f },
        { 900.0f, 0.5f, 3.0e-8f }, { 12000.0f, 0.8f, 0.5f }, { 60.0f, 0.2f, 2.0f },
    };
    for_each_ladder_kernel ([&] (LadderKernel)
    {
        for (int count : { 1, 2, 3, 6, 8, 11 })
        {
            SCOPED_TRACE (count);
            struct Side
            {
                // Each Side owns two fresh ladders and their in-place buffers.
                std::shared_ptr<ValimakiLadder> left = make_valimaki_ladder(), right = make_valimaki_ladder();
                float x_left[32], x_right[32];
            };
            // The two vectors hold separate ladders, so the grouped run cannot share state with
            // the reference run.
            std::vector<Side> alone ((size_t) count), grouped ((size_t) count);
            for (auto* sides : { &alone, &grouped })
                for (auto& side : *sides)
                    for (auto* l : { side.left.get(), side.right.get() })
                        l->prepare (48000.0);

            // The jobs point into the grouped vector's elements, which stay valid because that
            // vector is never resized.
            std::vector<LadderJob> jobs;
            for (auto& side : grouped)
                jobs.push_back ({ side.left.get(), side.right.get(), side.x_left, side.x_right });
            juce::Random random (7);
            int differing = 0;
            {
                test::RealtimeGuard guard;
                for (int block = 0; block < 200; ++block)
                {
                    // The block lengths go 1, 8, 15, 22, 29, 4, and so on; 7 has no common factor
                    // with 32, so every length from 1 to 32 comes up.
                    const int n = 1 + (block * 7) % 32;
                    for (size_t v = 0; v < (size_t) count; ++v)
                    {
                        // With more than six voices the settings repeat, for example voice 7
                        // reuses settings[1], but the cut-off factor 1 + 0.1v still sets those
                        // voices apart.
                        const auto& s = settings[v % std::size (settings)];
                        for (int i = 0; i < n; ++i)
                        {
                            alone[v].x_left[i] = grouped[v].x_left[i] = s.level * (random.nextFloat() * 2.0f - 1.0f);
                            alone[v].x_right[i] = grouped[v].x_right[i] = s.level * std::sin (0.03f * (float) (v + 1) * (float) (block * 32 + i));
                        }
                        for (auto* side : { &alone[v], &grouped[v] })
                        {
                            side->left->set (s.cutoff * (1.0f + 0.1f * (float) v), s.resonance);
                            side->right->set (s.cutoff * 1.1f, s.resonance);
                        }
                        // The reference for each voice is its own pair, run on its own.
                        process_ladder_pair (*alone[v].left, *alone[v].right, alone[v].x_left, alone[v].x_right, n);
                    }
                    // One call runs all the voices in the group, so groups wider than one pass are
                    // split up inside the call.
                    process_ladder_group (jobs.data(), count, n);
                    for (size_t v = 0; v < (size_t) count; ++v)
                        for (int i = 0; i < n; ++i)
                            differing += (alone[v].x_left[i] != grouped[v].x_left[i]) + (alone[v].x_right[i] != grouped[v].x_right[i]);
                }
            }
            EXPECT_EQ (differing, 0);
        }
    });
}
}

namespace vexa
{
// Each kernel computes the same ladders, from quiet to clamping levels and up to self-oscillation:
// the unfused ones bit for bit as the baseline, the fused ones bit for bit as each other and within
// -120 dB of the baseline. The ladders' double states show what the float output may hide.
TEST (AnalogFilterModels, EveryLadderKernelComputesTheSameLadders)
{
    struct Voice
    {
        float cutoff, resonance, level;
    };
    const Voice settings[] = { { 1800.0f, 0.35f, 0.25f }, { 5000.0f, 1.0f, 8.0f }, { 300.0f, 0.9f, 1.0f } };
    // Three voices of two channels each give six ladders, run for 1500 blocks of 32 samples.
    constexpr int voices = (int) std::size (settings), blocks = 1500;
    struct Render
    {
        std::vector<float> out;
        std::vector<double> states;
    };

    // Five seconds of all voices through the kernel in use.
    const auto render = [&]
    {
        std::vector<std::shared_ptr<ValimakiLadder>> ladders;
        for (int c = 0; c < 2 * voices; ++c)
        {
            ladders.push_back (make_valimaki_ladder());
            ladders.back()->prepare (48000.0);
        }
        Render r;
        float x[2 * voices][32];
        // Each job ties one voice's left and right ladders to the matching two rows of x, which
        // are refilled in place every block.
        LadderJob jobs[voices];
        for (int v = 0; v < voices; ++v)
            jobs[v] = { ladders[(size_t) (2 * v)].get(), ladders[(size_t) (2 * v + 1)].get(), x[2 * v], x[2 * v + 1] };
        // Reseeding inside render gives every kernel exactly the same input.
        juce::Random random (3);
        for (int block = 0; block < blocks; ++block)
        {
            for (int v = 0; v < voices; ++v)
            {
                const auto& s = settings[v];
                for (int i = 0; i < 32; ++i)
                {
                    x[2 * v][i] = s.level * (random.nextFloat() * 2.0f - 1.0f);
                    x[2 * v + 1][i] = s.level * std::sin (0.02f * (float) (block * 32 + i));
                }
                jobs[v].left->set (s.cutoff, s.resonance);
                jobs[v].right->set (s.cutoff * 1.2f, s.resonance);
            }
            process_ladder_group (jobs, voices, 32);
            for (auto& channel : x)
                r.out.insert (r.out.end(), channel, channel + 32);
        }
        // The double y states of every ladder are collected, since float outputs can round the
        // same even when the states differ.
        for (const auto& ladder : ladders)
            r.states.insert (r.states.end(), ladder->y.begin(), ladder->y.end());
        return r;
    };

    // The baseline is chosen explicitly, so the reference does not depend on whichever kernel is
    // in use when the test starts.
    use_ladder_kernel (LadderKernel::baseline);
    const auto reference = render();
    float peak = 0.0f;
    for (float v : reference.out)
        peak = std::max (peak, std::abs (v));
    // The tolerance for the fused kernels scales with this peak, so the reference has to carry a
    // real signal.
    ASSERT_GT (peak, 0.1f);

    std::vector<Render> fused;
    for_each_ladder_kernel ([&] (LadderKernel kernel)
    {
        auto r = render();
        float worst = 0.0f;
        for (size_t i = 0; i < r.out.size(); ++i)
            worst = std::max (worst, std::abs (r.out[i] - reference.out[i]));
        if (kernel == LadderKernel::avx_fma || kernel == LadderKernel::avx512_fma)
        {
            // 1e-6 of the peak is -120 dB; the first fused kernel's states become the reference
            // for any fused kernel after it.
            EXPECT_LE (worst, 1.0e-6f * peak);
            if (! fused.empty())
            {
                EXPECT_EQ (r.states, fused.front().states);
            }
            fused.push_back (std::move (r));
        }
        else
        {
            // The unfused kernels must match the baseline exactly, both in output and in every
            // state.
            EXPECT_EQ (worst, 0.0f);
            EXPECT_EQ (r.states, reference.states);
        }
    });
}
}
