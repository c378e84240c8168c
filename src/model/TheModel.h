#pragma once

#include "core/Atom.h"
#include "core/Property.h"
#include "core/Setup.h"
#include "core/Signal.h"
#include "engine/Model.h"
#include "engine/Recorder.h"
#include "presets/UserStats.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace vexa
{
class BlockChain;
class BlockStripState;
struct BlockChainDefs;
struct Gainer;
class NMFSet;
class PresetBrowser;
struct PresetCollectionGroup;
class TheSynth;
struct TheInstanceVals;
class ThePluginState;
class TheOut;
struct TheSetup;
struct TagGroups;

// The audio model of one plug-in instance: owns every engine, state and library object of the
// instance and wires them together. Built on the thread the host creates the instance on (any
// thread; see TheState::owner_building), used on the message thread and destroyed on it or on a
// thread that holds it parked (see PluginProcessor::hold_message_thread); render and
// the other real-time entry points run on the host's audio thread (noexcept, no allocation, no
// lock of the model's own), set_request_flag on any thread.
class TheModel : public juce::Timer, public Model, public Receiver
{
public:
    // The whole model for the processor: strips, state parts, setups, synthesiser and chains,
    // preset library objects, the start-up preset.
    TheModel (ModelHost& host, const BlockChainDefs& chain_defs);
    // Only the base and the block registry, for owners that fill the registries themselves.
    explicit TheModel (ModelHost& host);
    ~TheModel() override;

    void timerCallback() override;

    void prepare (double sample_rate) override;
    void reset() override {}
    void render_audio (float*, float*, int) noexcept override {}
    void render (juce::MidiBuffer& midi, int n) noexcept override;
    void set_request_flag() override { closing.exchange (true); }
    bool use_xml_state() const override { return false; }

    // Stops every voice and effect tail and forgets the held keys. Message thread.
    void panic();
    // 2: the output clipped within the last 10000 samples; 1: the limiter worked within them; 0.
    std::function<int()> get_did_clip_fun() const;

    // Preset files. The callback runs once the new state is in place; it must be set.
    bool set_plugin_state_from_file (juce::File file, bool remember_file, const juce::StringArray& kept_param_ids,
                                     std::function<void()> callback);
    void load_init_patch (const juce::StringArray& kept_param_ids);
    void save_user_init_patch();
    // Saves the sound as the preset file and remembers its user sub-folder; false when the file
    // could not be written (the user has been told).
    bool store_last_user_preset_subdir (juce::File file, bool remember_file);
    void store_last_tutorial (juce::File file);
    juce::File get_user_patch_save_dir() const;
    bool get_show_tooltips() const;
    void set_show_tooltips (bool show);
    juce::File get_patch_file() const;

    // Oscillator cockpit and NMF sets; oscillator numbers from 1.
    void reset_cockpit (int osc);
    void remove_cockpit_modulations (int osc);
    void change_reference_pitch (int osc, double pitch, const juce::String& pitch_text);
    void store_nmf_set (const juce::var& value, int osc);
    std::shared_ptr<NMFSet> get_nmf_set() const { return nmf_set_1; }

    // LFO k (1..3) cycle lengths. No undo transaction of their own.
    std::pair<double, double> _compute_lfo_rate_for_length (double seconds) const;
    void set_lfo_rate_for_length (int lfo, double seconds);
    void set_lfo_to_sample (int osc, juce::ValueTree lfo_tree);
    juce::Array<juce::ValueTree> get_lfo_sources() const;

    // The editor's views of the engine.
    std::shared_ptr<BlockChain> get_fx_chain() const { return fx_chain; }
    std::shared_ptr<BlockChain> get_osc_chain() const;
    std::shared_ptr<BlockChain> get_fil_chain() const;
    juce::Array<float> get_voice_positions() const;
    std::shared_ptr<Gainer> get_output_gainer_1() const;
    std::shared_ptr<Gainer> get_output_gainer_2() const;

    int get_exp_count() const noexcept { return exp_count; }
    int get_mac_count() const noexcept { return mac_count; }
    bool is_loading() const noexcept { return loading.load(); }

    // The processor's chain definitions; null for a model of only the base.
    const BlockChainDefs* chain_defs = nullptr;
    UserStats usage_counters;
    std::atomic<bool> loading { false };
    juce::MidiBuffer midi_scratch;
    double sample_rate = -1.0;
    std::shared_ptr<Setup> setup_store;
    std::shared_ptr<Setup> instance_store;
    std::shared_ptr<TheSetup> the_setup;
    std::shared_ptr<TheInstanceVals> instance_vals;
    std::shared_ptr<TagGroups> tag_groups;
    std::shared_ptr<BlockStripState> midi_strip;
    std::shared_ptr<BlockChain> midi_chain;
    std::shared_ptr<TheSynth> synth;
    std::shared_ptr<NMFSet> nmf_set_1;
    std::shared_ptr<NMFSet> nmf_set_2;
    std::shared_ptr<BlockStripState> osc_strip;
    std::shared_ptr<BlockStripState> fil_strip;
    Signal<> _on_nmf_set_changed { "TheModel::_on_nmf_set_changed" };
    Signal<> _on_second_plain_signal { "TheModel::_on_second_plain_signal" };
    std::shared_ptr<BlockStripState> fx_strip;
    std::shared_ptr<BlockChain> fx_chain;
    std::shared_ptr<TheOut> out;
    // Panic asks, the audio thread resets the limiter before its next pass.
    std::atomic<bool> limiter_reset_requested { false };
    std::shared_ptr<BlockStripState> exp_strips[3];
    std::shared_ptr<BlockChain> exp_chains[3];
    juce::Array<std::shared_ptr<BlockStripState>> lfo_strips;
    juce::Array<std::shared_ptr<BlockChain>> lfo_chains;
    Recorder recorder { 30.0f };
    std::shared_ptr<ThePluginState> plugin_state;
    std::unique_ptr<juce::PropertiesFile> author_properties;
    UixState<juce::File> save_folder;
    UixState<juce::File> second_folder;
    UixState<juce::String> main_tab { "osc1_btn" };
    UixState<juce::String> browser_tab { "preset_list_btn" };
    Signal<juce::File> _on_preset_saved { "TheModel::_on_preset_saved" };
    int exp_count = 0;
    int mac_count = 0;
    const juce::StringArray cockpit_param_templates { "osc$_p0", "osc$_p1", "osc$_p2", "osc$_p3", "osc$_p4", "osc$_p5",
                                                      "osc$_p6", "osc$_p7", "osc$_p8", "osc$_pos", "osc$_pA", "osc$_pB",
                                                      "osc$_brass", "osc$_wtf", "osc$_gain", "osc$_pan", "osc$_smooth" };
    Signal<> _on_state_switch_begin { "TheModel::_on_state_switch_begin" };
    Signal<> _on_state_switch_end { "TheModel::_on_state_switch_end" };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mute_gain;
    bool mute_first_call = true;
    double mute_ramp_seconds = 0.02;
    double mute_sample_rate = -1.0;
    std::unique_ptr<juce::PropertiesFile> last_saved_properties;
    juce::int64 last_save_time = 0;
    Atom<bool> closing { false };
    std::shared_ptr<PresetCollectionGroup> collection_group;
    std::shared_ptr<PresetBrowser> preset_browser;

private:
    // Owns, for one load, the connection that names the patch after the file.
    class PatchNameUpdater : public Receiver
    {
    public:
        ~PatchNameUpdater() override { unlink_all(); }
    };

    void init_the_setup();
    void init_the_synth();
    void _create_block_chains();
    void _set_up_preset_library();
    void _apply_strip_properties();
    void _count_added_source (const juce::ValueTree& tree);
    void _count_removed_source (const juce::ValueTree& tree);
    void _on_master_tune (double hz);
    void _on_limiter_switch (float value01);
    void _reload_nmf_set();
    void _write_preset_metadata();
    void _set_param01 (const juce::String& id, float value01);
    void _set_param_value (const juce::String& id, float value);
    juce::String _cockpit_id (int template_index, int osc) const;
};

// "" for a file right inside the user presets folder, the sub-folder's name for one a level
// below, "<>" for anything deeper or outside.
juce::String get_user_preset_subdir (const juce::File& file);
}
