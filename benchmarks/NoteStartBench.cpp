#include "blocks/catalogue/BlockTypeInfo.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/TheSynth.h"
#include "engine/VoiceBlock.h"
#include "model/TheModel.h"
#include "params/PluginParam.h"
#include "platform/KnownFolders.h"
#include "processor/TheProcessor.h"

#include "../tests/sources/TestSets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int host_block = 64;
constexpr int chord_size = 8;

// The whole plug-in processor with a sound like the start-up one: a harmonic set in both
// oscillators and the lowpass in the filter strip, at 64-sample host blocks.
struct ChordRig
{
    ChordRig()
    {
        folders.getFile().createDirectory();
        vexa::platform::set_root_override (vexa::platform::KnownRoot::appdata, folders.getFile().getChildFile ("appdata"));
        vexa::platform::set_root_override (vexa::platform::KnownRoot::programdata, folders.getFile().getChildFile ("programdata"));
        processor = std::make_unique<vexa::TheProcessor>();
        auto& model = static_cast<vexa::TheModel&> (*processor->model);
        const auto set = vexa::test::harmonic_set (40, 0.8f)->to_var();
        model.store_nmf_set (set, 1);
        model.store_nmf_set (set, 2);
        const auto filters = model.get_fil_chain()->blocks_of_type (vexa::block_type_info (vexa::BlockType::AnalogFilter).type_id);
        if (! filters.isEmpty() && model.fil_strip->add_block (*filters.getFirst()).isValid())
        {
            auto& filter = *filters.getFirst();
            if (filter.is_on_param != nullptr)
                filter.is_on_param->set_value01 (1.0f);
            // The tracking ladder of the start-up sound.
            for (const auto& p : filter.params)
                for (const auto& [id, value] : { std::pair { "_Cutoff", 1800.0f }, { "_Reso", 0.35f }, { "_Track", 0.5f }, { "_Type", 1.0f } })
                    if (p != nullptr && p->description.id.endsWith (id))
                        p->set_value (value);
        }
        processor->prepareToPlay (rate, host_block);
        buffer.setSize (2, host_block);
        midi.ensureSize (4096);
    }

    ~ChordRig()
    {
        processor.reset();
        vexa::platform::set_root_override (vexa::platform::KnownRoot::appdata, {});
        vexa::platform::set_root_override (vexa::platform::KnownRoot::programdata, {});
    }

    void block (bool with_chord)
    {
        midi.clear();
        if (with_chord)
            for (int v = 0; v < chord_size; ++v)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (v * 7) % 60, (juce::uint8) 100), 0);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Every voice idle again, its release over, as before a chord in a live set.
    void silence()
    {
        static_cast<vexa::TheModel&> (*processor->model).synth->stop_all_voices();
        for (int b = 0; b < 4; ++b)
            block (false);
    }

    const juce::ScopedJuceInitialiser_GUI juce_runtime;
    const juce::TemporaryFile folders;
    std::unique_ptr<vexa::TheProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// The host block that takes an 8-note chord, every voice idle before it: the note-start cost
// that decides whether a small host buffer meets its deadline.
void BM_ChordBlock (benchmark::State& state)
{
    ChordRig rig;
    const juce::ScopedNoDenormals no_denormals;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.silence();
        state.ResumeTiming();
        rig.block (true);
    }
    state.SetLabel ("8 voices start in one 64-sample block");
}
BENCHMARK (BM_ChordBlock)->Unit (benchmark::kMicrosecond);

// An ordinary host block with the same 8 voices held: the chord block's yardstick.
void BM_HeldChordBlock (benchmark::State& state)
{
    ChordRig rig;
    const juce::ScopedNoDenormals no_denormals;
    rig.block (true);
    for (auto _ : state)
        rig.block (false);
    state.SetLabel ("8 voices held, 64-sample block");
}
BENCHMARK (BM_HeldChordBlock)->Unit (benchmark::kMicrosecond);
}
