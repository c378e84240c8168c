#include "processor/ProcessorTestKit.h"

#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "fx/FxHolder.h"
#include "blocks/catalogue/FxBlocks.h"
#include "model/TheModel.h"
#include "params/PluginParam.h"
#include "sources/TestSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vexa
{
namespace
{
constexpr double rate = 48000.0;
constexpr int host_block = 512;
// Long enough for the delay's first repeat (500 ms) and the looper's first windows.
constexpr int render_blocks = 150;

// One effect block of the effects chain and what it needs beyond its Wet to be heard.
struct EffectCase
{
    const char* type_id;
    // Extra settings by parameter id, as 0..1 values.
    std::vector<std::pair<const char*, float>> settings;
};

const EffectCase effect_cases[] = {
    { "ReverbFx", {} },
    { "ChorusFx", {} },
    { "PhaserFx", {} },
    { "GrainFx", {} },
    { "ShimmerFx", {} },
    { "CloudsFx", {} },
    { "DelayFx", {} },
    { "Loophole", {} },
    { "Diffuser", {} },
    { "J60Chorus", {} },
    // At its centre dials the compressor is neutral: the mid dial fully down-compresses.
    { "OttBlock", { { "band2", 1.0f } } },
};

void PrintTo (const EffectCase& c, std::ostream* os) { *os << c.type_id; }

void append (const juce::AudioBuffer<float>& b, std::vector<float>& into)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        into.push_back (b.getSample (0, i));
        into.push_back (b.getSample (1, i));
    }
}

// The real plug-in processor with its whole model, playing one held 220 Hz note with the effects
// chain fully heard (send, chain on and chain mix at 1).
class EffectRenderTest : public test::ProcessorTest, public ::testing::WithParamInterface<EffectCase>
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = std::make_unique<TheProcessor>();
        model().store_nmf_set (test::harmonic_set()->to_var(), 1);
        for (const char* id : { "fx1_on", "fx1_mix", "fx1_wet" })
            model().get_param (id)->set_value01 (1.0f);
        processor->prepareToPlay (rate, host_block);
    }

    void TearDown() override
    {
        processor.reset();
        ProcessorTest::TearDown();
    }

    TheModel& model() { return static_cast<TheModel&> (*processor->model); }

    // Places the case's block in the effects strip as a user would, with its Wet at wet01.
    VoiceBlock* place (const EffectCase& c, float wet01)
    {
        const auto found = model().get_fx_chain()->blocks_of_type (c.type_id);
        EXPECT_FALSE (found.isEmpty()) << c.type_id;
        if (found.isEmpty())
            return nullptr;
        auto* block = found.getFirst().get();
        EXPECT_TRUE (model().fx_strip->add_block (*block).isValid());
        EXPECT_TRUE (block->in_use);
        set01 (*block, "Wet", wet01);
        for (const auto& [id, value] : c.settings)
            set01 (*block, id, value);
        return block;
    }

    // A block parameter by its declared id (the host id ends in it).
    static void set01 (VoiceBlock& block, const juce::String& id, float value01)
    {
        for (const auto& p : block.params)
            if (p != nullptr && p->description.id.endsWith ("_" + id))
            {
                p->set_value01 (value01);
                return;
            }
        ADD_FAILURE() << block.type_id << " has no " << id;
    }

    // The rendered output, both channels interleaved. (JUCE's MPE synthesiser locks around its
    // voices, so the whole model cannot run inside the real-time guard; the blocks do, in their
    // own tests.)
    std::vector<float> render()
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, host_block);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        for (int b = 0; b < render_blocks; ++b)
        {
            midi.clear();
            // After the MIDI chain's start-up note-off sweep of 16 sub-blocks.
            if (b == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
            append (buffer, out);
        }
        return out;
    }

    std::unique_ptr<TheProcessor> processor;
};

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

double rms_difference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return rms (d);
}

float largest_difference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}
}

TEST_P (EffectRenderTest, PlacedWithItsWetUpTheBlockChangesTheSoundAndAtWetZeroLeavesIt)
{
    const auto& c = GetParam();

    // Each render starts from a fresh processor, so that all three start alike.
    const auto dry = render();
    ASSERT_GT (rms (dry), 0.01) << "the note sounds";

    TearDown();
    SetUp();
    auto* block = place (c, 0.0f);
    ASSERT_NE (block, nullptr);
    const auto wet_zero = render();
    EXPECT_LT (largest_difference (wet_zero, dry), 1.0e-6f) << c.type_id;

    TearDown();
    SetUp();
    ASSERT_NE (place (c, 1.0f), nullptr);
    const auto wet = render();
    for (float v : wet)
        ASSERT_TRUE (std::isfinite (v)) << c.type_id;
    EXPECT_GT (rms_difference (wet, dry), 0.05 * rms (dry)) << c.type_id;
}

INSTANTIATE_TEST_SUITE_P (EveryEffectBlock, EffectRenderTest, ::testing::ValuesIn (effect_cases),
                          [] (const auto& info) { return std::string (info.param.type_id); });
}
