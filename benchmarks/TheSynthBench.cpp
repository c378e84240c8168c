/*
 * Measures how fast the whole synth renders 24 held voices of the default sound, with no plug-in
 * host. Setup builds a model on a bare processor and registers the main envelope as the only
 * modulation source. It then hooks the modulation system to the synth's voices and builds the
 * MIDI, oscillator, filter and effect chains from each chain's default strip properties. Only
 * after that does it load a test sample, set the quality and prepare. One untimed block of
 * note-ons starts the voices. Each timed iteration renders 15000 blocks of 32 samples with empty
 * MIDI, and the counters turn that into a real-time factor and a time per voice-sample.
 */
#include "blocks/catalogue/BlockChainDefs.h"
#include "blocks/catalogue/GlobalHostParams.h"
#include "core/ReleasePool.h"
#include "core/TheState.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/Model.h"
#include "engine/TheSynth.h"
#include "engine/TheVoice.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModSrcRegistry.h"
#include "modulation/ModStripState.h"
#include "params/IModSys.h"
#include "platform/KnownFolders.h"
#include "sources/NMFSet.h"

#include "../tests/processor/BareProcessor.h"
#include "../tests/sources/TestSets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
struct BenchModel : vexa::Model
{
    using Model::Model;
    void prepare (double) override {}
    void reset() override {}
    void set_request_flag() override {}
};

// Every voice renders: the limit of 8 sounding voices would otherwise fade 16 of them.
struct AllVoicesSynth : vexa::TheSynth
{
    using TheSynth::TheSynth;
    bool too_many_voices() const noexcept override { return false; }
};

// 24 held voices of the default sound (every host parameter at its default, the strips empty
// as a new model has them, main envelope as the only modulation source) for 10 s at 48 kHz in
// 32-sample blocks, at quality 0 and 2. The real-time factor is seconds of audio per second of
// rendering; the time per voice-sample is the rendering time over 24 x 480000.
void BM_TheSynth24Voices (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce_runtime;
    const juce::TemporaryFile folders;
    folders.getFile().createDirectory();
    vexa::platform::set_root_override (vexa::platform::KnownRoot::appdata, folders.getFile().getChildFile ("appdata"));
    vexa::platform::set_root_override (vexa::platform::KnownRoot::programdata, folders.getFile().getChildFile ("programdata"));
    const int quality = static_cast<int> (state.range (0));
    constexpr double rate = 48000.0;
    // 15000 blocks x 32 samples = 480000 samples, which is 10 s at 48 kHz.
    constexpr int blocks = 15000;   // 10 s
    constexpr int voice_count = 24;

    {
        vexa::BlockChainDefs defs;
        defs.add_blocks();
        vexa::define_host_params();
        juce::SharedResourcePointer<vexa::ReleasePool> pool;
        vexa::test::BareProcessor processor;
        BenchModel model (processor);

        model.state->add_part (model.mod_strip_state.get());
        model.mod_src_registry->register_main_adsr_type();
        model.mod_strip_state->add_sanitizer (new vexa::MainAdsrSanitizer());
        model.mod_strip_state->apply_sanitizers();

        auto synth = std::make_unique<AllVoicesSynth> (model);
        for (int i = 0; i < voice_count; ++i)
            synth->add_voice (new vexa::TheVoice (model, *synth));
        // The modulation system is pointed at the synth's voice list before init_the_mod_sys ties
        // it to the provider, registry and strip state.
        model.mod_sys->voices = &synth->voices;
        vexa::Model::init_the_mod_sys (synth.get(), model.mod_src_provider.get(), model.mod_src_registry.get(),
                                       model.mod_strip_state.get());

        // Each chain gets a fresh strip state, named by its id prefix and filled with that chain's
        // default properties, so the chains are built as a new model has them.
        auto strip = [&model] (const vexa::BlockChainDef& def)
        {
            auto s = std::make_shared<vexa::BlockStripState> (juce::Identifier (def.id_prefix), model.state_lock,
                                                              model.undo_manager, &model);
            for (const auto& [key, value] : def.default_properties)
                s->strip_tree.setProperty (key, value, nullptr);
            return s;
        };
        auto midi_strip = strip (*defs.midi_chain), osc_strip = strip (*defs.osc_chain);
        auto fil_strip = strip (*defs.fil_chain), fx_strip = strip (*defs.fx_chain);
        synth->set_midi_chain (defs.midi_chain->create_block_chain (*midi_strip, nullptr, nullptr));
        // The oscillator and filter chains are created once per voice through these callbacks. The
        // MIDI and effect chains are single and get a null voice.
        synth->create_osc_chains ([&] (vexa::Voice* v) { return defs.osc_chain->create_block_chain (*osc_strip, v, nullptr); });
        synth->create_fil_chains ([&] (vexa::Voice* v) { return defs.fil_chain->create_block_chain (*fil_strip, v, nullptr); });
        synth->set_fx_chain (defs.fx_chain->create_block_chain (*fx_strip, nullptr, nullptr));

        synth->set_sample (vexa::test::harmonic_set (40, 0.8f));
        synth->set_cpu_mode (quality);
        // prepare comes after the sample and the quality mode are set.
        synth->prepare (rate);

        vexa::StereoBuffer out (32);
        juce::MidiBuffer midi;
        for (int k = 0; k < voice_count; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (2 + k % 15, 36 + k, (juce::uint8) 100), 0);
        synth->render (out, midi, 32);
        // Later blocks render with an empty MIDI buffer, so no note is released and the voices
        // stay held.
        midi.clear();

        // The processor renders with denormals flushed.
        const juce::ScopedNoDenormals no_denormals;
        for (auto _ : state)
        {
            for (int b = 0; b < blocks; ++b)
            {
                synth->render (out, midi, 32);
                benchmark::DoNotOptimize (out.left.data);
            }
        }
        // Read before the synth is destroyed; it reports how many voices were active after the
        // last rendered block.
        state.counters["voices"] = static_cast<double> (synth->active_voices.load());
        synth.reset();
    }
    const double iterations = static_cast<double> (state.iterations());
    // kIsRate divides by the elapsed seconds, and each iteration is 10 s of audio. A value of 5
    // therefore means rendering five times faster than real time.
    state.counters["realtime_factor"] = benchmark::Counter (10.0 * iterations, benchmark::Counter::kIsRate);
    // The inverted rate gives seconds per voice-sample: the elapsed time over iterations x 24 x
    // 15000 x 32, which is 11,520,000 voice-samples per iteration.
    state.counters["s_per_voice_sample"] = benchmark::Counter (iterations * voice_count * blocks * 32.0,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel ("quality " + std::to_string (quality));
    // The root overrides are cleared only after every engine object in the scope above is gone,
    // and before the temporary folder is deleted.
    vexa::platform::set_root_override (vexa::platform::KnownRoot::appdata, {});
    vexa::platform::set_root_override (vexa::platform::KnownRoot::programdata, {});
}
BENCHMARK (BM_TheSynth24Voices)->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond);
}
