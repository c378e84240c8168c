/*
 * Times one per-voice LFO evaluated across 24 voices of a synth built without a plug-in host.
 * Setup starts a JUCE runtime and redirects the app-data and program-data roots into a temporary
 * folder. It then registers the block catalogue and host parameters, and builds a model on a bare
 * processor plus a synth with 24 voices. The LFO is created from a state tree that carries a
 * 32-point shape. With POLY on and a note started on every voice, each iteration runs pre-render,
 * one value read and post-render for every voice in turn.
 */
#include "blocks/catalogue/BlockChainDefs.h"
#include "blocks/catalogue/GlobalHostParams.h"
#include "core/ReleasePool.h"
#include "engine/Model.h"
#include "engine/TheSynth.h"
#include "engine/TheVoice.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcCFO.h"
#include "params/PluginParam.h"
#include "platform/KnownFolders.h"

#include "../tests/processor/BareProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
// Its prepare, reset and set_request_flag do nothing, so a synth can be built on this model with
// only a bare processor behind it.
struct BenchModel : vexa::Model
{
    using Model::Model;
    void prepare (double) override {}
    void reset() override {}
    void set_request_flag() override {}
};

// A 32-point shape: a staircase of bent segments over the cycle.
vexa::MSEGData make_32_point_shape()
{
    std::vector<vexa::MSEGPoint> points;
    for (int i = 0; i < 32; ++i)
        points.push_back ({ (float) i / 31.0f, (float) ((i * 7) % 11) / 10.0f, (float) (i % 5) - 2.0f });
    return vexa::MSEGData (std::move (points));
}

// One per-voice LFO (POLY on) playing a 32-point shape, 24 voices started, at 48 kHz: one
// iteration is every voice's sub-block of 32 samples (pre-render, one value, post-render). The
// counter gives the time per voice per sub-block.
void BM_ModSrcCFOPerVoiceSubBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce_runtime;
    const juce::TemporaryFile folders;
    folders.getFile().createDirectory();
    vexa::platform::set_root_override (vexa::platform::KnownRoot::appdata, folders.getFile().getChildFile ("appdata"));
    vexa::platform::set_root_override (vexa::platform::KnownRoot::programdata, folders.getFile().getChildFile ("programdata"));
    constexpr int voice_count = 24;
    {
        vexa::BlockChainDefs defs;
        defs.add_blocks();
        vexa::define_host_params();
        juce::SharedResourcePointer<vexa::ReleasePool> pool;
        vexa::test::BareProcessor processor;
        BenchModel model (processor);
        auto synth = std::make_unique<vexa::TheSynth> (model);
        for (int i = 0; i < voice_count; ++i)
            synth->add_voice (new vexa::TheVoice (model, *synth));
        synth->prepare (48000.0);

        juce::ValueTree tree (vexa::StateIds::CFO);
        tree.setProperty (vexa::StateIds::MSEG, make_32_point_shape().to_var(), nullptr);
        tree.setProperty (vexa::StateIds::MOD_SRC_INDEX, 1, nullptr);
        vexa::ModSrcCFO lfo (tree, "bench", synth.get());
        lfo.set_sample_rate (48000.0);
        // POLY is switched on only after the LFO exists, and the check below then skips the run if
        // the phasor is not per voice.
        model.get_param ("cfo1_POLY")->set_value01 (1.0f);
        for (auto* v : synth->voices)
            lfo.note_started (v);
        if (! lfo.phasor->is_per_voice())
            state.SkipWithError ("the LFO does not run per voice");

        float sink = 0.0f;
        for (auto _ : state)
        {
            for (auto* v : synth->voices)
            {
                lfo.voice_pre_render (v, 32);
                sink += lfo.get_value (v);
                lfo.voice_post_render (v, 32);
            }
        }
        benchmark::DoNotOptimize (sink);
        // kIsRate with kInvert turns iterations x 24 over the elapsed time into seconds per voice
        // sub-block.
        state.counters["seconds_per_voice_sub_block"] = benchmark::Counter (
            (double) state.iterations() * voice_count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        // This destroys the synth while the LFO, declared later and holding its pointer, is still
        // alive. Without this reset, the LFO would be destroyed first.
        synth.reset();
    }
}
}

BENCHMARK (BM_ModSrcCFOPerVoiceSubBlock)->Unit (benchmark::kNanosecond);
