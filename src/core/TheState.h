#pragma once

#include "core/LockWithCounter.h"
#include "core/Logging.h"
#include "core/Signal.h"
#include "core/VexaUndoManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace vexa
{
class UserMessage;

// A new tree of the given type carrying a fresh random "object_id" (32 lowercase hex digits).
juce::ValueTree make_tree_with_object_id (const juce::Identifier& type);
// The tree's "object_id" as text; empty for an invalid tree or one without it.
juce::String get_object_id (const juce::ValueTree& tree);

// The sound of one plug-in instance: the PARTS branch below the root of the parameters'
// value-tree state, its registered parts and listeners, the unsaved-change flag and the patch
// name. Message thread; the tree callbacks run on the thread that changes the tree, and the
// writers that may run elsewhere take the state lock.
class TheState : public juce::ValueTree::Listener, public Receiver, public Logging
{
public:
    // Follows the trees of its part type and everything below them; an empty type follows all.
    class Listener
    {
    public:
        explicit Listener (juce::Identifier part_type) : _part_type (std::move (part_type)) {}
        virtual ~Listener();

        Listener (const Listener&) = delete;
        Listener& operator= (const Listener&) = delete;

        virtual void child_added (juce::ValueTree& /*parent*/, juce::ValueTree& /*child*/) {}
        virtual void child_removed (juce::ValueTree& /*parent*/, juce::ValueTree& /*child*/, int /*index*/) {}
        virtual void child_order_changed (juce::ValueTree& /*parent*/, int /*old_index*/, int /*new_index*/) {}
        virtual void property_changed (juce::ValueTree& /*tree*/, juce::Identifier const& /*property*/) {}
        virtual void after_state_set() {}
        // Flushes pending values into the tree before the state is stored.
        virtual void before_store() {}
        virtual void before_state_set() {}
        virtual bool accepts_property (juce::ValueTree& /*tree*/, juce::Identifier& /*property*/) { return true; }

        bool listens_to (const juce::ValueTree& tree) const;

        juce::Identifier _part_type;
        Signal<> _on_dtor { "TheState::Listener::_on_dtor" };
    };

    // Owns one child tree of PARTS and works on it directly. Lives as long as the state.
    class Part : public Listener
    {
    public:
        using Listener::Listener;

        // A handle on the live tree, not a copy.
        virtual juce::ValueTree get_tree() = 0;
        // Whether the tree can serve as this part's tree.
        virtual bool is_part_tree (juce::ValueTree tree) = 0;
    };

    // The host parameters as a switch and a reset need them. The parameter registry, a layer
    // above the state, implements it.
    class PresetParams
    {
    public:
        virtual ~PresetParams() = default;
        // The ids whose values a preset stores, in the order they are written.
        virtual juce::StringArray get_preset_param_ids() const = 0;
        virtual float default_value_of (const juce::String& id) const = 0;
        // Every parameter not in `keep` goes back to its default.
        virtual void reset_params_not_in (const juce::StringArray& keep) = 0;
    };

    // A tree of another object of the instance that rides in the host chunk (the setups).
    struct ChunkProvider
    {
        juce::String tree_type;  // empty: nothing registered
        std::function<juce::ValueTree()> get_live_tree;
        std::function<void (bool)> set_modified;
    };

    // owner: the log instance of the processor, copied. The registry is kept for state switches.
    // user_message: where switches and streams show their errors; may be null.
    TheState (const Logging& owner, std::shared_ptr<LockWithCounter> state_lock,
              juce::AudioProcessorValueTreeState* value_tree_state, VexaUndoManager* undo_manager,
              std::shared_ptr<PresetParams> param_registry, UserMessage* user_message = nullptr);
    ~TheState() override;

    // Registration at start-up; neither marks the sound unsaved nor emits a signal.
    void add_part (Part* part);
    void add_listener (Listener* listener);
    Part* get_part (const juce::Identifier& type) const;

    void set_dirty (bool value);
    void mark_dirty();
    bool is_dirty() const;

    juce::String get_patch_name() const;
    juce::String get_patch_filename() const;
    // Stores the legal form of the name and returns it, whether or not it changed.
    juce::String set_patch_name (const juce::String& name, bool as_transaction);

    // Ends a state switch: the flag becomes value on the next loop turn and again 500 ms later;
    // edits until then do not mark the sound unsaved. The int is not used.
    void end_transaction (int, bool value);
    // Bracket an editor undo or redo; the undo/redo mode lasts until 500 ms after the last end.
    void begin_undo_redo_transaction();
    void end_undo_redo_transaction();

    // Incoming states, changed in place and returned: stable mod-source ids (when asked for),
    // PARAM entries for exactly the host parameters, envelope values moved into their parameters.
    juce::ValueTree prepare_state (juce::ValueTree tree);
    juce::ValueTree enforce_eternal_object_ids (juce::ValueTree tree);
    juce::ValueTree sync_param_entries (juce::ValueTree tree);
    static juce::ValueTree convert_adsr_params (juce::ValueTree tree);

    // Replaces the sound by the tree in one undo transaction; the parameters in kept_param_ids
    // keep their values. Off the message thread the switch is posted there and the call returns
    // after about a second, unless the owner is being built (see owner_building). False only
    // when such a post failed (nothing changes then).
    bool set_plugin_state (juce::ValueTree tree, const juce::String& transaction_name,
                           const juce::StringArray& kept_param_ids, bool dirty);
    void copy_part_properties (juce::ValueTree new_part, juce::ValueTree live, juce::ValueTree defaults);
    void copy_part_children (juce::ValueTree new_part, juce::ValueTree live);
    bool is_setting_state() const noexcept { return _setting_state; }

    // The host chunk: the state with the two provider trees appended. Any thread; the steps that
    // touch the parts, the undo manager and the stores run on the message thread.
    void write_state_chunk (juce::MemoryBlock& destination, bool as_xml);
    // True when the state was handed to set_plugin_state. Damaged bytes change nothing.
    bool read_state_chunk (const void* data, int size, bool as_xml, const juce::StringArray& kept_param_ids);
    // The first registration fills setup_provider, every later one instance_vals_provider.
    void set_chunk_providers (juce::String tree_type, std::function<juce::ValueTree()> get_live_tree,
                              std::function<void (bool)> set_modified);

    // Preset files. A save replaces the file only once the new one is complete.
    bool save_to_file (juce::File file, bool remember_file);
    bool load_from_file (juce::File file, bool remember_file, const juce::StringArray& kept_param_ids);
    void set_patch_filename (const juce::String& path, bool remember_file);

    const juce::ValueTree& get_parts_tree() const noexcept { return _parts_tree; }
    const juce::ValueTree& get_default_state() const noexcept { return _default_state; }
    const juce::Array<Listener*>& get_listeners() const noexcept { return _listeners; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    std::shared_ptr<LockWithCounter> _state_lock;
    juce::AudioProcessorValueTreeState* _value_tree_state;
    // Our own handle on the root, so that unregistering never depends on the value-tree state.
    juce::ValueTree _root;
    juce::ValueTree _parts_tree;
    VexaUndoManager* _undo_manager;
    juce::ValueTree _default_state;
    juce::Array<Listener*> _listeners;
    juce::HashMap<juce::String, Part*> _parts;

public:
    // Called with false after a child was added or removed below the root.
    std::function<void (bool)> on_structure_change;
    juce::File current_preset_file;
    // The model's reduction of incoming states; empty: none.
    std::function<juce::ValueTree (juce::ValueTree)> state_converter;
    // Stable mod-source ids for incoming states, and no reset of parameters before a switch.
    bool _eternal_object_ids = false;
    ChunkProvider setup_provider;
    ChunkProvider instance_vals_provider;
    // Set by the owner while it builds itself, on whatever thread the host creates the instance:
    // nothing else can reach the state yet, so loads and switches run completely on that thread
    // and are in place when they return, and nothing waits for the message thread, which the
    // host may be holding until the instance exists.
    bool owner_building = false;

    Signal<bool> _on_unsaved_state_change { "TheState::_on_unsaved_state_change" };
    Signal<> _on_patch_name_change;
    Signal<> _on_saving;
    Signal<juce::File> _on_saved_as;
    Signal<> _on_patch_filename_change;
    Signal<> _on_before_set_plugin_state;
    Signal<> _on_after_set_plugin_state;
    Signal<> _on_switch_transaction_end;
    Signal<> _on_before_store;
    Signal<juce::ValueTree> _on_child_added;    // anywhere below the root except directly under PARTS
    Signal<juce::ValueTree> _on_child_removed;  // anywhere below the root

private:
    const Logging* _owner;
    UserMessage* _user_message;
    int _provider_registrations = 0;
    bool _is_pluginval_host;
    std::shared_ptr<PresetParams> _param_registry;
    bool _any_property_not_updated = false;
    bool _setting_state = false;
    bool _undo_redo_mode = false;
    int _undo_redo_delay_count = 0;
    int _dirty_delay_count = 0;

    void _remove_listener (Listener* listener);
    // Whether this thread may touch the parts, the stores and the undo history itself.
    bool _may_switch_here() const;
    // Runs the call here when this thread may, else on the message thread and waits for it;
    // false when it could not be posted. Never call it while holding the state lock.
    bool _run_on_state_thread (const std::function<void()>& call);
    void _switch_state (juce::ValueTree tree, const juce::String& transaction_name,
                        const juce::StringArray& kept_param_ids, bool dirty);
    void _apply_param_values (const juce::ValueTree& tree, const juce::StringArray& kept_param_ids);
    void _show_error (const juce::String& text);
    void _show_info (const juce::String& text);
    // Flushes the parameters into their PARAM entries and copies the root; call under the state lock.
    juce::ValueTree _copy_root();
    // The unencoded chunk: flushed, copied, the provider trees appended (as copies).
    juce::ValueTree _make_chunk_tree();
    // Moves the provider trees found in the read root into the live stores.
    void _take_provider_tree (juce::ValueTree& root, const ChunkProvider& provider, bool named);
    template <typename Call>
    void _for_listeners_of (const juce::ValueTree& tree, Call&& call);
};
}
