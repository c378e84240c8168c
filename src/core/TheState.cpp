#include "core/TheState.h"
#include "core/FileHelpers.h"
#include "core/TextHelpers.h"
#include "ids/StateIds.h"

namespace vexa
{
namespace
{
    // Unsaved-change marking stays off this long after a state switch and after an undo or redo.
    constexpr int settle_delay_ms = 500;

    const juce::String default_patch_name { "PRESET" };
}

juce::ValueTree make_tree_with_object_id (const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    tree.setProperty (StateIds::object_id, juce::Uuid().toString(), nullptr);
    return tree;
}

juce::String get_object_id (const juce::ValueTree& tree)
{
    return tree.getProperty (StateIds::object_id).toString();
}

TheState::Listener::~Listener()
{
    _on_dtor.emit();
}

bool TheState::Listener::listens_to (const juce::ValueTree& tree) const
{
    if (_part_type.isNull())
        return true;

    for (auto t = tree; t.isValid(); t = t.getParent())
        if (t.hasType (_part_type))
            return true;

    return false;
}

TheState::TheState (const Logging& owner, std::shared_ptr<LockWithCounter> state_lock,
                    juce::AudioProcessorValueTreeState* value_tree_state, VexaUndoManager* undo_manager,
                    std::shared_ptr<ParamRegistry> param_registry)
    : Logging (owner),
      _state_lock (std::move (state_lock)),
      _value_tree_state (value_tree_state),
      _root (value_tree_state != nullptr ? value_tree_state->state : juce::ValueTree()),
      _parts_tree (make_tree_with_object_id (StateIds::PARTS)),
      _undo_manager (undo_manager),
      _default_state (StateIds::DEFAULT_STATE),
      _owner (&owner),
      _is_pluginval_host (juce::String (juce::PluginHostType().getHostDescription()) == "pluginval"),
      _param_registry (std::move (param_registry))
{
    _parts_tree.setProperty (StateIds::dirty, false, nullptr);

    if (_root.isValid())
        _root.appendChild (_parts_tree, nullptr);

    _root.addListener (this);
}

TheState::~TheState()
{
    unlink_all();
    _root.removeListener (this);
    on_structure_change = nullptr;
    _listeners.clear();
    _parts.clear();
}

void TheState::add_part (Part* part)
{
    auto tree = part->get_tree();

    const ScopedStateLock hold (*_state_lock);
    _parts_tree.appendChild (tree, nullptr);
    _default_state.appendChild (tree.createCopy(), nullptr);
    _listeners.add (part);
    _parts.set (tree.getType().toString(), part);
}

void TheState::add_listener (Listener* listener)
{
    listener->_on_dtor.add_connection (this, [this, listener] { _remove_listener (listener); });
    _listeners.add (listener);
}

void TheState::_remove_listener (Listener* listener)
{
    _listeners.removeAllInstancesOf (listener);
}

TheState::Part* TheState::get_part (const juce::Identifier& type) const
{
    return _parts[type.toString()];
}

void TheState::set_dirty (bool value)
{
    const ScopedStateLock hold (*_state_lock);
    if (is_dirty() != value)
        _parts_tree.setProperty (StateIds::dirty, value, _undo_manager);
}

void TheState::mark_dirty()
{
    if (! _setting_state && _dirty_delay_count == 0 && ! _undo_redo_mode)
        set_dirty (true);
}

bool TheState::is_dirty() const
{
    return (bool) _parts_tree.getProperty (StateIds::dirty, false);
}

juce::String TheState::get_patch_name() const
{
    return _parts_tree.getProperty (StateIds::PATCH_NAME, default_patch_name).toString();
}

juce::String TheState::get_patch_filename() const
{
    return _parts_tree.getProperty (StateIds::PATCH_FILENAME, juce::String()).toString();
}

juce::String TheState::set_patch_name (const juce::String& name, bool as_transaction)
{
    const auto legal = make_legal_file_name (name, default_patch_name);
    if (legal == get_patch_name())
        return legal;

    const bool bracket = as_transaction && _undo_manager != nullptr;
    if (bracket)
        _undo_manager->begin_transaction ("Change patchname");

    const ScopedStateLock hold (*_state_lock);
    _parts_tree.setProperty (StateIds::PATCH_NAME, legal, _undo_manager);

    if (bracket)
        _undo_manager->end_transaction();

    return legal;
}

void TheState::end_transaction (int, bool value)
{
    log ("_any_property_not_updated 1: " + to_string (value));

    juce::WeakReference<Receiver> weak (this);
    juce::MessageManager::callAsync ([weak, value]
    {
        auto* state = static_cast<TheState*> (weak.get());
        if (state == nullptr)
            return;

        {
            const ScopedStateLock hold (*state->_state_lock);
            state->set_dirty (value);
        }
        state->log ("_any_property_not_updated 2: " + to_string (value));
    });

    ++_dirty_delay_count;

    juce::Timer::callAfterDelay (settle_delay_ms, [weak, value]
    {
        auto* state = static_cast<TheState*> (weak.get());
        if (state == nullptr)
            return;

        {
            const ScopedStateLock hold (*state->_state_lock);
            --state->_dirty_delay_count;
            state->set_dirty (value);
        }
        state->log ("dirty flag counter after delay reached " + juce::String (state->_dirty_delay_count));
    });
}

void TheState::begin_undo_redo_transaction()
{
    _undo_redo_mode = true;
}

void TheState::end_undo_redo_transaction()
{
    ++_undo_redo_delay_count;
    log ("initiate undo/redo delay with count=" + juce::String (_undo_redo_delay_count));

    juce::WeakReference<Receiver> weak (this);
    juce::Timer::callAfterDelay (settle_delay_ms, [weak]
    {
        auto* state = static_cast<TheState*> (weak.get());
        if (state == nullptr)
            return;

        if (--state->_undo_redo_delay_count != 0)
        {
            state->log ("The State: redo/undo-delay finished with count=" + juce::String (state->_undo_redo_delay_count));
            return;
        }

        state->log ("The State: is no longer in undo/redo mode");
        state->_undo_redo_mode = false;
    });
}

template <typename Call>
void TheState::_for_listeners_of (const juce::ValueTree& tree, Call&& call)
{
    // A copy: a hook may register or destroy listeners.
    const auto listeners = _listeners;
    for (auto* listener : listeners)
        if (_listeners.contains (listener) && listener->listens_to (tree))
            call (*listener);
}

void TheState::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.getParent() == _parts_tree)
    {
        const auto defaults = _default_state.getChild (_parts_tree.indexOf (tree));
        if (! defaults.isValid() || ! defaults.hasProperty (property))
            log_error ("TheState::valueTreePropertyChanged called with property that has no default value.");

        _for_listeners_of (tree, [&] (Listener& l) { l.property_changed (tree, property); });
    }

    const bool is_parts = tree == _parts_tree;

    if (is_parts && property == StateIds::dirty)
    {
        const bool value = is_dirty();
        log ("unsaved state property changed to " + to_string (value));
        _on_unsaved_state_change.emit (value);
    }
    else
    {
        mark_dirty();
    }

    if (is_parts && property == StateIds::PATCH_NAME)
        _on_patch_name_change.emit();

    if (is_parts && property == StateIds::PATCH_FILENAME)
        _on_patch_filename_change.emit();
}

void TheState::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == _parts_tree)
        return;

    _on_child_added.emit (child);
    _for_listeners_of (parent, [&] (Listener& l) { l.child_added (parent, child); });
    mark_dirty();
    if (on_structure_change)
        on_structure_change (false);
}

void TheState::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    _on_child_removed.emit (child);
    _for_listeners_of (parent, [&] (Listener& l) { l.child_removed (parent, child, index); });
    mark_dirty();
    if (on_structure_change)
        on_structure_change (false);
}

void TheState::valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index)
{
    mark_dirty();
    _for_listeners_of (parent, [&] (Listener& l) { l.child_order_changed (parent, old_index, new_index); });
}

void TheState::valueTreeParentChanged (juce::ValueTree&)
{
    mark_dirty();
}

void TheState::valueTreeRedirected (juce::ValueTree&)
{
    mark_dirty();
}
}
