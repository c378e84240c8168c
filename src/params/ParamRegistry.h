#pragma once

#include "core/SpinLockedSharedPtr.h"
#include "core/TheState.h"
#include "params/IModSys.h"
#include "params/PluginParam.h"
#include "synth/SynthModulation.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace vexa
{
class Voice;

// Every run-time parameter of one plug-in instance by id: the host parameters (made once, here)
// and the DYN_PARAM parameters of the state tree (made and dropped as their nodes come and go,
// through the state's child hooks, under their "object_id"). Keeps the modulated parameters'
// offsets fresh for the audio thread.
// Message thread: construction, the hooks, lookups, edits of the lists (copy, change, publish).
// Audio thread: advance_modulation, advance_voice_modulation, update_voice_modulation, which
// only ever try the spin word once and keep the list they had when it is busy.
class ParamRegistry : public TheState::Listener, public TheState::PresetParams, public IParamRegistry,
                      private juce::Timer
{
public:
    struct CodePointLess
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept { return a.compare (b) < 0; }
    };
    using ParamMap = std::map<juce::String, std::shared_ptr<PluginParam>, CodePointLess>;
    using ParamList = juce::Array<std::shared_ptr<PluginParam>>;

    // Samples between two refreshes of the modulation offsets.
    static constexpr int update_period = 32;
    // Host changes that arrived off the message thread are announced at this pace.
    static constexpr int host_change_timer_ms = 33;

    ParamRegistry (juce::AudioProcessorValueTreeState& value_tree_state, juce::UndoManager* undo_manager,
                   int num_voices, std::shared_ptr<IModSys> mod_sys);
    ~ParamRegistry() override;

    std::shared_ptr<PluginParam> get_param (const juce::String& id) const override;
    bool has_param (const juce::String& id) const;
    // A registered id wins; else the context's DYN_PARAM child of that "type_id", by its object id.
    std::shared_ptr<PluginParam> get_param_in_context (const juce::ValueTree& context, const juce::String& id) const;
    juce::StringArray get_preset_param_ids() const override;
    void reset_params_not_in (const juce::StringArray& keep) override;
    float default_value_of (const juce::String& id) const override;
    void clear_all_modulations();
    void add_modulated_param (std::shared_ptr<PluginParam> param);
    void update_param_modulation (std::shared_ptr<PluginParam> param);

    void advance_modulation (int num_samples) noexcept override;
    void advance_voice_modulation (Voice* voice, int num_samples) noexcept override;
    void update_voice_modulation (Voice* voice) noexcept override;

    // The state's hooks for subtrees entering and leaving the state.
    void child_added (juce::ValueTree& parent, juce::ValueTree& child) override;
    void child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    std::shared_ptr<const ParamMap> get_params() const { return params_.get_latest(); }
    std::shared_ptr<const ParamList> get_modulated_params() const { return modulated_params_.get_latest(); }
    int get_global_countdown() const noexcept { return global_countdown_; }
    int get_voice_countdown (int voice_index) const noexcept;
    // The modulated list's spin word, for callers that must hold off the audio thread's take-over.
    juce::SpinLock& get_modulated_params_lock() const noexcept { return modulated_params_.get_lock(); }

private:
    void timerCallback() override;
    const ParamList& _adopt_modulated() noexcept;

    std::shared_ptr<IModSys> mod_sys_;
    mutable SpinLockedSharedPtr<ParamMap> params_;
    mutable SpinLockedSharedPtr<ParamList> modulated_params_;
    juce::UndoManager* undo_manager_;
    const int num_voices_;
    int global_countdown_ = 0;
    std::vector<int> voice_countdowns_;
    // The list the audio thread works on; only the audio thread touches it.
    std::shared_ptr<ParamList> audio_modulated_;
    std::vector<std::shared_ptr<HostParameter>> host_values_;
};

// One entry per id, in order; unknown ids give empty entries in place.
juce::Array<std::shared_ptr<PluginParam>> get_params_by_ids (const juce::StringArray& ids, const ParamRegistry& registry);
}
