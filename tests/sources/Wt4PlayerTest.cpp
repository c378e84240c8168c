/*
 * Checks the wavetable player and its helpers. iris_pos_to_weights maps a position to four layer
 * weights. MipLevelChooser picks a table level for a read speed, with hysteresis. VariantChooser
 * glides between adjacent members of an eight-member set. LayerWeightReader glides the position
 * and reads the envelope weights. Wt4Player combines them: it needs prepare, then start with a
 * sample, before render. The play helper calls set_params before every render of up to 32 samples,
 * inside a real-time guard. The tests cover pitch, member choice, finite output for empty or
 * extreme input, and bit-identical output for any block size.
 */
#include "sources/Wt4Player.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include "support/Measure.h"

namespace vexa
{
namespace
{
    // The output sample rate used by every player and by level_at.
    constexpr double rate = 48000.0;

    // 56320 Hz = 256 x 220 Hz: a partial at bin 8 of a 2048-sample table plays 220 Hz at speed 1.
    std::shared_ptr<NMFSet> single_partial_set (std::initializer_list<std::pair<int, float>> partials)
    {
        // Each of the four layers gets the same partials and a flat envelope of 512 ones, so the
        // layer weights do not change the tone.
        auto set = std::make_shared<NMFSet> (true);
        set->sample_rate = 56320.0;
        set->pitch = 220.0;
        for (size_t k = 0; k < 4; ++k)
        {
            auto spec = std::make_shared<WtSpec> (1024);
            for (auto [bin, magnitude] : partials)
                spec->set_partial (bin, magnitude, 0.0f);
            set->specs[k] = spec;
            auto env = std::make_shared<WtEnv>();
            env->values.assign (512, 1.0f);
            set->envs[k] = env;
        }
        return set;
    }


    // A single-frequency DFT over the whole buffer, scaled by 2/N so that a sine of amplitude a
    // reads about a.
    double level_at (const std::vector<float>& y, double hz)
    {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < y.size(); ++i)
            sum += static_cast<double> (y[i]) * std::polar (1.0, -2.0 * M_PI * hz * static_cast<double> (i) / rate);
        return std::abs (sum) * 2.0 / static_cast<double> (y.size());
    }

    // Renders blocks of 32 with the parameters set once per block, inside the real-time guard.
    std::vector<float> play (Wt4Player& player, int samples, float frequency, float pos, float pure, float wtf, float smooth)
    {
        std::vector<float> out (static_cast<size_t> (samples));
        test::RealtimeGuard guard;
        // The last block is shortened when samples is not a multiple of 32.
        for (int start = 0; start < samples; start += 32)
        {
            player.set_params (pos, pure, wtf, smooth);
            player.render (out.data() + start, std::min (32, samples - start), frequency);
        }
        return out;
    }
}

TEST (IrisPosToWeights, LayersFadeInThenOut)
{
    // The cases fit layer k rising over [k/8, (k+1)/8] and falling over [(k+4)/8, (k+5)/8]. At
    // 0.3125, layer 2 is halfway up. At 0.625, layer 0 has just reached 0. At 0 and 1, every layer
    // is silent.
    struct Case { float x; std::array<float, 4> expected; };
    const Case cases[] = {
        { 0.0f, { 0, 0, 0, 0 } }, { 0.125f, { 1, 0, 0, 0 } }, { 0.25f, { 1, 1, 0, 0 } }, { 0.3125f, { 1, 1, 0.5f, 0 } },
        { 0.5f, { 1, 1, 1, 1 } }, { 0.625f, { 0, 1, 1, 1 } }, { 0.875f, { 0, 0, 0, 1 } }, { 1.0f, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (iris_pos_to_weights (c.x), c.expected) << c.x;
}

TEST (MipLevelChooser, LevelsServeDoublingSpeedsWithHysteresis)
{
    MipLevelChooser chooser;
    // The arguments are 8 levels, a table rate of 56320, an output rate of 48000, a set pitch of
    // 220 and a frequency of 220 × 48000 / 56320. Together these make the read speed exactly 1.
    EXPECT_EQ (chooser.init (8, 56320.0, 48000.0, 220.0, 220.0f * 48000.0f / 56320.0f), 0) << "speed 1";

    struct Step { double speed; int level; };
    // Level L covers speeds up to 2^(L+1), and 7 is the highest level. A level is left downward
    // only when the speed falls below 0.75 × 2^L. So level 1 holds at 1.5 and drops at 1.49, level
    // 2 takes speed 8, and 190 stays on level 7.
    const Step steps[] = {
        { 2.0, 0 }, { 2.01, 1 }, { 1.5, 1 }, { 1.49, 0 }, { 4.0, 0 }, { 8.0, 2 }, { 100.0, 6 }, { 1e6, 7 }, { 190.0, 7 }, { 0.1, 0 },
    };
    for (const auto& s : steps)
    {
        if (chooser.needs_change (s.speed))
            chooser.choose (s.speed);
        // From level 0 a speed of 4 first moves to level 1 (up to 4).
        const int expected = s.speed == 4.0 ? 1 : s.level;
        EXPECT_EQ (chooser.get_level(), expected) << s.speed;
    }
    chooser.choose (1e6);
    EXPECT_FALSE (chooser.needs_change (100.0)) << "level 7 holds down to 96";
    EXPECT_EQ (chooser.choose (100.0), 6) << "a fresh choice ignores the hysteresis";
}

TEST (VariantChooser, GlidesThroughOnePairOfMembersAtATime)
{
    // The value maps onto eight members: it lies between get_index()/7 and get_next()/7, and
    // weight() is the share given to the index member.
    VariantChooser v (8);
    v.prepare (1000.0);   // 20-step ramp
    EXPECT_EQ (v.set_initial (0.0f), 1);
    EXPECT_EQ (v.get_index(), 0);
    EXPECT_FLOAT_EQ (v.weight(), 1.0f);

    int previous_index = 0;
    for (int block = 0; block < 40; ++block)
    {
        // The target is 1 for every block, and skip(32) moves the ramp on by one block; the index
        // may advance by at most one member each time.
        v.update (1.0f);
        v.skip (32);
        ASSERT_GE (v.get_index(), previous_index);
        ASSERT_LE (v.get_index(), previous_index + 1) << "one pair per step";
        ASSERT_GE (v.get_value(), static_cast<float> (v.get_index()) / 7.0f - 1e-6f);
        ASSERT_LE (v.get_value(), static_cast<float> (v.get_next()) / 7.0f + 1e-6f);
        previous_index = v.get_index();
    }
    // After 40 blocks the value rests on the last pair, 6 and 7, with all the weight on member 7.
    EXPECT_EQ (v.get_index(), 6);
    EXPECT_EQ (v.get_next(), 7);
    EXPECT_FLOAT_EQ (v.weight(), 0.0f) << "at the upper edge only the next member sounds";

    VariantChooser pure (8);
    pure.prepare (rate);
    pure.set_initial (1.0f);
    EXPECT_EQ (pure.get_index(), 7);
    EXPECT_EQ (pure.get_next(), 7);
    // NaN is handled like 0 and starts on member 0.
    pure.set_initial (std::nanf (""));
    EXPECT_EQ (pure.get_index(), 0);
}

TEST (LayerWeightReader, PositionGlidesTheShorterWayAroundTheCircle)
{
    struct Case { float current, target, expected_jump; };
    const Case cases[] = {
        { 0.9f, -0.05f, -0.1f },   // 0.9 - 1 is within 0.5 of the target
        { -0.9f, 0.8f, -0.9f },    // neither -1.9 nor 0.1 is: glide the long way
        { 0.2f, 0.6f, 0.2f },
    };
    // A flat envelope, so only the position glide is under test.
    std::vector<float> ones (512, 1.0f);
    for (const auto& c : cases)
    {
        LayerWeightReader r;
        r.prepare (rate);
        r.set_env (std::make_shared<Wt4Env> (std::array<const std::vector<float>*, 4> { &ones, &ones, &ones, &ones }));
        r.set_params (c.current, 0.5f, 0.0f);
        // The first set_params takes its position at once. The second starts a glide, so
        // get_position shows the start of the glide, possibly moved by a whole turn, and
        // get_position_target shows the goal.
        EXPECT_FLOAT_EQ (r.get_position(), c.current) << "the first position is taken at once";
        r.set_params (c.target, 0.5f, 0.0f);
        EXPECT_FLOAT_EQ (r.get_position(), c.expected_jump) << c.current << " -> " << c.target;
        EXPECT_FLOAT_EQ (r.get_position_target(), c.target);
    }
}

TEST (LayerWeightReader, RunsGiveWhatSampleBySampleGives)
{
    // Settings per run of 32, with runs at rest in between; "smooth" takes effect at once, so a
    // change of it alone must reach the weights of a run at rest too.
    // Curved envelopes: on a straight line the coarse and the fine reading would agree.
    std::vector<float> rising (512), falling (512);
    for (size_t i = 0; i < rising.size(); ++i)
    {
        const float x = static_cast<float> (i) / 511.0f;
        rising[i] = x * x;
        falling[i] = 1.0f - x * x * x;
    }
    const auto env = std::make_shared<Wt4Env> (std::array<const std::vector<float>*, 4> { &rising, &falling, &rising, &falling });
    struct Setting { float pos, wtf, smooth; };
    // The settings stay still over several runs and then change one parameter at a time: smooth
    // alone at run 3, pos at run 5, wtf at run 8 and smooth again at run 11.
    const Setting settings[] = {
        { 0.3f, 0.5f, 0.0f }, { 0.3f, 0.5f, 0.0f }, { 0.3f, 0.5f, 0.0f }, { 0.3f, 0.5f, 0.7f }, { 0.3f, 0.5f, 0.7f },
        { 0.6f, 0.5f, 0.7f }, { 0.6f, 0.5f, 0.7f }, { 0.6f, 0.5f, 0.7f }, { 0.6f, 0.3f, 0.7f }, { 0.6f, 0.3f, 0.7f },
        { 0.6f, 0.3f, 0.7f }, { 0.6f, 0.3f, 0.2f }, { 0.6f, 0.3f, 0.2f },
    };
    // Both readers get the same settings; one renders each run with next_block, the other calls
    // next once per sample.
    LayerWeightReader runs, samples;
    for (auto* r : { &runs, &samples })
    {
        r->prepare (rate);
        r->set_env (env);
    }
    for (size_t b = 0; b < std::size (settings); ++b)
    {
        const auto& s = settings[b];
        runs.set_params (s.pos, s.wtf, s.smooth);
        samples.set_params (s.pos, s.wtf, s.smooth);
        std::array<float, 4> out[32];
        runs.next_block (out, 32);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (std::memcmp (out[i].data(), samples.next().data(), sizeof (out[i])), 0) << "run " << b << ", sample " << i;
    }
}

TEST (Wt4Player, PlaysTheRequestedPitch)
{
    // The single partial plays the set's 220 Hz at speed 1, so the three frequencies give pitch
    // ratios of 2, 0.5 and 16.
    auto sample = std::make_shared<Wt4Sample> (single_partial_set ({ { 8, 1.0f } }));
    for (float frequency : { 440.0f, 110.0f, 3520.0f })
    {
        Wt4Player player (2);
        player.prepare (rate);
        {
            test::RealtimeGuard guard;
            // start is also inside the guard, so starting must not allocate either.
            player.start (sample, 0.0f, frequency);
        }
        // The arguments are position 0, pure 0, wtf 0.125 and smooth 0, for one second of output.
        const auto out = play (player, 48000, frequency, 0.0f, 0.0f, 0.125f, 0.0f);
        const double cents = 1200.0 * std::log2 (test::measured_hz (out, rate) / frequency);
        EXPECT_NEAR (cents, 0.0, 1.0) << frequency;
        for (float y : out)
            ASSERT_TRUE (std::isfinite (y));
    }
}

TEST (Wt4Player, PureSelectsTheMemberWithFewerPartials)
{
    // Bin 24 is the third harmonic of bin 8; the one-partial member keeps only bin 8.
    auto sample = std::make_shared<Wt4Sample> (single_partial_set ({ { 8, 1.0f }, { 24, 0.5f } }));
    struct Case { float pure; bool third_harmonic; };
    const Case cases[] = { { 0.0f, true }, { 1.0f, false } };
    for (const auto& c : cases)
    {
        Wt4Player player (2);
        player.prepare (rate);
        player.start (sample, c.pure, 440.0f);
        // Pure 1 starts on the last member (7) and pure 0 on the first.
        EXPECT_EQ (player.get_variant().get_index(), c.pure == 1.0f ? 7 : 0);
        auto out = play (player, 9600, 440.0f, 0.0f, c.pure, 0.125f, 0.0f);
        // The first 4800 samples (0.1 s) are dropped before the levels are measured.
        out.erase (out.begin(), out.begin() + 4800);
        // The ratio is the third harmonic (1320 Hz) over the fundamental (440 Hz). Member 0 keeps
        // both partials, 0.5 against 1, while the one-partial member leaves almost nothing at 1320
        // Hz.
        const double ratio = level_at (out, 1320.0) / level_at (out, 440.0);
        if (c.third_harmonic)
            EXPECT_NEAR (ratio, 0.5, 0.01) << c.pure;
        else
            EXPECT_LT (ratio, 1e-3) << c.pure;
    }
}

TEST (Wt4Player, SilentOrExtremeInputsGiveFiniteOutput)
{
    struct Case { const char* name; std::shared_ptr<Wt4Sample> sample; float frequency; };
    const Case cases[] = {
        { "empty set", std::make_shared<Wt4Sample> (nullptr), 440.0f },
        { "far above the table's band", std::make_shared<Wt4Sample> (single_partial_set ({ { 8, 1.0f } })), 1e7f },
        { "never started", nullptr, 440.0f },
    };
    for (const auto& c : cases)
    {
        Wt4Player player (2);
        player.prepare (rate);
        if (c.sample != nullptr)
            player.start (c.sample, 0.5f, c.frequency);
        // Position 1.7 lies beyond 1 and smooth is at 1, so the weight readers are pushed to the
        // edge of their range.
        const auto out = play (player, 4800, c.frequency, 1.7f, 0.3f, 0.5f, 1.0f);
        for (float y : out)
            ASSERT_TRUE (std::isfinite (y)) << c.name;
        // The bound is one 2048-sample table plus 32 samples of reading at the 1e7 Hz speed, which
        // is a ratio of 1e7 / 220 scaled by 56320 / 48000.
        EXPECT_LT (player.get_read_pos(), 2048.0 + 32.0 * 1e7 / 220.0 * 56320.0 / rate) << c.name;
        // With no sample, or a sample whose envelope is empty, every output value must be exactly
        // zero, not only finite.
        if (c.sample == nullptr || c.sample->env->count == 0)
        {
            for (float y : out)
                ASSERT_EQ (y, 0.0f) << c.name;
        }
    }
}

// A stored set with a non-finite partial value is refused whole, so the oscillator plays the empty
// set instead of NaN.
TEST (Wt4Player, StoredSetsWithNonFinitePartialsPlayFinite)
{
    struct Case { const char* name; int layer; int element; double value; };
    const Case cases[] = {
        { "NaN real part", 0, 5, std::nan ("") },
        { "infinite imaginary part", 2, 6, HUGE_VAL },
        { "negative infinite real part", 3, 5, -HUGE_VAL },
    };
    for (const auto& c : cases)
    {
        // In each stored layer array, elements 5 and 6 are the real and imaginary parts of the
        // first stored partial, after the four header values and that partial's bin.
        auto stored = single_partial_set ({ { 8, 1.0f }, { 16, 0.5f } })->to_var();
        stored.getArray()->getReference (5 + c.layer).getArray()->set (c.element, c.value);
        auto sample = std::make_shared<Wt4Sample> (NMFSet::from_var (stored));
        Wt4Player player (2);
        player.prepare (rate);
        player.start (sample, 0.0f, 440.0f);
        const auto out = play (player, 4800, 440.0f, 0.0f, 0.0f, 0.125f, 0.0f);
        for (float y : out)
            ASSERT_TRUE (std::isfinite (y)) << c.name;
    }
}

TEST (Wt4Player, BlocksOfAnySizeGiveTheSameSamples)
{
    // Blocks of 32 take the four-at-a-time path, single samples the one-at-a-time path; both must
    // give the same bits, also while the layer weights and the position glide. ("Pure" stays: the
    // member cross-fade is read once per block by design, and so is the wrap of the read position:
    // the run stays within the table's first pass.)
    auto sample = std::make_shared<Wt4Sample> (single_partial_set ({ { 8, 1.0f }, { 24, 0.5f }, { 40, 0.25f } }));
    struct Setting { float pos, pure, wtf, smooth; };
    struct Case { float frequency; Setting first, second; };
    const Case cases[] = {
        { 440.0f, { 0.0f, 0.0f, 0.125f, 0.0f }, { 0.0f, 0.0f, 0.125f, 0.0f } },
        { 261.6f, { 0.3f, 0.4f, 0.5f, 0.5f }, { -0.4f, 0.4f, 0.8f, 0.5f } },
        { 110.0f, { 0.9f, 1.0f, 0.3f, 1.0f }, { 0.1f, 1.0f, 0.05f, 1.0f } },
    };
    // The settings switch at sample 256, a multiple of both block sizes, so both paths see the
    // change at the same sample.
    constexpr int samples = 768, change_at = 256;
    for (const auto& c : cases)
    {
        std::vector<float> outs[2];
        for (int block : { 32, 1 })
        {
            Wt4Player player (2);
            player.prepare (rate);
            player.start (sample, c.first.pure, c.frequency);
            auto& out = outs[block == 32 ? 0 : 1];
            out.resize (samples);
            for (int start = 0; start < samples; start += block)
            {
                const auto& s = start < change_at ? c.first : c.second;
                player.set_params (s.pos, s.pure, s.wtf, s.smooth);
                player.render (out.data() + start, block, c.frequency);
            }
        }
        // Each sample is compared bit for bit, not within a tolerance.
        for (size_t i = 0; i < samples; ++i)
            ASSERT_EQ (std::memcmp (&outs[0][i], &outs[1][i], sizeof (float)), 0) << c.frequency << " Hz, sample " << i;
    }
}
}
