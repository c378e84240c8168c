#include "engine/TheSynth.h"
#include "model/TheModel.h"
#include "platform/KnownFolders.h"
#include "processor/TheProcessor.h"

#include "../tests/model/LadderSound.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int host_block = 64;
constexpr int chord_size = 8;

// The whole plug-in processor with a sound like the start-up one, at 64-sample host blocks.
struct ChordRig
{
    ChordRig()
    {
        folders.getFile().createDirectory();
        vexa::platform::set_root_override (vexa::platform::KnownRoot::appdata, folders.getFile().getChildFile ("appdata"));
        vexa::platform::set_root_override (vexa::platform::KnownRoot::programdata, folders.getFile().getChildFile ("programdata"));
        processor = std::make_unique<vexa::TheProcessor>();
        vexa::test::use_ladder_sound (static_cast<vexa::TheModel&> (*processor->model));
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

    enum class Chord { none, on, off };

    void block (Chord chord)
    {
        midi.clear();
        if (chord != Chord::none)
            for (int v = 0; v < chord_size; ++v)
            {
                const int key = 36 + (v * 7) % 60;
                midi.addEvent (chord == Chord::on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)
                                                  : juce::MidiMessage::noteOff (1, key),
                               0);
            }
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Every voice idle again, its release over, as before a chord in a live set. The host
    // releases the keys first: a key still held would make the next chord re-strike it, which
    // is another path (each re-struck voice settles alone).
    void silence()
    {
        block (Chord::off);
        static_cast<vexa::TheModel&> (*processor->model).synth->stop_all_voices();
        for (int b = 0; b < 4; ++b)
            block (Chord::none);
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
        rig.block (ChordRig::Chord::on);
    }
    state.SetLabel ("8 voices start in one 64-sample block");
}
BENCHMARK (BM_ChordBlock)->Unit (benchmark::kMicrosecond);

// An ordinary host block with the same 8 voices held: the chord block's yardstick.
void BM_HeldChordBlock (benchmark::State& state)
{
    ChordRig rig;
    const juce::ScopedNoDenormals no_denormals;
    rig.block (ChordRig::Chord::on);
    for (auto _ : state)
        rig.block (ChordRig::Chord::none);
    state.SetLabel ("8 voices held, 64-sample block");
}
BENCHMARK (BM_HeldChordBlock)->Unit (benchmark::kMicrosecond);
}
