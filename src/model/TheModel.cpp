/*
 * Builds and runs the synth model. The constructor wires strips, preset library, setup,
 * synthesiser, block chains and modulation in a fixed order, then loads the start-up preset and
 * clears the dirty flag and undo history, so the built state counts as no edit. render runs on the
 * audio thread: while a load is flagged it drops note on and off, then it feeds expression and
 * recorder, runs the MIDI chain, synth, output stage and recorder, and ramps a mute gain. Preset
 * loads go through set_plugin_state_from_file, which panics, flags loading and always clears the
 * flag on exit. The once-a-second timer writes the log lines that the audio thread only flagged.
 */
#include "model/TheModel.h"

#include "blocks/catalogue/BlockChainDefs.h"
#include "core/CallOnExit.h"
#include "core/PathText.h"
#include "core/Paths.h"
#include "core/PluginLog.h"
#include "core/ThePluginState.h"
#include "core/TheSetup.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/TheOut.h"
#include "engine/TheSynth.h"
#include "engine/TheVoice.h"
#include "fx/clouds/ReverbController.h"
#include "ids/PresetInfoIds.h"
#include "ids/SettingsKeys.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcExp.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModSrcRegistry.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "params/IModSys.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetCollection.h"
#include "presets/PresetFilter.h"
#include "presets/StateReduction.h"
#include "presets/TagGroups.h"
#include "sources/NMFSet.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

#include <cmath>

namespace vexa
{
namespace
{
    // Upper limits checked by _count_added_source; a source's MOD_SRC_INDEX must lie in 1..limit.
    constexpr int max_exp_sources = 3;
    constexpr int max_mac_sources = 4;
    // The number of doubling or halving passes in _compute_lfo_rate_for_length before it gives up.
    constexpr int loop_guard = 21;

    // Options for the model's own property files (author name, last save time). Key case matters
    // here, the format is XML, and changes are written 3 s after the last set unless saveIfNeeded
    // writes them at once.
    juce::PropertiesFile::Options properties_options()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = {};
        options.filenameSuffix = {};
        options.folderName = {};
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr;
        return options;
    }

    bool is_same_folder (const juce::File& a, const juce::File& b)
    {
        return same_path (a, b);
    }
}

// With this constructor chain_defs stays null and nothing is built; the destructor and
// _on_limiter_switch check for that.
TheModel::TheModel (ModelHost& owner) : Model (owner)
{
}

TheModel::TheModel (ModelHost& owner, const BlockChainDefs& defs) : Model (owner), chain_defs (&defs)
{
    // Reserves room so that refilling the scratch buffer in render while loading does not allocate
    // on the audio thread.
    midi_scratch.ensureSize (12296);
    tag_groups = std::make_shared<TagGroups>();
    midi_strip = std::make_shared<BlockStripState> ("midi", state_lock, undo_manager, this);
    nmf_set_1 = std::make_shared<NMFSet>();
    nmf_set_2 = std::make_shared<NMFSet>();
    osc_strip = std::make_shared<BlockStripState> ("osc1", state_lock, undo_manager, this);
    fil_strip = std::make_shared<BlockStripState> ("fil", state_lock, undo_manager, this);
    fx_strip = std::make_shared<BlockStripState> ("fx1", state_lock, undo_manager, this);
    out = std::make_shared<TheOut> (this);
    for (int i = 0; i < 3; ++i)
        exp_strips[i] = std::make_shared<BlockStripState> ("exp" + juce::String (i + 1), state_lock, undo_manager, this);
    plugin_state = std::make_shared<ThePluginState> (undo_manager, NMFSet::empty_as_var());
    author_properties = std::make_unique<juce::PropertiesFile> (get_user_product_dir().getChildFile ("AUTHOR.prop"),
                                                                properties_options());
    mute_gain.setCurrentAndTargetValue (0.0f);
    last_saved_properties = std::make_unique<juce::PropertiesFile> (
        get_user_product_dir().getChildFile ("last_saved.prop"), properties_options());
    collection_group = std::make_shared<PresetCollectionGroup> (&closing);

    state->_eternal_object_ids = true;
    state->state_converter = make_state_converter (block_registry, param_registry, mod_src_registry);

    for (int n = 1; n <= 3; ++n)
        lfo_strips.add (std::make_shared<BlockStripState> ("cfo" + juce::String (n), state_lock, undo_manager, this));

    // Writes each strip's default properties from its chain definition before anything reads the
    // strips.
    _apply_strip_properties();

    // Keeps exp_count and mac_count in step with the EXP and MAC trees that enter or leave the
    // state.
    state->_on_child_added.add_connection (this, [this] (juce::ValueTree tree) { _count_added_source (tree); });
    state->_on_child_removed.add_connection (this, [this] (juce::ValueTree tree) { _count_removed_source (tree); });

    _set_up_preset_library();
    init_the_setup();

    log ("User/Author name: " + get_author_name_setting (*author_properties));

    // Source types are registered before the parts are added and before the sanitizers run.
    mod_src_registry->register_main_adsr_type();
    mod_src_registry->register_expression_type();
    mod_src_registry->register_cfo_type();
    mod_src_registry->register_keytrack_type();
    mod_src_registry->register_adsr_type();

    state->add_listener (param_registry.get());
    for (auto* strip : block_strips)
        state->add_part (strip);
    state->add_part (mod_strip_state.get());
    state->add_part (plugin_state.get());
    state->add_part (modulation_registry.get());

    mod_strip_state->add_sanitizer (new MainAdsrSanitizer());
    mod_strip_state->add_sanitizer (new ModSrcExpSanitizer());

    // Drops the undo steps that the build has written so far.
    undo_manager->clearUndoHistory();

    // The synthesiser must exist before the chains, because oscillator and filter chains are
    // created per voice.
    init_the_synth();
    mod_sys->voices = &synth->voices;
    _create_block_chains();

    // The sanitizers run only once strips, chains and voices exist.
    mod_strip_state->apply_sanitizers();
    Model::init_the_mod_sys (synth.get(), mod_src_provider.get(), mod_src_registry.get(), mod_strip_state.get());

    save_folder.set (get_user_patch_save_dir());

    // Any change to NMF set 1 swaps the synth's sample through _reload_nmf_set.
    plugin_state->_on_nmf_set_1_change.add_connection (this, [this] { _reload_nmf_set(); });
    // The limiter switch changes the latency reported to the host, handled off the audio thread.
    if (out->limiter_on != nullptr)
        out->limiter_on->float_value->_on_value01_changed.connect_async (this, [this] (float v) { _on_limiter_switch (v); });

    last_saved_properties->reload();
    // "last_time" reads as 0 when nothing was ever saved.
    last_save_time = last_saved_properties->getValue ("last_time", "0").getLargeIntValue();

    // Hosts build instances on threads of their own and may render at once: the start-up sound
    // is loaded right here, whatever the thread, and is in place before the first audio block.
    state->owner_building = true;
    set_plugin_state_from_file (get_startup_preset_file(), false, {}, [] {});
    state->owner_building = false;
    // Nothing can be sounding yet, so the notes of the first block must not meet the sweep that
    // the load's panic and block inserts armed.
    midi_chain->disarm_note_off_sweep();

    // What the build, the sanitizers and the start-up load wrote is the sound the instance starts
    // with, not an edit. The parameter values they set reach the tree now, not from the
    // parameters' timer a moment later, when they would count as an edit.
    value_tree_state->copyState();
    state->set_dirty (false);

    undo_manager->clearUndoHistory();
    // From here on, transactions are logged.
    undo_manager->_log_new_transactions = true;

    // Fires every second for timerCallback's report lines.
    startTimer (1000);

    // Every switch of plugin state first silences voices and effects.
    state->_on_before_set_plugin_state.add_connection (this, [this] { panic(); });
    // A switched sound starts as a fresh instance with it would: the panic before the switch
    // stopped every voice, so the first events after it are played, not swept away.
    state->_on_after_set_plugin_state.add_connection (this, [this] { midi_chain->end_note_off_sweep(); });
    state->_on_saving.add_connection (this, [this] { _write_preset_metadata(); });
    // Each transaction name is counted for the session's usage statistics.
    undo_manager->_on_new_transaction.add_connection (this, [this] (juce::String name) { usage_counters.count (name); });
}

TheModel::~TheModel()
{
    // The timer is stopped first, so no report runs during teardown.
    stopTimer();
    Receiver::unlink_all();
    // A model built without definitions has no registries or counters to tear down.
    if (chain_defs == nullptr)
        return;

    UserStats::log (usage_counters, "session");
    UserStats::save (usage_counters);
    // Modulations are removed from both registries before the parts go away.
    param_registry->clear_all_modulations();
    modulation_registry->remove_all_modulations();
    // Swaps in a no-op, so that any later structure change no longer reaches this model.
    state->on_structure_change = [] (bool) {};
    log ("TheModel::dtor");
}

void TheModel::timerCallback()
{
    // The audio thread only raises the flags; the lines are written here.
    recorder.report_buffer_end();
    CloudsFX::RevCtrler::report_block_overflow();
}

//==============================================================================
// Construction steps

void TheModel::_apply_strip_properties()
{
    const BlockChainDefs& defs = *chain_defs;
    for (auto* strip : block_strips)
    {
        for (const auto& def : defs.all_chains)
        {
            // Definitions match strips by id prefix against the strip name. Null entries are
            // skipped, and only the first match applies.
            if (def == nullptr || def->id_prefix != strip->strip_name.toString())
                continue;
            for (const auto& [name, value] : def->default_properties)
                strip->strip_tree.setProperty (name, value, nullptr);
            break;
        }
    }
}

void TheModel::_count_added_source (const juce::ValueTree& tree)
{
    const auto type = tree.getType();
    const bool is_exp = type == StateIds::EXP;
    if (! is_exp && type != StateIds::MAC)
        return;

    // A reference to the counter of the tree's type, so one code path serves both types.
    auto& count = is_exp ? exp_count : mac_count;
    const int maximum = is_exp ? max_exp_sources : max_mac_sources;
    // At the limit the tree is logged and not counted.
    if (count == maximum)
    {
        log_error ("Mod src " + type.toString() + " gets added ... but there are already " + juce::String (count));
        return;
    }
    // A tree without MOD_SRC_INDEX takes the next slot: with 2 EXP counted, it gets 3. An index
    // outside 1..limit is logged but still counted.
    const int index = tree.hasProperty (StateIds::MOD_SRC_INDEX) ? (int) tree.getProperty (StateIds::MOD_SRC_INDEX) : count + 1;
    ++count;
    if (index < 1 || index > maximum)
        log_error (type.toString() + " tree added with invalid Mod_Src_Idx=" + juce::String (index));
}

void TheModel::_count_removed_source (const juce::ValueTree& tree)
{
    const auto type = tree.getType();
    if (type == StateIds::EXP)
    {
        // The count never goes below 0; a removal without a match is only logged.
        if (exp_count == 0)
            log_static_error ("ModSrc Exp gets removed, but there is no more Exp!?");
        else
            --exp_count;
    }
    else if (type == StateIds::MAC)
    {
        if (mac_count == 0)
            log_static_error ("ModSrc Mac gets removed, but there is no more Macs!?");
        else
            --mac_count;
    }
}

void TheModel::_set_up_preset_library()
{
    add_standard_tag_groups (*tag_groups);

    for (const char* name : { "FAVED", "SET 1", "SET 2", "SET 3", "SET 4" })
        collection_group->add_collection (name);

    std::shared_ptr<PresetCollection> favourites;
    // A negative result means that "FAVED" is absent, and the browser then gets a null favourites
    // collection.
    if (const int at = collection_group->has_collection ("FAVED"); at >= 0)
        favourites = collection_group->get_collection_at (at);
    preset_browser = std::make_shared<PresetBrowser> (favourites, collection_group, &closing);

    preset_browser->add_filter (PresetFilter::create_packs_filter ("PACK"));
    preset_browser->add_filter (PresetFilter::create_subfolder_filter ("SUBDIR"));
    for (const auto& group : tag_groups->groups)
        preset_browser->add_filter (PresetFilter::create_tag_group_filter (group));
    preset_browser->add_filter (PresetFilter::create_author_filter ("AUTHOR"));

    // Slots 0 to 2 each take the first unused filter name, reread after each slot is set; slot 3
    // takes the third, which needs at least three unused names left.
    for (int slot = 0; slot < 4; ++slot)
    {
        const auto unused = preset_browser->get_unused_filter_names();
        preset_browser->set_filter_slot (slot, slot < 3 ? unused[0] : unused[2]);
    }

    // The first filter starts with both user and factory presets selected.
    if (! preset_browser->filters.isEmpty())
        for (const char* value : { "USER", "FACTORY" })
            preset_browser->filters[0]->selected.addIfNotAlreadyThere (value);

    preset_browser->apply_filters();
}

void TheModel::init_the_setup()
{
    auto stores = vexa::init_the_setup (*state, {});
    setup_store = stores.synth_store;
    the_setup = stores.the_setup;
    instance_store = stores.instance_store;
    instance_vals = stores.instance_vals;

    const auto file = get_most_recent_setup_file();
    // Only an existing file with a non-empty path is loaded, and the result text of the load goes
    // to the log.
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        log (setup_store->load (file));
}

void TheModel::init_the_synth()
{
    synth = std::make_shared<TheSynth> (*this);
    // The model feeds the tracker itself, before the MIDI chain changes the events.
    synth->track_expression = false;
    // Voices are owned by the synthesiser once added.
    for (int i = 0; i < num_voices; ++i)
        synth->add_voice (new TheVoice (*this, *synth));

    synth->setup = the_setup;
    synth->undo_manager = undo_manager;
    synth->playhead = get_playhead();

    the_setup->master_tune._on_change.add_connection (this, [this] (double hz) { _on_master_tune (hz); });
    const auto tune = (float) the_setup->master_tune.value;
    if (synth->reference_pitch != tune || std::isnan (tune))
        synth->set_reference_pitch (tune);

    // Each setup value is connected for later changes and then applied once now.
    the_setup->cpu_mode._on_change.add_connection (this, [this] (double mode) { synth->set_cpu_mode ((int) mode); });
    synth->set_cpu_mode ((int) the_setup->cpu_mode.value);

    the_setup->pb_range._on_change.add_connection (this, [this] (double x)
    {
        synth->pitch_bend_range = (float) x;
        log ("Changed pitchbend range to " + juce::String (x) + " semitones.");
    });
    synth->pitch_bend_range = (float) the_setup->pb_range.value;

    the_setup->glide_range._on_change.add_connection (this, [this] (double x)
    {
        synth->glide_range = (float) x;
        log ("Changed glide range to " + juce::String (x) + " semitones.");
    });
    synth->glide_range = (float) the_setup->glide_range.value;
}

void TheModel::_on_master_tune (double hz)
{
    const auto pitch = (float) hz;
    if (pitch != synth->reference_pitch || std::isnan (pitch) || std::isnan (synth->reference_pitch))
        synth->set_reference_pitch (pitch);
    log ("Changed master_pitch of A to " + juce::String (hz) + " hz.");
}

void TheModel::_create_block_chains()
{
    const auto& defs = *chain_defs;
    // The MIDI and effects chains have no voice. Oscillator and filter chains are made once per
    // voice through the synth's callbacks.
    midi_chain = defs.midi_chain->create_block_chain (*midi_strip, nullptr, this);
    synth->create_osc_chains ([&] (Voice* v) { return defs.osc_chain->create_block_chain (*osc_strip, v, this); });
    synth->create_fil_chains ([&] (Voice* v) { return defs.fil_chain->create_block_chain (*fil_strip, v, this); });
    fx_chain = defs.fx_chain->create_block_chain (*fx_strip, nullptr, this);
    // The synthesiser runs the effects on its send bus and looks for the arpeggiator.
    synth->set_midi_chain (midi_chain);
    synth->set_fx_chain (fx_chain);
    for (int i = 0; i < 3; ++i)
    {
        // Expression chain definitions are numbered from 1, the arrays from 0.
        exp_chains[i] = defs.get_exp_chain (i + 1)->create_block_chain (*exp_strips[i], nullptr, this);
        synth->exp_chains[(size_t) i] = exp_chains[i];
    }
    // LFO definitions and strips are paired up to the shorter count; the synth gets a chain only
    // where it has a slot.
    for (int i = 0; i < defs.lfo_chains.size() && i < lfo_strips.size(); ++i)
    {
        lfo_chains.add (defs.lfo_chains[i]->create_block_chain (*lfo_strips[i], nullptr, this));
        if (i < (int) synth->lfo_chains.size())
            synth->lfo_chains[(size_t) i] = lfo_chains.getLast();
    }
}

//==============================================================================
// Audio

void TheModel::prepare (double rate)
{
    midi_chain->prepare (rate);
    synth->prepare (rate);
    out->prepare (rate);
    fx_chain->prepare (rate);
    for (auto& chain : exp_chains)
        chain->prepare (rate);
    // Kept for the latency computation in _on_limiter_switch.
    sample_rate = rate;
    recorder.prepare (rate);
}

void TheModel::render (juce::MidiBuffer& midi, int n) noexcept
{
    // Until the synthesiser exists, render returns without touching the output.
    if (synth == nullptr)
        return;

    // Read once, so the whole block uses the same loading state.
    const bool is_loading = loading.load();
    const float target = is_loading ? 0.0f : 1.0f;
    // The first call jumps straight to the target, so the first block is not ramped.
    if (mute_first_call)
    {
        mute_gain.setCurrentAndTargetValue (target);
        mute_first_call = false;
    }
    else
    {
        mute_gain.setTargetValue (target);
    }

    if (is_loading)
    {
        // Kept in place: the buffer held more bytes before, so refilling it never allocates.
        midi_scratch.clear();
        for (const auto meta : midi)
        {
            // The upper nibble is the status: 0x80 is note off and 0x90 is note on, on any
            // channel. All other events keep their sample positions.
            const int status = meta.data[0] & 0xF0;
            if (status != 0x80 && status != 0x90)
                midi_scratch.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        }
        midi.clear();
        for (const auto meta : midi_scratch)
            midi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
    }

    synth->expression.update (midi);
    recorder.track_notes (midi);
    midi_chain->process_midi (midi, n);

    // A negative n becomes an empty view.
    auto view = StereoBuffer::view (output_left.data, output_right.data, juce::jmax (0, n));
    if (n > 0)
        synth->render (view, midi, n);
    // A reset that panic requested on another thread runs once, here on the audio thread.
    if (limiter_reset_requested.exchange (false))
        out->reset_limiter();
    out->process (view, n);

    recorder.record (view, n);

    // The gain is applied while loading or ramping; once it has settled at 1, the loop is skipped.
    if (is_loading || mute_gain.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = mute_gain.getNextValue();
            output_left.data[i] *= g;
            output_right.data[i] *= g;
        }
    }
    // Consumed events are cleared, so nothing is passed back out.
    midi.clear();
}

void TheModel::panic()
{
    // Before the chains are built, panic does nothing.
    if (midi_chain == nullptr)
        return;
    midi_chain->arm_note_off_sweep();
    synth->reset_all();
    fx_chain->reset();
    // Only requested here; render performs the reset on the audio thread.
    limiter_reset_requested.store (true);
    recorder.clear_held_notes();
}

std::function<int()> TheModel::get_did_clip_fun() const
{
    // A weak reference, so the function does not keep the output stage alive, and it returns 0
    // once that stage is gone.
    std::weak_ptr<TheOut> weak (out);
    return [weak]
    {
        auto stage = weak.lock();
        return stage != nullptr ? stage->get_clip_state() : 0;
    };
}

void TheModel::_on_limiter_switch (float value01)
{
    if (chain_defs == nullptr)
        return;
    // The single-precision 0.005, as hosts were told before: 239 samples at 48 kHz, not 240.
    const int samples = value01 > 0.5f ? (int) (sample_rate * (double) 0.005f) : 0;
    // With the limiter off, the latency requested is 0.
    host.request_latency (juce::jmax (0, samples));
}

//==============================================================================
// Preset files

bool TheModel::set_plugin_state_from_file (juce::File file, bool remember_file, const juce::StringArray& kept_param_ids,
                                           std::function<void()> callback)
{
    // Voices stop and listeners hear of the switch before the loading flag mutes render.
    panic();
    _on_state_switch_begin.emit();
    loading.exchange (true);
    // Also when the load throws: the audio must not stay muted, and the editor must hear the end.
    const CallOnExit end_of_load ([this]
    {
        loading.exchange (false);
        _on_state_switch_end.emit();
    });

    // Tutorials are remembered so they can be resumed.
    if (file.isAChildOf (get_tutorials_dir()))
        store_last_tutorial (file);

    // The connection hangs on updater, a local object. After the state is set, the patch name
    // becomes the file's name, and then the callback runs.
    PatchNameUpdater updater;
    const auto name = file.getFileNameWithoutExtension();
    state->_on_after_set_plugin_state.add_connection (&updater, [this, name, callback]
    {
        state->set_patch_name (name, false);
        if (callback)
            callback();
    });

    const bool ok = state->load_from_file (file, remember_file, kept_param_ids);
    if (! ok)
        log ("Could not load preset file " + file.getFullPathName());
    return ok;
}

void TheModel::load_init_patch (const juce::StringArray& kept_param_ids)
{
    const auto factory = get_factory_init_preset_file();
    // Without a stored value, the factory file's path is the default.
    const auto path = get_settings().getValue (SettingsKeys::INIT_PATCH, factory.getFullPathName());
    juce::File file;
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        file = juce::File (path);

    // An empty path, a relative path or a missing file falls back to the factory init preset; if
    // that file is missing too, the error is logged.
    if (path.isEmpty() || ! file.existsAsFile())
    {
        log ("There is no init patch specified by user - use the one from factory instead");
        file = factory;
    }

    if (file.existsAsFile())
    {
        set_plugin_state_from_file (file, false, kept_param_ids, [this]
        {
            // After the load, the author name comes from the author properties file, not from the
            // preset.
            plugin_state->set_author_name (get_author_name_setting (*author_properties), false);
        });
    }
    else
    {
        log_error ("The init file does not exist - cant init.");
    }
}

void TheModel::save_user_init_patch()
{
    // The same file name each time, so each save overwrites the previous user init preset.
    const auto file = get_user_presets_dir().getChildFile ("USER_INIT.ombrex");
    state->save_to_file (file, false);
    get_settings().setValue (SettingsKeys::INIT_PATCH, file.getFullPathName());
    get_settings().saveIfNeeded();
}

// Returns empty text for the user preset folder itself, the subfolder's name one level below it (a
// file in USER PRESETS/Bass gives "Bass"), and "<>" for anywhere else.
juce::String get_user_preset_subdir (const juce::File& file)
{
    const auto user = get_user_presets_dir();
    const auto folder = file.getParentDirectory();
    if (is_same_folder (folder, user))
        return {};
    if (is_same_folder (folder.getParentDirectory(), user))
        return folder.getFileName();
    return "<>";
}

bool TheModel::store_last_user_preset_subdir (juce::File file, bool remember_file)
{
    // Emitted before the save, whatever its outcome.
    _on_preset_saved.emit (file);
    const bool saved = state->save_to_file (file, remember_file);

    // The next save dialog opens where the last preset was saved, not where one failed.
    const auto sub = get_user_preset_subdir (file);
    if (saved && sub != "<>")
    {
        log ("Store last rescently used user-preset-subdir: " + sub);
        get_settings().setValue (SettingsKeys::LAST_USER_PRESET_SUBDIR, sub);
        get_settings().saveIfNeeded();
    }

    // The save time is updated even when the save failed.
    last_save_time = juce::Time::currentTimeMillis();
    last_saved_properties->setValue ("last_time", juce::String (last_save_time));
    last_saved_properties->saveIfNeeded();
    return saved;
}

void TheModel::store_last_tutorial (juce::File file)
{
    log_static ("store last tutorial for resume:", file.getFullPathName());
    get_settings().setValue (SettingsKeys::LAST_TUTORIAL, file.getFullPathName());
    get_settings().saveIfNeeded();
}

juce::File TheModel::get_user_patch_save_dir() const
{
    const auto path = get_settings().getValue (SettingsKeys::USER_PATCH_SAVE_DIR, get_user_presets_dir().getFullPathName());
    // A relative stored path falls back to the user presets folder.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : get_user_presets_dir();
}

bool TheModel::get_show_tooltips() const
{
    return get_settings().getBoolValue (SettingsKeys::SHOW_TOOLTIPS, true);
}

void TheModel::set_show_tooltips (bool show)
{
    get_settings().setValue (SettingsKeys::SHOW_TOOLTIPS, show);
    get_settings().saveIfNeeded();
}

juce::File TheModel::get_patch_file() const
{
    const auto path = state->get_patch_filename();
    // An empty or relative stored name yields a default File.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void TheModel::_write_preset_metadata()
{
    // Tags, notes and author are copied onto the root through the undo manager, for the preset
    // library to read.
    auto root = value_tree_state->state;
    juce::Array<juce::var> tags;
    for (const auto& tag : plugin_state->get_tags())
        tags.add (tag);
    root.setProperty (Q_TAGS, tags, undo_manager);
    root.setProperty (Q_NOTES, plugin_state->get_preset_notes(), undo_manager);
    root.setProperty (Q_AUTHOR, plugin_state->get_author_name(), undo_manager);
}

//==============================================================================
// Cockpit and NMF sets

juce::String TheModel::_cockpit_id (int template_index, int osc) const
{
    // Every "$" in the template becomes the oscillator number.
    return cockpit_param_templates[template_index].replace ("$", juce::String (osc));
}

void TheModel::reset_cockpit (int osc)
{
    // One transaction, so the whole reset undoes in a single step.
    undo_manager->begin_transaction ("Reset cockpit for OSC " + juce::String (osc));
    for (int i = 0; i < cockpit_param_templates.size(); ++i)
    {
        auto param = get_param (_cockpit_id (i, osc));
        if (param == nullptr)
            continue;
        auto& value = *param->float_value;
        value.begin_gesture();
        // Each parameter returns to its default, clamped to 0..1 inside a gesture; a missing
        // parameter is skipped.
        value.set_value01 (juce::jlimit (0.0f, 1.0f, param->description.default01));
        value.end_gesture();
    }
    undo_manager->end_transaction();
}

void TheModel::remove_cockpit_modulations (int osc)
{
    undo_manager->begin_transaction ("Remove Cockpit-modulations for Cockpit " + juce::String (osc));
    for (int i = 0; i < cockpit_param_templates.size(); ++i)
        modulation_registry->remove_modulations_of_dest (_cockpit_id (i, osc));
    undo_manager->end_transaction();
}

void TheModel::change_reference_pitch (int osc, double pitch, const juce::String& pitch_text)
{
    // Oscillator 1 reads its set through the plugin state; any other oscillator reads NMFSET_2, or
    // an empty set when that property is absent.
    juce::var stored;
    if (osc == 1)
        stored = plugin_state->get_nmf_set_var (1);
    else if (plugin_state->get_tree().hasProperty (NMFSET_2))
        stored = plugin_state->get_tree().getProperty (NMFSET_2);
    else
        stored = NMFSet::empty_as_var();

    auto set = NMFSet::from_var (stored);
    // A set that cannot be parsed leaves the state as it is, with no transaction.
    if (set == nullptr)
        return;
    set->set_pitch (pitch);
    const auto value = set->to_var();

    undo_manager->begin_transaction ("Change reference pitch for osc " + juce::String (osc) + " to " + pitch_text);
    store_nmf_set (value, osc);
    undo_manager->end_transaction();
}

void TheModel::store_nmf_set (const juce::var& value, int osc)
{
    // Nothing is stored while the plugin tree is invalid; any osc other than 1 writes set 2.
    if (plugin_state->get_tree().isValid())
        plugin_state->set_nmf_set_var (osc == 1 ? 1 : 2, value);
}

void TheModel::_reload_nmf_set()
{
    auto set = NMFSet::from_var (plugin_state->get_nmf_set_var (1));
    // A var that cannot be parsed becomes an empty set, so the synth always gets a set.
    nmf_set_1 = set != nullptr ? set : std::make_shared<NMFSet>();
    synth->set_sample (nmf_set_1);
    _on_nmf_set_changed.emit();
}

std::shared_ptr<BlockChain> TheModel::get_osc_chain() const
{
    return synth->get_osc_chain();
}

std::shared_ptr<BlockChain> TheModel::get_fil_chain() const
{
    return synth->get_fil_chain();
}

juce::Array<float> TheModel::get_voice_positions() const
{
    return synth->get_voice_positions();
}

std::shared_ptr<Gainer> TheModel::get_output_gainer_1() const
{
    return out->gainer_pre;
}

std::shared_ptr<Gainer> TheModel::get_output_gainer_2() const
{
    return out->gainer_post;
}

//==============================================================================
// LFO lengths

std::pair<double, double> TheModel::_compute_lfo_rate_for_length (double seconds) const
{
    // The ranges of cfo1 serve every LFO.
    const auto bpm_range = ParamDescription::find ("cfo1_BPM").get_range();
    const auto rate_range = ParamDescription::find ("cfo1_RATE").get_range();
    const double bpm_min = bpm_range.start, bpm_max = bpm_range.end;
    const double rate_min = rate_range.start, rate_max = rate_range.end;

    // A length is 240 / bpm / rate seconds, so bpm 120 at rate 1 gives 2 s. The shortest length
    // comes at both maxima, the longest at both minima.
    const double shortest = 240.0 / bpm_max / rate_max;
    const double longest = 240.0 / bpm_min / rate_min;

    double length = seconds;
    // The length is doubled until it reaches the shortest, at most 21 times. With 0.1 s and a
    // shortest of 0.3 s, it goes 0.2 and then 0.4. A length of zero or below never gets there and
    // is set to the shortest by the guard.
    for (int pass = 1; length < shortest; ++pass)
    {
        length *= 2.0;
        if (pass == loop_guard)
        {
            length = shortest;
            log_static_error ("inf loop protect!! ");
            break;
        }
    }
    for (int pass = 1; length > longest; ++pass)
    {
        length *= 0.5;
        if (pass == loop_guard)
        {
            length = longest;
            log_static_error ("inf loop protect!! ");
            break;
        }
    }
    // Only logged; the rate search still runs.
    if (length < shortest || length > longest)
        log_static_error ("Invalid length of sample after adjusting - dont set LFO rate");

    double bpm = get_bpm();
    // Starts at the host tempo. Each step doubles the rate and halves bpm (or the reverse), so 240
    // / rate / bpm keeps the length.
    double rate = 240.0 / length / bpm;
    for (int pass = 1; rate < rate_min; ++pass)
    {
        rate *= 2.0;
        bpm *= 0.5;
        if (pass == loop_guard)
        {
            log_static_error ("inf loop protect!! ");
            break;
        }
    }
    for (int pass = 1; rate > rate_max; ++pass)
    {
        rate *= 0.5;
        bpm *= 2.0;
        if (pass == loop_guard)
        {
            log_static_error ("inf loop protect!! ");
            break;
        }
    }

    // The pair is returned only when both values lie in range; otherwise it is (-1, -1).
    if (rate >= rate_min && rate <= rate_max && bpm >= bpm_min && bpm <= bpm_max)
        return { rate, bpm };
    return { -1.0, -1.0 };
}

void TheModel::_set_param01 (const juce::String& id, float value01)
{
    auto param = get_param (id);
    if (param == nullptr)
        return;
    auto& value = *param->float_value;
    // The gesture makes the change count as one edit.
    value.begin_gesture();
    value.set_value01 (value01);
    value.end_gesture();
}

void TheModel::_set_param_value (const juce::String& id, float real_value)
{
    if (auto param = get_param (id))
        param->set_value (real_value);
}

void TheModel::set_lfo_rate_for_length (int lfo, double seconds)
{
    const auto [rate, bpm] = _compute_lfo_rate_for_length (seconds);
    log_static ("set lfo:", "len_in_s=" + to_string (seconds), "rate=" + to_string (rate), "bpm=" + to_string (bpm));
    // A negative pair means that no fit was found, and nothing changes.
    if (rate < 0.0 || bpm < 0.0)
        return;

    const auto prefix = "cfo" + juce::String (lfo) + "_";
    // SYNC stays on only when bpm was left at the host tempo; any halving or doubling turns it
    // off.
    _set_param01 (prefix + "SYNC", bpm == get_bpm() ? 1.0f : 0.0f);
    _set_param_value (prefix + "BPM", (float) bpm);
    _set_param_value (prefix + "RATE", (float) rate);
}

void TheModel::set_lfo_to_sample (int osc, juce::ValueTree lfo_tree)
{
    if (! lfo_tree.isValid())
    {
        log_static_error ("Cant set lfo, as value tree is invalid");
        return;
    }
    if (lfo_tree.getType() != StateIds::CFO)
    {
        log_static_error ("Cant set LFO as passed ValueTree has invalid type", lfo_tree);
        return;
    }

    // A tree without an index reads 0; this is logged, and the steps below still run with "cfo0_".
    const int lfo = (int) lfo_tree.getProperty (StateIds::MOD_SRC_INDEX, 0);
    if (lfo == 0)
        log_error ("The LFO has not been fully created - this should not happen!");

    const auto prefix = "cfo" + juce::String (lfo) + "_";
    _set_param01 (prefix + "BIPOLAR", 0.0f);
    _set_param01 (prefix + "POLY", 1.0f);
    // Modulates the oscillator's parameter from cockpit template 9 by this LFO at depth 1.
    modulation_registry->add_modulation (lfo_tree.getProperty (StateIds::object_id).toString(),
                                         cockpit_param_templates[9].replace ("$", juce::String (osc)), 1.0f, false);

    const double length = synth->get_sample_length (osc);
    // A length of zero or less leaves the rate as it is.
    if (length <= 0.0)
        log_static_error ("invalid length of sample - dont set LFO rate");
    else
        set_lfo_rate_for_length (lfo, length);
}

juce::Array<juce::ValueTree> TheModel::get_lfo_sources() const
{
    // Returns the strip's trees of type CFO.
    return mod_strip_state->get_mod_srcs_of_type ("CFO");
}
}
