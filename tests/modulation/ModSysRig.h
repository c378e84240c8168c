#pragma once

#include "core/InstanceLog.h"
#include "core/ReleasePool.h"
#include "core/TheState.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModSrcRegistry.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "modulation/ModulationUpdater.h"
#include "params/ParamRegistry.h"
#include "processor/TestProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

#include <array>
#include <atomic>

namespace vexa::test
{
inline std::atomic<int> event_clock { 0 };

// A source with two fields: a global value and one value per voice slot. It counts the events
// it gets, stamps the latest with a shared clock, and takes its number from its tree. Nothing it
// does on the audio thread allocates.
struct TestModSrc : IModSrc
{
    enum Event
    {
        note_started_event, gate_on_event, note_released_event, voice_ended_event, pressure_event, pitch_bend_event,
        timbre_event, key_state_event, voice_pre_event, voice_post_event, global_pre_event, global_post_event,
        prepare_event, controller_event, master_bend_event, num_events
    };

    TestModSrc (juce::ValueTree tree, juce::String src_uuid, const Synth* owner, juce::String type)
        : IModSrc (std::move (src_uuid), owner), type_name (std::move (type))
    {
        init_number_from_tree (tree);
        ++alive;
    }
    ~TestModSrc() override { --alive; }

    void _count (Event e, Voice* voice = nullptr, int arg = 0) noexcept
    {
        counts[(size_t) e].fetch_add (1);
        last_voice = voice != nullptr ? voice->id : -1;
        last_arg = arg;
        stamp = ++event_clock;
    }

    void note_started (Voice* v) override { _count (note_started_event, v); }
    void gate_on (Voice* v) override { _count (gate_on_event, v); }
    void note_released (Voice* v) override { _count (note_released_event, v); }
    void voice_ended (Voice* v) override { _count (voice_ended_event, v); }
    void pressure_changed (Voice* v) override { _count (pressure_event, v); }
    void pitch_bend_changed (Voice* v) override { _count (pitch_bend_event, v); }
    void timbre_changed (Voice* v) override { _count (timbre_event, v); }
    void key_state_changed (Voice* v) override { _count (key_state_event, v); }
    void voice_pre_render (Voice* v, int n) override { _count (voice_pre_event, v, n); }
    void voice_post_render (Voice* v, int n) override { _count (voice_post_event, v, n); }
    void global_pre_render (int n) override { _count (global_pre_event, nullptr, n); }
    void global_post_render (int n) override { _count (global_post_event, nullptr, n); }
    void prepare (double rate) override { _count (prepare_event, nullptr, (int) rate); }
    void controller (int channel, int number, int value) override { _count (controller_event, nullptr, channel * 10000 + number * 100 + value); }
    void master_pitch_bend (float bend) override { _count (master_bend_event, nullptr, (int) (bend * 100.0f)); }

    float get_value (Voice* voice) override
    {
        return voice != nullptr && (unsigned) voice->id < 24u ? per_voice[(size_t) voice->id].load() : global.load();
    }
    float get_global_value() override { return global.load(); }
    juce::StringArray get_own_param_ids() override { return own_param_ids; }
    juce::String get_type_name() override { return type_name; }

    int count (Event e) const { return counts[(size_t) e].load(); }

    const juce::String type_name;
    std::atomic<float> global { 0.0f };
    std::array<std::atomic<float>, 25> per_voice {};
    juce::StringArray own_param_ids;
    std::array<std::atomic<int>, num_events> counts {};
    std::atomic<int> last_voice { -1 }, last_arg { 0 }, stamp { 0 };

    static inline std::atomic<int> alive { 0 };
};

// A creator that builds a TestModSrc of the tree's type.
inline ModSrcType::Creator test_creator()
{
    return [] (juce::ValueTree tree, juce::String uuid, const Synth& synth) -> IModSrc*
    {
        return new TestModSrc (tree, uuid, &synth, tree.getType().toString());
    };
}

// A note as JUCE's MPE instrument makes it; velocities are 14-bit.
inline juce::MPENote make_note (int channel, int key, int on_velocity = 8192, int off_velocity = 0)
{
    juce::MPENote note (channel, key, juce::MPEValue::from14BitInt (on_velocity), juce::MPEValue::centreValue(),
                        juce::MPEValue::centreValue(), juce::MPEValue::centreValue());
    note.noteOffVelocity = juce::MPEValue::from14BitInt (off_velocity);
    return note;
}

// Hands the voice a note the way the synthesiser does (JUCE keeps the field protected).
inline void give_note (Voice& voice, const juce::MPENote& note)
{
    struct Access : juce::MPESynthesiserVoice
    {
        static juce::MPENote juce::MPESynthesiserVoice::* field() { return &Access::currentlyPlayingNote; }
    };
    voice.*Access::field() = note;
}

struct TestVoice : Voice
{
    TestVoice (int index, Synth* owner)
    {
        id = index;
        synth = owner;
    }
};

// The modulation system of one instance, built and wired the way the audio model does it, with
// test sources behind every registered type and the host parameters "mt_a", "mt_b" (0..10) and
// "mt_c" (modulation scale 0.5). Build it inside a UserFoldersTest.
struct ModSysRig : Receiver
{
    static constexpr int num_voices = 24;

    static bool register_params()
    {
        register_description (ParamDecl ("mt_a", "A short", "A name").with_range (0, 10).with_default01 (0.3f));
        register_description (ParamDecl ("mt_b", "B short", "B name").with_range (0, 10).with_default01 (0.3f));
        register_description (ParamDecl ("mt_c", "C short", "C name").with_default01 (0.5f).with_mod_scale (0.5f));
        return true;
    }

    ModSysRig()
        : undo (log.id, 30000, 500),
          hosted (&undo, create_host_parameters (nullptr)),
          types (hub),
          provider (hub),
          params (std::make_shared<ParamRegistry> (hosted.state, &undo, num_voices, hub)),
          state (log.owner, lock, &hosted.state, &undo, params),
          mods (lock, &undo, hub),
          updater (hub),
          strip (lock, &undo, hub)
    {
        types.register_main_adsr_type();
        types.register_expression_type();
        types.register_cfo_type();
        types.register_keytrack_type();
        types.register_adsr_type();
        for (const auto& key : types.type_keys)
        {
            auto entry = types.get_type (key);
            entry.creator = test_creator();
            types.types.set (key, entry);
        }

        state.add_part (&strip);
        state.add_part (&mods);
        strip.add_sanitizer (new MainAdsrSanitizer());

        for (int i = 0; i < num_voices; ++i)
        {
            voice_store.push_back (std::make_unique<TestVoice> (i, &synth));
            synth.voices.add (voice_store.back().get());
        }
        synth.mod_src_provider = &provider;
        hub->voices = &synth.voices;

        strip.apply_sanitizers();

        // What the model does when it binds the strip to the provider.
        strip._on_fx_inserted.add_connection (this, [this] (juce::ValueTree& tree, int)
        {
            provider.add_mod_src (types.create_mod_src (tree, synth));
        });
        strip._on_fx_removed.add_connection (this, [this] (juce::ValueTree& tree, int)
        {
            provider.remove_mod_src (get_object_id (tree));
        });
        for (const auto& child : strip.get_tree())
            provider.add_mod_src (types.create_mod_src (child, synth));
        undo.clearUndoHistory();
    }

    ~ModSysRig() override
    {
        unlink_all();
        params->clear_all_modulations();
        mods.remove_all_modulations();
    }

    // A new strip source of the type, as a test source.
    std::shared_ptr<TestModSrc> add_source (const juce::String& type = "ADSR")
    {
        const auto tree = strip.add_mod_src (type);
        return std::dynamic_pointer_cast<TestModSrc> (provider.get_mod_src (get_object_id (tree)));
    }

    // What a state switch does to these two parts: every live child goes (the modulations
    // first), then each part takes the cleaned copy of its incoming tree, all in one undo step.
    void load (const juce::ValueTree& incoming_strip, const juce::ValueTree& incoming_mods)
    {
        undo.begin_transaction ("switch sound");
        const ScopedStateLock hold (*lock);
        for (auto* part : { (TheState::Part*) &mods, (TheState::Part*) &strip })
        {
            auto tree = part->get_tree();
            for (int i = tree.getNumChildren(); --i >= 0;)
                tree.removeChild (i, &undo);
        }
        for (auto [part, incoming] : { std::pair<TheState::Part*, juce::ValueTree> { &strip, incoming_strip.createCopy() },
                                       std::pair<TheState::Part*, juce::ValueTree> { &mods, incoming_mods.createCopy() } })
        {
            if (! part->is_part_tree (incoming))
                continue;
            auto tree = part->get_tree();
            for (const auto& child : incoming)
                tree.appendChild (child.createCopy(), &undo);
        }
        undo.end_transaction();
    }

    Voice* voice (int i) const { return synth.voices[i]; }

    juce::SharedResourcePointer<ReleasePool> pool;
    const bool registered = register_params();
    InstanceLog log;
    VexaUndoManager undo;
    HostedParameters hosted;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    ModSrcRegistry types;
    ModSrcProvider provider;
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
    std::shared_ptr<ParamRegistry> params;
    TheState state;
    ModulationRegistry mods;
    ModulationUpdater updater;
    ModStripState strip;
    Synth synth;
    std::vector<std::unique_ptr<TestVoice>> voice_store;
};

// A test with a fresh modulation rig in fresh user folders; the rig goes before the folders.
class ModSysTest : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        rig = std::make_unique<ModSysRig>();
    }
    void TearDown() override
    {
        rig.reset();
        UserFoldersTest::TearDown();
    }

    std::unique_ptr<ModSysRig> rig;
};

// The texts of the static error lines written so far, between their "ERROR: " and their marker.
inline juce::StringArray static_errors (const InstanceLog& log)
{
    juce::StringArray result;
    for (const auto& text : log.static_texts())
        if (text.startsWith ("ERROR: "))
            result.add (text.fromFirstOccurrenceOf ("ERROR: ", false, false).trimCharactersAtEnd ("#").trimEnd());
    return result;
}
}
