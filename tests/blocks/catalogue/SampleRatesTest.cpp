#include "blocks/catalogue/CatalogueRig.h"
#include "blocks/dsp/ChannelEQ.h"
#include "engine/VoiceBlock.h"
#include "fx/Chorus.h"
#include "fx/CloudsReverb.h"
#include "fx/GrainFx.h"
#include "fx/Phaser.h"
#include "fx/Shimmer2.h"
#include "fx/SimpleReverb.h"
#include "fx/StereoDelay.h"
#include "fx/StereoDelay2.h"
#include "params/PluginParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace vexa
{
namespace
{
// The same count at every rate: at the low rates, where filters run away, that is long enough for
// the delay's default repeat (250 ms) to come back.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int samples_per_case = 6144;
#else
constexpr int samples_per_case = 12288;
#endif
// A parameter alone at one end: a filter out of its range runs away within a few blocks, and a
// line sized for a lower rate is overrun at once, so a short run finds either.
constexpr int samples_per_parameter_case = 1024;

// Far above anything a block or engine makes of full-scale noise, far below a filter that runs
// away (which reaches 1e38 and then infinity within a fraction of a second).
constexpr float loudest = 1000.0f;

class SampleRatesTest : public test::CatalogueRig
{
};

// The largest magnitude over a run of seeded noise in [-1, 1], or infinity once anything
// non-finite came out.
float loudest_output (int samples, const std::function<void (StereoBuffer&, int)>& run)
{
    juce::Random random (17);
    StereoBuffer buffer (32);
    float peak = 0.0f;
    for (int done = 0; done < samples; done += 32)
    {
        for (int i = 0; i < 32; ++i)
        {
            buffer.left.data[i] = 2.0f * random.nextFloat() - 1.0f;
            buffer.right.data[i] = 2.0f * random.nextFloat() - 1.0f;
        }
        run (buffer, 32);
        for (int i = 0; i < 32; ++i)
            for (float y : { buffer.left.data[i], buffer.right.data[i] })
            {
                if (! std::isfinite (y))
                    return std::numeric_limits<float>::infinity();
                peak = std::max (peak, std::abs (y));
            }
    }
    return peak;
}
}

// A filter frequency at or above half the rate makes a filter unstable: every engine at its own
// settings, and every audio block at its defaults and with all its parameters at the bottom or at
// the top, and with each parameter alone at either end, stays finite and bounded at every common rate.
TEST_F (SampleRatesTest, EveryEngineAndBlockStaysFiniteAndBoundedAtEveryRate)
{
    const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    struct Engine
    {
        const char* name;
        std::function<std::shared_ptr<IFx>()> make;
    };
    const Engine engines[] = {
        { "chorus", [] { return std::make_shared<Chorus>(); } },
        { "reverb", [] { return std::make_shared<SimpleReverb>(); } },
        { "clouds", [] { return std::make_shared<CloudsReverb>(); } },
        { "shimmer", [] { return std::make_shared<Shimmer2>(); } },
        { "phaser", [] { return std::make_shared<Phaser>(); } },
        { "delay", [] { return std::make_shared<StereoDelay2> (5000); } },
        { "taps", [] { return std::make_shared<StereoDelay> (1000); } },
        { "grains", [] { return std::make_shared<GrainFx> (20, 10.0f); } },
        { "channel eq", [] { return std::make_shared<ChannelEQ>(); } },
    };

    // One block of every type of the sounding chains.
    std::vector<std::shared_ptr<VoiceBlock>> blocks;
    std::set<juce::String> types;
    for (auto* def : { defs.osc_chain.get(), defs.fil_chain.get(), defs.fx_chain.get() })
        for (auto& block : build (*def, def == defs.fx_chain.get() ? nullptr : voice_list[0]))
            if (types.insert (block->type_id).second)
            {
                block->_init();
                block->is_on_param->set_value01 (1.0f);
                blocks.push_back (block);
            }
    ASSERT_GE (blocks.size(), 25u);

    // Every parameter of a block at its default (-1), or all at one end of their ranges.
    struct Setting
    {
        const char* name;
        float value01;
    };
    const Setting settings[] = { { "defaults", -1.0f }, { "all at the bottom", 0.0f }, { "all at the top", 1.0f } };

    for (double rate : rates)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        for (const auto& e : engines)
        {
            auto engine = e.make();
            engine->prepare (rate);
            StereoBuffer out (32);
            const auto peak = loudest_output (samples_per_case, [&] (StereoBuffer& b, int n)
                                              {
                                                  engine->process (b, out, n);
                                                  b.left.copy_from (out.left, n);
                                                  b.right.copy_from (out.right, n);
                                              });
            EXPECT_LT (peak, loudest) << e.name;
        }

        for (auto& block : blocks)
        {
            const int count = block->num_params + block->num_extra;
            const auto set_all = [&] (float value01)
            {
                for (int p = 0; p < count; ++p)
                    if (auto* param = block->param (p))
                    {
                        if (value01 < 0.0f)
                            param->reset_to_default();
                        else
                            param->set_value01 (value01);
                    }
            };
            const auto expect_bounded = [&] (int samples, const juce::String& setting)
            {
                block->reset();
                block->start_note (220.0f);
                const auto peak = loudest_output (samples, [&] (StereoBuffer& b, int n) { block->process (b, n); });
                EXPECT_LT (peak, loudest) << block->block_prefix << ", " << setting;
            };

            block->set_sample_rate (rate);
            block->acquire_engine();
            for (const auto& s : settings)
            {
                set_all (s.value01);
                expect_bounded (samples_per_case, s.name);
            }
            for (int p = 0; p < count; ++p)
                if (auto* param = block->param (p))
                    for (float end : { 0.0f, 1.0f })
                    {
                        set_all (-1.0f);
                        param->set_value01 (end);
                        expect_bounded (samples_per_parameter_case,
                                        param->description.id + (end > 0.0f ? " alone at the top" : " alone at the bottom"));
                    }
            if (rate == 22050.0) std::printf ("DBG %s %d\n", block->block_prefix.toRawUTF8(), count);
            block->release_engine();
        }
    }
}
}
