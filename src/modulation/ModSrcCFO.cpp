/*
 * Runs the three LFO sources. An LFOPhasor keeps a phase per voice plus one global slot, advanced
 * each block by update_voice or update_global with an increment from its frequency parameters; a
 * phase wraps when looping or stops at 1 as a one-shot. The LFO shape is an MSEG table rebuilt
 * from the tree's MSEG property and published for the audio thread. A value is the phase,
 * optionally shifted by an offset block, looked up in the shape, centred when bipolar, and passed
 * through the LFO's chain of blocks, which runs around each render.
 */
#include "modulation/ModSrcCFO.h"

#include "core/TheState.h"
#include "ids/StateIds.h"
#include "params/PluginParam.h"
#include "synth/ActiveVoices.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

#include <cmath>

namespace vexa
{
namespace
{
    // Only numbers 1 to 3 map onto the synthesiser's lfo_chains; any other number gets no chain.
    constexpr int num_lfos = 3;
    // The order is fixed: indices 0 to 5 feed LFOPhasor as bpm, rate, sync, poly, retrig and
    // loops, and 6 is the bipolar switch.
    const char* const param_suffixes[] = { "BPM", "RATE", "SYNC", "POLY", "RETRIG", "LOOPS", "BIPOLAR" };

    std::shared_ptr<PluginParam> find_param (const Synth* synth, const juce::String& id)
    {
        return synth != nullptr ? synth->get_param (id) : nullptr;
    }
}

//==============================================================================
LFOPhasor::LFOPhasor (const Synth* owner_synth, std::shared_ptr<PluginParam> bpm, std::shared_ptr<PluginParam> rate,
                      std::shared_ptr<PluginParam> sync, std::shared_ptr<PluginParam> poly,
                      std::shared_ptr<PluginParam> retrig, std::shared_ptr<PluginParam> loops)
    : synth (owner_synth),
      freq (std::move (bpm), std::move (rate), std::move (sync), owner_synth != nullptr ? owner_synth->playhead : nullptr),
      poly_param (std::move (poly)),
      retrig_param (std::move (retrig)),
      loops_param (std::move (loops))
{
}

bool LFOPhasor::_is_on (const std::shared_ptr<PluginParam>& param) noexcept
{
    // A switch is on above half of its normalised range; a missing one is off.
    return param != nullptr && param->get_value01() > 0.5f;
}

bool LFOPhasor::is_mono() const noexcept
{
    return synth != nullptr && synth->book.is_mono();
}

bool LFOPhasor::is_per_voice() const noexcept
{
    // In mono mode the poly switch is ignored and every voice shares the global slot.
    return _is_on (poly_param) && ! is_mono();
}

int LFOPhasor::slot_of (const Voice* voice) const noexcept
{
    // global_slot is also the first id past the voice slots, so a null voice, a voice in non-poly
    // mode or an out-of-range id all land there.
    if (voice == nullptr || ! is_per_voice() || voice->id < 0 || voice->id >= global_slot)
        return global_slot;
    return voice->id;
}

Voice* LFOPhasor::get_mono_voice() const noexcept
{
    if (! is_mono())
        return nullptr;
    const int index = synth->book.owner_voice;
    // An owner of -1 or one outside the voice list gives null.
    return index >= 0 && index < synth->voices.size() ? synth->voices.getUnchecked (index) : nullptr;
}

bool LFOPhasor::loops_on() const noexcept
{
    return _is_on (loops_param);
}

bool LFOPhasor::needs_restart (const Voice* voice) const noexcept
{
    // A one-shot LFO that has finished starts again; one still playing goes on.
    return _is_on (retrig_param) || (! loops_on() && get_phase (voice) == 1.0);
}

double LFOPhasor::_increment_for (const Voice* voice) const noexcept
{
    return freq.get_increment (voice);
}

void LFOPhasor::start (Voice* voice) noexcept
{
    auto& state = states[(size_t) slot_of (voice)];
    const bool restart = needs_restart (voice);
    // In mono mode only the note on the owner voice may reset the shared phase; other notes leave
    // it running.
    if (auto* mono_voice = get_mono_voice())
    {
        if (restart && voice == mono_voice)
            state.phase.store (0.0, std::memory_order_release);
    }
    else if (restart)
    {
        state.phase.store (0.0, std::memory_order_release);
    }
    state.running.store (true, std::memory_order_release);
    // The increment is per voice only in poly mode; otherwise the global rate is used.
    state.increment.store (_increment_for (is_per_voice() ? voice : nullptr), std::memory_order_release);
}

void LFOPhasor::advance (int slot, int n) noexcept
{
    auto& state = states[(size_t) slot];
    double phase = state.phase.load();
    // A stopped slot keeps its phase but still passes the wrap or end check below.
    if (state.running.load())
        phase += n * state.increment.load();
    // Phase 0.9 plus 200 samples at 0.001 gives 1.1: looping leaves 0.1 (fmod also drops whole
    // extra cycles), a one-shot holds 1.0 and stops.
    if (phase >= 1.0)
    {
        if (loops_on())
        {
            phase = std::fmod (phase, 1.0);
        }
        else
        {
            phase = 1.0;
            state.running.store (false, std::memory_order_release);
        }
    }
    state.phase.store (phase, std::memory_order_release);
}

void LFOPhasor::update_voice (Voice* voice, int n) noexcept
{
    // Outside poly mode the shared slot is advanced once per block by update_global, not once per
    // voice.
    if (! is_per_voice())
        return;
    const int slot = slot_of (voice);
    states[(size_t) slot].increment.store (_increment_for (voice), std::memory_order_release);
    advance (slot, n);
}

void LFOPhasor::update_global (int n) noexcept
{
    auto& state = states[(size_t) global_slot];
    if (is_per_voice())
    {
        // In poly mode the global slot is frozen and not advanced.
        state.running.store (false, std::memory_order_release);
        return;
    }
    // Set again every block: a finished one-shot stays at 1 until a restart.
    state.running.store (true, std::memory_order_release);
    state.increment.store (_increment_for (nullptr), std::memory_order_release);
    advance (global_slot, n);
}

void LFOPhasor::stop_voice (Voice* voice) noexcept
{
    // Ending a voice never stops the shared global phase.
    if (is_per_voice())
        states[(size_t) slot_of (voice)].running.store (false, std::memory_order_release);
}

double LFOPhasor::get_phase (const Voice* voice) const noexcept
{
    return states[(size_t) slot_of (voice)].phase.load();
}

double LFOPhasor::get_increment (const Voice* voice) const noexcept
{
    return _increment_for (voice);
}

bool LFOPhasor::is_running (int slot) const noexcept
{
    // The global slot counts as running whenever the LFO is not per voice, even when a one-shot
    // has finished.
    if (slot == global_slot)
        return ! is_per_voice();
    return slot >= 0 && slot < global_slot && states[(size_t) slot].running.load();
}

void LFOPhasor::set_sample_rate (double rate) noexcept
{
    sample_rate = rate;
    freq.set_sample_rate (rate);
}

//==============================================================================
ModSrcCFO::ModSrcCFO (juce::ValueTree source_tree, juce::String src_uuid, const Synth* owner_synth)
    : IModSrc (std::move (src_uuid), owner_synth), tree (source_tree), values (owner_synth, this), signals (source_tree)
{
    // A tree without an index is a newly added LFO; this flag decides whether its parameters are
    // reset below.
    const bool is_new = ! tree.hasProperty (StateIds::MOD_SRC_INDEX);
    init_number_from_tree (tree);
    // The object id is forced to "CFO_" plus the number, e.g. "CFO_2", and written back into the
    // tree.
    if (! get_object_id (tree).startsWith ("CFO_"))
    {
        uuid = "CFO_" + juce::String (number);
        tree.setProperty (StateIds::object_id, uuid, nullptr);
    }

    // Ids look like "cfo2_RATE".
    const juce::String prefix = "cfo" + juce::String (number) + "_";
    std::shared_ptr<PluginParam> params[7];
    for (int i = 0; i < 7; ++i)
    {
        params[i] = find_param (owner_synth, prefix + param_suffixes[i]);
        // A new LFO starts from the defaults; a stored one keeps what the sound set.
        if (is_new && params[i] != nullptr)
            params[i]->reset_to_default();
    }
    // Only the first six suffixes are recorded here, not BIPOLAR.
    for (int i = 0; i < 6; ++i)
        own_param_ids.add (prefix + param_suffixes[i]);

    update_mseg (true);
    // Only a change of the MSEG property on this source's own tree rebuilds the shape.
    signals._on_property_changed.add_connection (this, [this] (juce::ValueTree& changed, const juce::Identifier& property)
    {
        if (changed == tree && property == StateIds::MSEG)
            update_mseg (false);
    });

    phasor = std::make_shared<LFOPhasor> (owner_synth, params[0], params[1], params[2], params[3], params[4], params[5]);
    bipolar_param = params[6];

    // number is 1-based, so LFO 1 takes lfo_chains[0].
    if (owner_synth != nullptr && number >= 1 && number <= num_lfos)
        values.set_chain (owner_synth->lfo_chains[(size_t) number - 1]);
    // Starts unipolar; _follow_bipolar switches it on the first render if the parameter says
    // otherwise.
    values.set_bipolar (false);

    if (auto chain = values.get_chain())
        chain->attach_mod_source (this);

    // A rate of -1 means not yet known; prepare supplies it later.
    if (owner_synth != nullptr && owner_synth->sample_rate != -1.0)
        set_sample_rate (owner_synth->sample_rate);
}

ModSrcCFO::~ModSrcCFO()
{
    unlink_all();
}

void ModSrcCFO::attach_offset (OffsetBlock* block, std::shared_ptr<PluginParam> offset, std::shared_ptr<PluginParam> mode,
                               std::shared_ptr<PluginParam> on)
{
    offset_param = std::move (offset);
    offset_mode_param = std::move (mode);
    offset_on_param = std::move (on);
    // The offset follows a block only while exactly one has been attached; a second attach clears
    // it for good.
    ++_offset_blocks_seen;
    offset_block = _offset_blocks_seen == 1 ? block : nullptr;
}

void ModSrcCFO::update_mseg (bool initial)
{
    // A tree without a stored shape reads as the ramp.
    const auto stored = tree.getProperty (StateIds::MSEG, MSEGData::create_ramp_shape().to_var());
    auto shape = std::make_shared<MSEG> (MSEGData::from_value_tree (stored), MSEG::lfo_table_size);
    // Construction uses set; later changes go through publish, since the audio thread reads the
    // shape through mseg.
    if (initial)
        mseg.set (std::move (shape));
    else
        mseg.publish (std::move (shape));
}

void ModSrcCFO::set_sample_rate (double rate)
{
    values.set_sample_rate (rate);
    phasor->set_sample_rate (rate);
}

void ModSrcCFO::prepare (double rate)
{
    set_sample_rate (rate);
}

void ModSrcCFO::note_started (Voice* voice)
{
    // The phase restarts before the chain hears of the note.
    phasor->start (voice);
    values.note_started (voice);
}

void ModSrcCFO::gate_on (Voice* voice)
{
    // A new gate restarts the LFO exactly like a new note.
    phasor->start (voice);
    values.note_started (voice);
}

void ModSrcCFO::note_released (Voice* voice)
{
    values.note_released (voice);
}

void ModSrcCFO::voice_ended (Voice* voice)
{
    // Release leaves the phase running; only the end of a voice stops it.
    phasor->stop_voice (voice);
}

void ModSrcCFO::_follow_bipolar() noexcept
{
    // Only a change reaches the chain's blocks. Also done before the global render, so that a
    // global LFO's chain clamps to the right range while no voice plays.
    const bool bipolar = is_bipolar();
    if (bipolar != values.is_bipolar())
        values.set_bipolar (bipolar);
}

void ModSrcCFO::voice_pre_render (Voice* voice, int n)
{
    // The phase is advanced before the chain's pre-render reads it.
    phasor->update_voice (voice, n);
    _follow_bipolar();
    if (values.chain != nullptr)
        values.chain->mod_pre (voice, n);
}

void ModSrcCFO::voice_post_render (Voice* voice, int n)
{
    if (values.chain != nullptr)
        values.chain->mod_post (voice, n);
}

void ModSrcCFO::global_pre_render (int n)
{
    phasor->update_global (n);
    _follow_bipolar();
    if (values.chain != nullptr)
        values.chain->mod_pre (nullptr, n);
}

void ModSrcCFO::global_post_render (int n)
{
    if (values.chain != nullptr)
        values.chain->mod_post (nullptr, n);
}

bool ModSrcCFO::is_bipolar()
{
    return bipolar_param != nullptr && bipolar_param->get_value01() > 0.5f;
}

void ModSrcCFO::clear_chain()
{
    if (values.chain != nullptr)
        values.chain->remove_all_blocks();
}

float ModSrcCFO::get_phase (Voice* voice) noexcept
{
    float p = (float) phasor->get_phase (voice);
    // The offset applies only with a block that offsets phase, both offset and mode parameters
    // present, and the on switch missing or above half.
    const bool offset_on = offset_block != nullptr && offset_block->offsets_phase() && offset_param != nullptr
                           && offset_mode_param != nullptr && (offset_on_param == nullptr || offset_on_param->get_value01() > 0.5f);
    if (! offset_on)
        return p;

    p += offset_param->get_voice_modulated_value (voice);
    // Mode 1 clamps: 0.8 + 0.3 gives 1.0. Otherwise it wraps: 1.1 gives 0.1 and -0.2 gives 0.8.
    if ((int) offset_mode_param->get_value() == 1)
        return p < 0.0f ? 0.0f : juce::jmin (p, 1.0f);
    // One wrap each way: the offset is at most one cycle.
    if (p > 1.0f)
        p -= 1.0f;
    if (p < 0.0f)
        p += 1.0f;
    return p;
}

float ModSrcCFO::value_at_phase (Voice* voice, float phase) noexcept
{
    const auto shape = mseg.get_current();
    float v = shape != nullptr ? shape->lookup (phase) : 0.0f;
    // Centring moves the shape's 0..1 range to -0.5..0.5.
    if (is_bipolar())
        v -= 0.5f;
    // The raw level is handed to the chain first; value returns it as the chain leaves it.
    values.set_raw (voice, v);
    return values.value (voice);
}

float ModSrcCFO::get_value (Voice* voice)
{
    return value_at_phase (voice, get_phase (voice));
}

float ModSrcCFO::get_global_value()
{
    // In mono mode the global value is the owner voice's value.
    if (auto* mono_voice = phasor->get_mono_voice())
        return get_value (mono_voice);
    if (! phasor->is_per_voice() || synth == nullptr)
        return get_value (nullptr);

    // In poly mode the largest value over active voices is taken; the bipolar flag is passed along
    // with it.
    return vexa::max_over_active_voices (synth, [this] (Voice* voice) { return get_value (voice); }, is_bipolar());
}

ModSrcCFO::PhaseAndValue ModSrcCFO::get_phase_and_value (int slot)
{
    Voice* voice = nullptr;
    // A valid slot gives that voice, whose phase still comes from the global slot when the LFO is
    // not per voice; any other slot reads the global phase.
    if (slot != LFOPhasor::global_slot && synth != nullptr && juce::isPositiveAndBelow (slot, synth->voices.size()))
        voice = synth->voices.getUnchecked (slot);
    const float phase = get_phase (voice);
    const auto shape = mseg.get_current_locked();
    // The raw shape level is returned without bipolar centring or the chain.
    return { phase, shape != nullptr ? shape->lookup (phase) : 0.0f };
}

bool ModSrcCFO::is_slot_running (int slot) const noexcept
{
    return phasor->is_running (slot);
}
}
