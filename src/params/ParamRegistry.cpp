/*
 * Maps each parameter id to its PluginParam and keeps a separate list of the modulated ones. Both
 * live in spin-locked holders. The message thread copies the current map or list, changes the copy
 * and publishes it. The audio thread adopts the newest list when it can and otherwise keeps the
 * one it has. Sample countdowns, one global and one per voice, pace the offset refreshes to once
 * every update_period samples. A timer announces host value changes on the message thread.
 */
#include "params/ParamRegistry.h"

#include "core/PluginLog.h"
#include "ids/StateIds.h"
#include "synth/Voice.h"

namespace vexa
{
namespace
{
// The node and its descendants, depth first, each node before its children.
template <typename Visit>
void visit_dyn_params (const juce::ValueTree& tree, Visit&& visit)
{
    // Preorder: a DYN_PARAM node is visited before any DYN_PARAM nodes nested under it.
    if (tree.hasType (StateIds::DYN_PARAM))
        visit (tree);
    for (const auto& child : tree)
        visit_dyn_params (child, visit);
}

juce::String object_id_of (const juce::ValueTree& node)
{
    return node.getProperty (StateIds::object_id).toString();
}
}

// Voice countdowns start at -1 and the global one at 0, so the first advance after construction
// refreshes at once.
ParamRegistry::ParamRegistry (juce::AudioProcessorValueTreeState& value_tree_state, juce::UndoManager* undo_manager,
                              int num_voices, std::shared_ptr<IModSys> mod_sys)
    : TheState::Listener ({}),
      mod_sys_ (std::move (mod_sys)),
      undo_manager_ (undo_manager),
      num_voices_ (juce::jmax (0, num_voices)),
      voice_countdowns_ ((size_t) juce::jmax (0, num_voices), -1)
{
    if (mod_sys_ != nullptr)
        mod_sys_->param_registry = this;

    // The empty map is published first so lookups never see a null map.
    params_.set (std::make_shared<ParamMap>());
    audio_modulated_ = std::make_shared<ParamList>();
    // The holder and audio_modulated_ share one list, so _adopt_modulated's address test matches
    // until the first publish.
    modulated_params_.set (audio_modulated_);

    // Built whole and published once: nothing reads the map before the constructor returns.
    auto map = std::make_shared<ParamMap>();
    for (const auto& description : get_param_descriptions())
    {
        if (! description.host_param)
            continue;
        // A registered host parameter that is missing, or not an AudioParameterFloat, is logged
        // and left out of the map.
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (value_tree_state.getParameter (description.id));
        if (parameter == nullptr)
        {
            log_static_error ("No host parameter for the registered parameter", description.id);
            continue;
        }
        auto param = std::make_shared<PluginParam> (*parameter, description.decimals, num_voices_);
        // Only host-backed values are collected; the timer polls them and the destructor detaches
        // them.
        if (auto host = std::dynamic_pointer_cast<HostParameter> (param->float_value))
            host_values_.push_back (host);
        (*map)[description.id] = std::move (param);
    }
    params_.publish (std::move (map));

    startTimer (host_change_timer_ms);
}

ParamRegistry::~ParamRegistry()
{
    stopTimer();
    // Maps in the release pool can outlive the processor that owns the host parameters.
    for (const auto& host : host_values_)
        host->detach();
    // The back-pointer is cleared only if it still names this registry.
    if (mod_sys_ != nullptr && mod_sys_->param_registry == this)
        mod_sys_->param_registry = nullptr;
}

std::shared_ptr<PluginParam> ParamRegistry::get_param (const juce::String& id) const
{
    const auto map = params_.get_latest();
    const auto it = map->find (id);
    // Unknown ids give null.
    return it != map->end() ? it->second : nullptr;
}

bool ParamRegistry::has_param (const juce::String& id) const
{
    const auto map = params_.get_latest();
    return map->find (id) != map->end();
}

std::shared_ptr<PluginParam> ParamRegistry::get_param_in_context (const juce::ValueTree& context, const juce::String& id) const
{
    // Example: if id is not registered but context has a DYN_PARAM child whose type_id is id, that
    // child's object_id is looked up instead. A child with no object_id gives null.
    if (auto param = get_param (id))
        return param;
    const auto node = find_dyn_param (context, id);
    const auto resolved = node.isValid() ? object_id_of (node) : juce::String();
    return resolved.isNotEmpty() ? get_param (resolved) : nullptr;
}

juce::StringArray ParamRegistry::get_preset_param_ids() const
{
    juce::StringArray ids;
    // The map's code-point order gives the order of the returned ids.
    for (const auto& [id, param] : *params_.get_latest())
        if (param->description.host_param)
            ids.add (id);
    return ids;
}

void ParamRegistry::reset_params_not_in (const juce::StringArray& keep)
{
    for (const auto& [id, param] : *params_.get_latest())
        if (param->description.host_param && ! keep.contains (id))
            param->float_value->reset_to_default();
}

float ParamRegistry::default_value_of (const juce::String& id) const
{
    const auto param = get_param (id);
    return param != nullptr ? param->float_value->get_default_value() : 0.0f;
}

void ParamRegistry::clear_all_modulations()
{
    for (const auto& [id, param] : *params_.get_latest())
        param->clear_modulation();
}

void ParamRegistry::add_modulated_param (std::shared_ptr<PluginParam> param)
{
    // The audio thread keeps reading the old list until it adopts this copy; addIfNotAlreadyThere
    // keeps the list free of duplicates.
    auto copy = std::make_shared<ParamList> (*modulated_params_.get_latest());
    copy->addIfNotAlreadyThere (param);
    modulated_params_.publish (std::move (copy));
}

void ParamRegistry::update_param_modulation (std::shared_ptr<PluginParam> param)
{
    if (param == nullptr)
        return;

    auto copy = std::make_shared<ParamList> (*modulated_params_.get_latest());
    // Refreshes the global sums from the newest computer, waiting for the spin word, before
    // deciding whether the parameter stays in the list.
    param->update_offsets_locked();
    if (! param->is_modulated())
    {
        // Publishes an empty computer, then recomputes every voice slot from it, because the audio
        // thread stops refreshing a parameter once it leaves the list.
        param->clear_modulation();
        if (mod_sys_ != nullptr && mod_sys_->voices != nullptr)
            for (auto* voice : *mod_sys_->voices)
                if (voice != nullptr)
                    param->update_voice_offset_locked (voice);
        copy->removeAllInstancesOf (param);
    }
    modulated_params_.publish (std::move (copy));
}

const ParamRegistry::ParamList& ParamRegistry::_adopt_modulated() noexcept
{
    // Compared by address first: copying the holder's pointer costs two atomic operations on
    // every call, and the list rarely changes.
    if (modulated_params_.get_current_ptr() == audio_modulated_.get())
        return *audio_modulated_;
    // Can still return the list already held when the spin word is busy; the next call tries
    // again.
    auto latest = modulated_params_.get_current();
    if (latest != audio_modulated_)
    {
        // A parameter that left the list may have been refreshed here while the message thread
        // zeroed it; nothing would refresh it again, so its offsets are zeroed once more now.
        for (const auto& param : *audio_modulated_)
            if (! latest->contains (param))
                param->modulation.zero_offsets();
        // The pool keeps the old list, so this does not free it.
        audio_modulated_ = std::move (latest);
    }
    return *audio_modulated_;
}

void ParamRegistry::advance_modulation (int num_samples) noexcept
{
    // Example with update_period 32: 16-sample blocks refresh every second call (32, 16, 0). With
    // 64-sample blocks the countdown goes from 32 to -32, so every call refreshes. Either way
    // there is at most one refresh per call.
    global_countdown_ -= num_samples;
    if (global_countdown_ > 0)
        return;

    for (const auto& param : _adopt_modulated())
        param->update_offsets();
    global_countdown_ = update_period;
}

void ParamRegistry::advance_voice_modulation (Voice* voice, int num_samples) noexcept
{
    // Ids outside the slots have no countdown and are never refreshed through this path.
    if (voice == nullptr || (unsigned) voice->id >= (unsigned) num_voices_)
        return;
    auto& countdown = voice_countdowns_[(size_t) voice->id];
    countdown -= num_samples;
    if (countdown <= 0)
        update_voice_modulation (voice);
}

void ParamRegistry::update_voice_modulation (Voice* voice) noexcept
{
    if (voice == nullptr)
        return;
    for (const auto& param : _adopt_modulated())
        param->update_voice_offset (voice);
    // The countdown restarts even when this is called directly, for example on a voice start, so
    // the next timed refresh comes a full period later.
    if ((unsigned) voice->id < (unsigned) num_voices_)
        voice_countdowns_[(size_t) voice->id] = update_period;
}

int ParamRegistry::get_voice_countdown (int voice_index) const noexcept
{
    // 0 for an index outside the slots.
    return (unsigned) voice_index < (unsigned) num_voices_ ? voice_countdowns_[(size_t) voice_index] : 0;
}

void ParamRegistry::child_added (juce::ValueTree&, juce::ValueTree& child)
{
    // The copy is made lazily and published once for the whole subtree; a subtree without any
    // DYN_PARAM node with an object id publishes nothing.
    std::shared_ptr<ParamMap> copy;
    visit_dyn_params (child, [this, &copy] (const juce::ValueTree& node)
    {
        const auto id = object_id_of (node);
        if (id.isEmpty())
            return;
        if (copy == nullptr)
            copy = std::make_shared<ParamMap> (*params_.get_latest());
        // The first parameter of an id stays.
        if (copy->find (id) == copy->end())
            (*copy)[id] = std::make_shared<PluginParam> (node, undo_manager_, num_voices_);
    });
    if (copy != nullptr)
        params_.publish (std::move (copy));
}

void ParamRegistry::child_removed (juce::ValueTree&, juce::ValueTree& child, int)
{
    std::shared_ptr<ParamMap> copy;
    visit_dyn_params (child, [this, &copy] (const juce::ValueTree& node)
    {
        const auto id = object_id_of (node);
        if (id.isEmpty())
            return;
        // As in child_added, a single copy covers all DYN_PARAM nodes of the removed subtree.
        if (copy == nullptr)
            copy = std::make_shared<ParamMap> (*params_.get_latest());
        copy->erase (id);
    });
    if (copy != nullptr)
        params_.publish (std::move (copy));
}

void ParamRegistry::timerCallback()
{
    // Runs on the message thread, so listeners of _on_value01_changed get at most one call per
    // host value per tick, with its current value.
    for (const auto& host : host_values_)
        if (host->take_changed_flag())
            host->_on_value01_changed.emit (host->get_value01());
}

juce::Array<std::shared_ptr<PluginParam>> get_params_by_ids (const juce::StringArray& ids, const ParamRegistry& registry)
{
    juce::Array<std::shared_ptr<PluginParam>> params;
    // Unknown ids add a null entry, so indices still match ids.
    for (const auto& id : ids)
        params.add (registry.get_param (id));
    return params;
}
}
