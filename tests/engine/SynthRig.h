#pragma once

#include "EngineTestKit.h"

#include "blocks/catalogue/BlockChainDefs.h"
#include "blocks/catalogue/GlobalHostParams.h"
#include "engine/Model.h"
#include "engine/TheOsc.h"
#include "engine/TheSynth.h"
#include "engine/TheVoice.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModSrcRegistry.h"
#include "modulation/ModStripState.h"
#include "sources/NMFSet.h"
#include "sources/TestSets.h"

#include <memory>
#include <vector>

namespace vexa::test
{
// The model base and nothing else: what the synthesiser needs of a model.
struct BareModel : Model
{
    using Model::Model;
    void prepare (double) override {}
    void reset() override {}
    void set_request_flag() override {}
};

// Every host parameter the processor declares (the chains' and the global ones). Must run
// before the model is made: its parameter layout is a snapshot of the registrations.
inline bool register_synth_params()
{
    BlockChainDefs defs;
    defs.add_blocks();
    define_host_params();
    return true;
}

// The synthesiser with its 24 voices as the audio model builds it, over a bare model: the main
// envelope as the one modulation source, a filter chain per voice whose single block doubles
// the signal (in the chain's pool; `use_filter_block` puts it into every voice's sequence), no
// oscillator, MIDI or FX chain unless a test adds one. Build it inside a UserFoldersTest.
struct SynthRig
{
    SynthRig()
    {
        model.state->add_part (model.mod_strip_state.get());
        model.mod_src_registry->register_main_adsr_type();
        model.mod_strip_state->add_sanitizer (new MainAdsrSanitizer());
        model.mod_strip_state->apply_sanitizers();

        synth = std::make_unique<TheSynth> (model);
        for (int i = 0; i < model.num_voices; ++i)
            synth->add_voice (new TheVoice (model, *synth));
        model.mod_sys->voices = &synth->voices;
        Model::init_the_mod_sys (synth.get(), model.mod_src_provider.get(), model.mod_src_registry.get(),
                                 model.mod_strip_state.get());

        fil_strip = std::make_shared<BlockStripState> (juce::Identifier ("fil"), model.state_lock, model.undo_manager, &model);
        for (auto* v : synth->voices)
        {
            auto chain = std::make_shared<BlockChain> (*fil_strip, nullptr);
            chain->add_block (std::make_shared<TestBlock> (gain_block (1), v, nullptr), "group");
            fil_strip->set_reference_chain (chain);
            voice_of (v->id).set_fil_chain (chain);
        }

        // Instant attack, full sustain, short release: a held note sounds at full level at once.
        set ("z00_main_adsr_A", 0.0f);
        set ("z00_main_adsr_D", 0.001f);
        set ("z00_main_adsr_S", 1.0f);
        set ("z00_main_adsr_R", 0.01f);
        set ("z00_main_adsr_amt", 1.0f);
        model.undo_manager->clearUndoHistory();
    }

    ~SynthRig()
    {
        synth.reset();
    }

    void use_filter_block()
    {
        for (auto* v : synth->voices)
            voice_of (v->id).get_fil_chain()->insert_block ("GainBlock_1", 0);
    }

    void set (const juce::String& id, float value) { model.get_param (id)->set_value (value); }
    void set01 (const juce::String& id, float value01) { model.get_param (id)->set_value01 (value01); }

    TheVoice& voice_of (int i) { return *synth->get_voice (i); }

    // One block of n samples; the output stays in `out`.
    void render (juce::MidiBuffer midi = {}, int n = 32) { synth->render (out, midi, n); }

    // Member channel 2 of the MPE zone by default.
    void note_on (int key, int channel = 2) { render (at (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100))); }
    void note_off (int key, int channel = 2) { render (at (juce::MidiMessage::noteOff (channel, key))); }

    static juce::MidiBuffer at (const juce::MidiMessage& m, int pos = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, pos);
        return midi;
    }

    // The voice playing the key, or null.
    TheVoice* voice_with_key (int key)
    {
        for (auto* v : synth->voices)
            if (v->is_playing() && v->get_note().initialNote == key)
                return static_cast<TheVoice*> (v);
        return nullptr;
    }

    bool registered = register_synth_params();
    InstanceLog log;
    juce::SharedResourcePointer<ReleasePool> pool;
    BareProcessor processor;
    BareModel model { processor };
    std::unique_ptr<TheSynth> synth;
    std::shared_ptr<BlockStripState> fil_strip;
    StereoBuffer out { 32 };
};
}
