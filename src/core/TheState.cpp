/*
 * Keeps the plugin's whole sound state: a PARTS tree under the parameter state's root, with one
 * child per registered part and a copy of each part's initial tree kept as its defaults. It
 * listens to the root, passes each change to the listeners whose part contains the changed node,
 * and marks the state dirty unless a switch, a settle delay or an undo or redo is under way.
 * Incoming states, from a host chunk or a preset file, go through the id and parameter conversions
 * of prepare_state and are then switched in inside one undo transaction under the state lock.
 * Outgoing states copy the root, append the setup and instance-value trees from the registered
 * providers, and are written as a binary tree stream or as a magic-prefixed XML text.
 */
#include "core/TheState.h"
#include "core/CallOnExit.h"
#include "core/FileHelpers.h"
#include "core/MessageThreadHold.h"
#include "core/PluginLog.h"
#include "core/TextHelpers.h"
#include "core/TreeStream.h"
#include "core/UserMessage.h"
#include "ids/StateIds.h"

#include <map>
#include <optional>

namespace vexa
{
namespace
{
    // Unsaved-change marking stays off this long after a state switch and after an undo or redo.
    constexpr int settle_delay_ms = 500;

    // What get_patch_name returns while no name is stored, and the fallback handed to
    // make_legal_file_name.
    const juce::String default_patch_name { "PRESET" };

    // A thread that is not the message thread gives the message thread this long to run a
    // posted switch before it returns; longer only while the switch still runs there.
    constexpr juce::uint32 post_wait_ms = 1000;
    // How long a message thread that has not run the switch yet may sit without working before
    // the waiting thread goes on without the switch.
    constexpr int post_idle_ms = 200;

    // Source types whose object ids enforce_eternal_object_ids rewrites to their type plus index.
    const juce::StringArray stable_id_types { "CFO", "EXP", "MATH", "MAC", "MIDI" };
    // In the same order as main_adsr_ids, so one index maps a short name to the main envelope's
    // id: "S" is index 2 and gives "z00_main_adsr_S".
    const juce::StringArray adsr_short_names { "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt" };
    const juce::StringArray main_adsr_ids { "z00_main_adsr_A", "z00_main_adsr_D", "z00_main_adsr_S", "z00_main_adsr_R",
                                            "z00_main_adsr_ratio_a", "z00_main_adsr_ratio_dr", "z00_main_adsr_amt" };

    const juce::Identifier setup_name_key { "SetupName" };

    // CodePointLess keeps parameter ids that differ only in case as separate entries.
    // IgnoreCaseLess lets the rename maps match object ids regardless of case.
    struct CodePointLess
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept { return a.compare (b) < 0; }
    };
    struct IgnoreCaseLess
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept { return a.compareIgnoreCase (b) < 0; }
    };
    using RenameMap = std::map<juce::String, juce::String, IgnoreCaseLess>;
    using EntryMap = std::map<juce::String, juce::ValueTree, CodePointLess>;

    // A later PARAM child with the same id replaces an earlier one in the map.
    EntryMap param_entries_by_id (const juce::ValueTree& tree)
    {
        EntryMap by_id;
        for (const auto& child : tree)
            if (child.hasType (StateIds::PARAM))
                by_id[child.getProperty (StateIds::id).toString()] = child;
        return by_id;
    }

    // Sleeps in a loop, so a wake-up that comes early sleeps again for the time left. The unsigned
    // subtraction stays correct across a wrap of the millisecond counter, and each sleep lasts at
    // least 1 ms.
    void wait_ms (juce::uint32 ms)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < ms)
            juce::Thread::sleep ((int) juce::jmax<juce::uint32> (1, ms - (juce::Time::getMillisecondCounter() - start)));
    }

    // Runs the call on the message thread and waits for it; false when it could not be posted.
    bool run_on_message_thread (const std::function<void()>& call)
    {
        // Without a message manager nothing can be posted, and the caller is told so.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr)
            return false;
        // On the message thread the call runs directly, with no posting.
        if (mm->isThisTheMessageThread())
        {
            call();
            return true;
        }
        // callFunctionOnMessageThread blocks until the function has run and returns its result.
        // The function returns its non-null argument, so nullptr means it never ran.
        auto* ran = mm->callFunctionOnMessageThread ([] (void* c) -> void*
        {
            (*static_cast<const std::function<void()>*> (c))();
            return c;
        }, const_cast<std::function<void()>*> (&call));
        return ran != nullptr;
    }

    // The normalised value to set for a stored plain value. The stored value is what the parameter
    // gave back for some normalised value, and converting it once more does not always land on
    // that one: the nearest normalised value (a few float steps around the direct conversion)
    // whose stored form is the stored value again wins, so a state saved after a load holds the
    // values it was loaded from, and every load of it gives the same normalised values.
    float normalised_for_stored_value (const juce::RangedAudioParameter& parameter, float value)
    {
        // Candidates are tried outward from direct, the lower one first at each distance. With
        // direct = 0.5f, step 0 tests 0.5f, step 1 tests the floats just below and just above it,
        // and so on. After 16 steps on each side without a match, direct is returned.
        const auto direct = parameter.convertTo0to1 (value);
        // A candidate matches only when its plain value, taken through one more to-and-from
        // conversion, equals the stored value exactly.
        const auto stored_form = [&parameter] (float n)
        { return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (n))); };

        auto below = direct, above = direct;
        for (int step = 0; step < 16; ++step)
        {
            if (stored_form (below) == value)
                return below;
            if (stored_form (above) == value)
                return above;
            // Stepping toward 0 and toward 1 keeps both candidates inside the normalised range. At
            // either end, nextafter stops moving.
            below = std::nextafter (below, 0.0f);
            above = std::nextafter (above, 1.0f);
        }
        return direct;
    }

    // The "VC2!" form of a host chunk that holds XML.
    constexpr juce::uint32 xml_chunk_magic = 0x21324356;
}

// Every call draws a new random id, so two trees of the same type never share one.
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

// A listener with no part type hears every node. Otherwise it hears a node only when the node or
// one of its ancestors has that type, so a change deep inside a part still reaches that part's
// listener.
bool TheState::Listener::listens_to (const juce::ValueTree& tree) const
{
    if (_part_type.isNull())
        return true;

    for (auto t = tree; t.isValid(); t = t.getParent())
        if (t.hasType (_part_type))
            return true;

    return false;
}

// _root is the parameter state's own tree, so PARTS is copied and restored along with the
// parameters. Without a parameter state, _root is invalid and PARTS stays detached.
TheState::TheState (const Logging& owner, std::shared_ptr<LockWithCounter> state_lock,
                    juce::AudioProcessorValueTreeState* value_tree_state, VexaUndoManager* undo_manager,
                    std::shared_ptr<PresetParams> param_registry, UserMessage* user_message)
    : Logging (owner),
      _state_lock (std::move (state_lock)),
      _value_tree_state (value_tree_state),
      _root (value_tree_state != nullptr ? value_tree_state->state : juce::ValueTree()),
      _parts_tree (make_tree_with_object_id (StateIds::PARTS)),
      _undo_manager (undo_manager),
      _default_state (StateIds::DEFAULT_STATE),
      _owner (&owner),
      _user_message (user_message),
      _is_pluginval_host (juce::String (juce::PluginHostType().getHostDescription()) == "pluginval"),
      _param_registry (std::move (param_registry))
{
    // The flag gets a value before anything reads it, and with no undo record.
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
    // The live tree goes under PARTS, and a deep copy goes at the same index under the defaults.
    // The switch pairs them by index, so nothing else may be appended to either tree. A second
    // part of the same type replaces the first one in the type lookup.
    auto tree = part->get_tree();

    const ScopedStateLock hold (*_state_lock);
    _parts_tree.appendChild (tree, nullptr);
    _default_state.appendChild (tree.createCopy(), nullptr);
    _listeners.add (part);
    _parts.set (tree.getType().toString(), part);
}

void TheState::add_listener (Listener* listener)
{
    // The listener's destruction removes it from the list, so no explicit removal is needed.
    listener->_on_dtor.add_connection (this, [this, listener] { _remove_listener (listener); });
    _listeners.add (listener);
}

void TheState::_remove_listener (Listener* listener)
{
    // Removes every copy, so a listener added twice is dropped completely.
    _listeners.removeAllInstancesOf (listener);
}

TheState::Part* TheState::get_part (const juce::Identifier& type) const
{
    return _parts[type.toString()];
}

void TheState::set_dirty (bool value)
{
    const ScopedStateLock hold (*_state_lock);
    // Only a real change is written, so the undo manager never records a step that leaves the flag
    // unchanged.
    if (is_dirty() != value)
        _parts_tree.setProperty (StateIds::dirty, value, _undo_manager);
}

void TheState::mark_dirty()
{
    // Three guards: a running switch, a pending settle delay from end_transaction, and undo/redo
    // mode each stop changes from marking the state unsaved.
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

    // A transaction is opened only on request and only when there is an undo manager. Otherwise
    // the write joins whatever transaction is open. An unchanged legal name returns before the
    // lock is taken.
    const bool bracket = as_transaction && _undo_manager != nullptr;
    if (bracket)
        _undo_manager->begin_transaction ("Change patchname");

    const ScopedStateLock hold (*_state_lock);
    _parts_tree.setProperty (StateIds::PATCH_NAME, legal, _undo_manager);

    if (bracket)
        _undo_manager->end_transaction();

    return legal;
}

// Sets the dirty flag to value twice: once on the next pass of the message loop, and again after
// the settle delay, which also ends the delay started here. While the counter is above zero,
// mark_dirty does nothing, so writes that arrive late from the switch do not mark the state
// unsaved. A value of true, meaning a part refused some property, leaves the state marked as
// unsaved.
void TheState::end_transaction (int, bool value)
{
    log ("_any_property_not_updated 1: " + to_string (value));

    // Both callbacks return at once if the state has been destroyed by the time they run.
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

    // A counter rather than a flag: a second switch within the delay keeps marking off until both
    // delays have ended.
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
    // Set here and cleared only by the last of the delays that end_undo_redo_transaction starts.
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

        // Each end starts its own delay, and only the one that brings the count to zero leaves the
        // mode. Two undos at 0 ms and 300 ms keep the mode on until 800 ms, 500 ms after the
        // second.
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
    // Each listener in the copy is checked against the live list again, so one removed by an
    // earlier hook is not called.
    for (auto* listener : listeners)
        if (_listeners.contains (listener) && listener->listens_to (tree))
            call (*listener);
}

void TheState::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only properties of the part trees directly under PARTS reach property_changed. Changes to
    // deeper nodes or to PARTS itself only affect the dirty flag. The defaults used are the ones
    // at the same index.
    if (tree.getParent() == _parts_tree)
    {
        // A property missing from the defaults is logged as an error, but it is still forwarded.
        const auto defaults = _default_state.getChild (_parts_tree.indexOf (tree));
        if (! defaults.isValid() || ! defaults.hasProperty (property))
            log_error ("TheState::valueTreePropertyChanged called with property that has no default value.");

        _for_listeners_of (tree, [&] (Listener& l) { l.property_changed (tree, property); });
    }

    const bool is_parts = tree == _parts_tree;

    // The dirty flag's own change is announced and does not mark dirty again. Every other property
    // change anywhere under the root goes to mark_dirty.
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
    // A part tree added directly to PARTS by add_part is neither announced nor marked dirty.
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
    // Unlike additions, removals from PARTS itself are announced too. The child removals in
    // _switch_state come through here while _setting_state keeps them from marking dirty.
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

namespace vexa
{
// ---------------------------------------------------------------- incoming states

juce::ValueTree TheState::prepare_state (juce::ValueTree tree)
{
    // Stable ids come first, so the later steps see the renamed sources. Then foreign entries are
    // dropped and missing ones added. The ADSR conversion runs last, so it finds the entries it
    // writes into.
    if (_eternal_object_ids)
        tree = enforce_eternal_object_ids (tree);
    tree = sync_param_entries (tree);
    return convert_adsr_params (tree);
}

juce::ValueTree TheState::enforce_eternal_object_ids (juce::ValueTree tree)
{
    // Incoming sources get ids built from type and index, so an EXP source with index 2 becomes
    // "EXP_2" and modulations keep their source across states whose generated ids differ.
    auto new_parts = tree.getChildWithName (StateIds::PARTS);
    if (! new_parts.isValid())
    {
        log_error ("cant enforce eternal object ids as value tree is no valid state");
        return tree;
    }

    RenameMap renames;
    for (const auto& live : _parts_tree)
    {
        const auto type = live.getType();
        auto candidate = new_parts.getChildWithName (type);
        auto* part = get_part (type);
        // Only parts that exist live, are registered and accept the incoming tree are considered,
        // and of those only mod_strip.
        if (! candidate.isValid() || part == nullptr || ! part->is_part_tree (candidate))
            continue;
        if (type != StateIds::mod_strip)
            continue;

        for (auto source : candidate)
        {
            const auto source_type = source.getType().toString();
            if (! stable_id_types.contains (source_type))
                continue;
            const auto old = source.getProperty (StateIds::object_id).toString();
            const auto stable = source_type + "_" + source.getProperty (StateIds::MOD_SRC_INDEX).toString();
            // An id that already starts with its type, such as "EXP_2", is kept. Any other id is
            // replaced and remembered for the modulation pass.
            if (! old.startsWith (source_type))
            {
                source.setProperty (StateIds::object_id, stable, nullptr);
                renames[old] = stable;
            }
        }
    }

    // Each modulation under MODS whose source was renamed is pointed at the stable id.
    for (const auto& mods : new_parts)
    {
        if (! mods.hasType (StateIds::MODS))
            continue;
        for (auto mod : mods)
        {
            const auto it = renames.find (mod.getProperty (StateIds::mod_src_uuid).toString());
            if (it != renames.end())
                mod.setProperty (StateIds::mod_src_uuid, it->second, nullptr);
        }
    }
    return tree;
}

// Works on the direct children of tree. A PARAM entry whose id has no parameter is removed, and
// every entry is removed when there is no parameter state. Each registry id without an entry gets
// one holding its default value, inserted at index 0, so added ids come first in reverse registry
// order.
juce::ValueTree TheState::sync_param_entries (juce::ValueTree tree)
{
    EntryMap by_id;
    juce::StringArray foreign;
    for (const auto& child : tree)
    {
        if (! child.hasType (StateIds::PARAM))
            continue;
        const auto id = child.getProperty (StateIds::id).toString();
        by_id[id] = child;
        if (_value_tree_state == nullptr || _value_tree_state->getParameter (id) == nullptr)
            foreign.add (id);
    }

    // Removal waits until the scan is finished, so the loop never walks a tree it is changing.
    for (const auto& id : foreign)
        tree.removeChild (by_id[id], nullptr);

    if (_param_registry != nullptr)
    {
        for (const auto& id : _param_registry->get_preset_param_ids())
        {
            // Ids found in the scan keep their entries and stored values.
            if (by_id.count (id) != 0)
                continue;
            juce::ValueTree entry (StateIds::PARAM);
            entry.setProperty (StateIds::id, id, nullptr);
            entry.setProperty (StateIds::value, (double) _param_registry->default_value_of (id), nullptr);
            tree.addChild (entry, 0, nullptr);
        }
    }
    return tree;
}

// Copies the per-source dynamic values of ADSR sources into the flat parameter entries and points
// their modulations at the new ids. An ADSR source with MOD_SRC_INDEX 2 and a DYN_PARAM of type_id
// "A" gives "z01_ADSR_02_A". The main envelope's "A" gives "z00_main_adsr_A".
juce::ValueTree TheState::convert_adsr_params (juce::ValueTree tree)
{
    auto params = param_entries_by_id (tree);
    RenameMap renames;

    using NameRule = std::function<juce::String (const juce::String&, const juce::ValueTree&)>;
    const std::pair<juce::Identifier, NameRule> rules[] = {
        { StateIds::MAIN_ADSR, [] (const juce::String& short_name, const juce::ValueTree&)
          {
              const auto index = adsr_short_names.indexOf (short_name);
              // An unknown short name gives an empty id, which matches no entry and is logged as
              // ignored.
              return index >= 0 ? main_adsr_ids[index] : juce::String();
          } },
        { StateIds::ADSR, [] (const juce::String& short_name, const juce::ValueTree& source)
          { return make_indexed_param_id ("z01_ADSR", (int) source.getProperty (StateIds::MOD_SRC_INDEX), short_name); } },
    };

    for (const auto& [source_type, name_of] : rules)
        for (const auto& strip : tree)
            if (strip.hasType (StateIds::mod_strip))
                for (const auto& source : strip)
                    if (source.hasType (source_type))
                        for (const auto& dyn : source)
                        {
                            if (! dyn.hasType (StateIds::DYN_PARAM))
                                continue;
                            const auto old = dyn.getProperty (StateIds::object_id).toString();
                            const auto short_name = dyn.getProperty (StateIds::type_id).toString();
                            // The value is rounded to float before it is stored back as a double.
                            const auto v = (float) (double) dyn.getProperty (StateIds::value);
                            const auto name = name_of (short_name, source);
                            const auto entry = params.find (name);
                            if (entry != params.end())
                            {
                                entry->second.setProperty (StateIds::value, (double) v, nullptr);
                                // Only a value that found its entry renames the old dynamic id.
                                // Without an entry, its modulations keep pointing at the old id.
                                renames[old] = name;
                            }
                            else
                            {
                                log_static ("Ignored DYN PARAM " + name);
                            }
                        }

    // Destinations are matched ignoring case, as the source renames are.
    for (const auto& mods : tree)
    {
        if (! mods.hasType (StateIds::MODS))
            continue;
        for (auto mod : mods)
        {
            const auto dest = mod.getProperty (StateIds::mod_dest_uuid).toString();
            const auto it = renames.find (dest);
            if (it == renames.end())
                continue;
            mod.setProperty (StateIds::mod_dest_uuid, it->second, nullptr);
            log_static ("Switched modulation dest_uid " + dest + " to " + it->second);
        }
    }
    return tree;
}

// ---------------------------------------------------------------- state switch

bool TheState::_may_switch_here() const
{
    // A thread that holds the message thread parked stands in for it, and must not wait for it.
    if (owner_building || MessageThreadHold::is_held_by_this_thread())
        return true;
    // Otherwise only the message thread may switch, and without a message manager no thread may.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

bool TheState::_run_on_state_thread (const std::function<void()>& call)
{
    // A thread allowed to switch runs the call itself. Any other thread hands it to the message
    // thread and blocks until it has run.
    if (_may_switch_here())
    {
        call();
        return true;
    }
    return run_on_message_thread (call);
}

// There are three paths. A thread that may switch runs the switch directly. The host detected in
// the constructor waits first, then switches here or through the message thread. Any other thread
// posts the switch and waits a bounded time. The posted switch passes no kept ids and dirty as
// false, so every parameter in the tree is applied and the switch ends through end_transaction.
bool TheState::set_plugin_state (juce::ValueTree tree, const juce::String& transaction_name,
                                 const juce::StringArray& kept_param_ids, bool dirty)
{
    const bool here = _may_switch_here();

    if (! here && ! _is_pluginval_host)
    {
        juce::WeakReference<Receiver> weak (this);
        // Manual reset (true), so once signalled, every later wait on it returns at once.
        auto switched = std::make_shared<juce::WaitableEvent> (true);
        const bool posted = juce::MessageManager::callAsync ([weak, tree, transaction_name, switched]
        {
            if (auto* state = static_cast<TheState*> (weak.get()))
                state->_switch_state (tree, transaction_name, {}, false);
            switched->signal();
        });
        if (! posted)
        {
            log_error ("can't set new plugin state - the message thread is not reachable");
            return false;
        }
        // Waits the full post_wait_ms even when the switch finishes sooner; the event is then only
        // polled.
        wait_ms (post_wait_ms);
        // A switch still running when the host's restore returned would meet the host's own
        // state of the restore changed under it, and its parameter changes would reach the host
        // as a user's edits. A message thread that sits without working may be waiting for this
        // very thread: the switch then runs when it is free.
        if (! switched->wait (0) && ! MessageThreadHold::wait_while_message_thread_works (*switched, post_idle_ms))
            log ("The state switch still waits for the message thread - the restore returns without it.");
        // Returns true even when the switch has not run yet. The posted call still runs later, and
        // the weak reference covers a state destroyed by then.
        return true;
    }

    // For the host detected in the constructor, the same delay comes before the switch.
    if (_is_pluginval_host)
        wait_ms (post_wait_ms);

    if (here)
    {
        _switch_state (tree, transaction_name, kept_param_ids, dirty);
        return true;
    }

    // The parts, the undo manager and the listeners are message-thread objects.
    return run_on_message_thread ([&] { _switch_state (tree, transaction_name, kept_param_ids, dirty); });
}

// Calls before_state_set on every listener, then switches under the state lock and inside one undo
// transaction. In order: prepare and convert the tree, empty each live part, copy the patch name
// and path, copy each part's properties and children, reset and set the parameters, and let the
// parameter state flush. end_action runs the after hooks, including on the early format-error
// return.
void TheState::_switch_state (juce::ValueTree tree, const juce::String& transaction_name,
                              const juce::StringArray& kept_param_ids, bool dirty)
{
    log ("TheState::set_plugin_state starts ...");

    for (auto* listener : juce::Array<Listener*> (_listeners))
        if (_listeners.contains (listener))
            listener->before_state_set();
    _on_before_set_plugin_state.emit();

    juce::WeakReference<Receiver> weak (this);
    const CallOnExit end_action ([this, weak]
    {
        // A state destroyed during the switch skips the after hooks. Otherwise _setting_state is
        // cleared only here, once the whole switch is done.
        if (weak.get() == nullptr)
            return;
        for (auto* listener : juce::Array<Listener*> (_listeners))
            if (_listeners.contains (listener))
                listener->after_state_set();
        _on_after_set_plugin_state.emit();
        _setting_state = false;
        log ("TheState::set_plugin_state ended.");
    });

    const ScopedStateLock hold (*_state_lock);

    // Declared after the lock, so it is destroyed first. The transaction ends while the lock is
    // still held, and the after hooks run once the lock is released.
    std::unique_ptr<CallOnExit> transaction_end;
    if (_undo_manager != nullptr)
    {
        _undo_manager->begin_transaction (transaction_name);
        transaction_end = std::make_unique<CallOnExit> ([this]
        {
            _on_switch_transaction_end.emit();
            _undo_manager->end_transaction();
        });
    }

    // The converter, when set, sees the tree after the built-in conversions.
    tree = prepare_state (tree);
    if (state_converter)
        tree = state_converter (tree);

    log ("before copying new state");

    // Checked before anything is written, so a tree without parts leaves the sound, its dirty flag
    // and the undo history as they were.
    const auto new_parts = tree.getChildWithName (StateIds::PARTS);
    if (! new_parts.isValid())
    {
        log_error ("can't set new plugin state - format error");
        _show_error ("Can't load - invalid format!");
        return;
    }

    // set_dirty writes the flag directly and is not gated by _setting_state. From here on, the
    // guard keeps this value through the rest of the switch.
    set_dirty (dirty);
    _setting_state = true;

    // Children are removed from the last to the first, so the indices still to visit never shift.
    // Properties stay and are overwritten below.
    for (int i = _parts_tree.getNumChildren(); --i >= 0;)
    {
        auto live = _parts_tree.getChild (i);
        for (int c = live.getNumChildren(); --c >= 0;)
            live.removeChild (c, _undo_manager);
    }

    // No transaction of its own, so the name change joins the switch's transaction. A missing name
    // becomes default_patch_name.
    set_patch_name (new_parts.getProperty (StateIds::PATCH_NAME, default_patch_name).toString(), false);
    _parts_tree.setProperty (StateIds::PATCH_FILENAME, new_parts.getProperty (StateIds::PATCH_FILENAME, juce::String()).toString(),
                             _undo_manager);

    // Reset here, so it reports only properties refused during this switch.
    _any_property_not_updated = false;
    // Live part i is paired with default i. A part missing from the incoming state ends with no
    // children and keeps its old properties.
    for (int i = 0; i < _parts_tree.getNumChildren(); ++i)
    {
        auto live = _parts_tree.getChild (i);
        const auto incoming = new_parts.getChildWithName (live.getType());
        if (! incoming.isValid())
            continue;
        copy_part_properties (incoming, live, _default_state.getChild (i));
        auto* part = get_part (live.getType());
        // Children are copied only when the part accepts the incoming tree. Properties are copied
        // either way.
        if (part != nullptr && part->is_part_tree (incoming))
            copy_part_children (incoming, live);
    }

    // Parameters that are not kept go back to their defaults first, so one missing from the
    // incoming tree does not keep the previous sound's value. With eternal object ids this reset
    // is skipped.
    if (! _eternal_object_ids && _param_registry != nullptr)
        _param_registry->reset_params_not_in (kept_param_ids);

    _apply_param_values (tree, kept_param_ids);

    if (_value_tree_state != nullptr)
        _value_tree_state->copyState();  // flushes the parameter values into their PARAM entries

    if (on_structure_change)
        on_structure_change (true);

    // A dirty switch skips end_transaction: there is no settle delay, and the flag stays as set
    // above.
    if (! dirty)
        end_transaction (0, _any_property_not_updated);
}

// Kept ids are left untouched, and ids without a parameter are logged. A value within 0.001 of the
// current normalised value is not set, so it sends no change to the host.
void TheState::_apply_param_values (const juce::ValueTree& tree, const juce::StringArray& kept_param_ids)
{
    int equal = 0;
    for (const auto& entry : tree)
    {
        if (! entry.hasType (StateIds::PARAM))
            continue;
        const auto id = entry.getProperty (StateIds::id).toString();
        if (kept_param_ids.contains (id))
            continue;

        auto* parameter = _value_tree_state != nullptr ? _value_tree_state->getParameter (id) : nullptr;
        if (parameter == nullptr)
        {
            log_static_error ("ignored", concat ("param_id", "=", id));
            continue;
        }

        // For a linear 0 to 10 parameter storing 2.5, n is about 0.25, and a current value of
        // 0.2504 counts as equal.
        const auto v = (float) (double) entry.getProperty (StateIds::value);
        const auto n = normalised_for_stored_value (*parameter, v);
        if (std::abs (parameter->getValue() - n) < 0.001f)
            ++equal;
        else
            parameter->setValueNotifyingHost (n);
    }
    log_static ("Ignored " + juce::String (equal) + " many parameters because of equal value.");
}

// Walks the properties of the defaults, not of the incoming part. A property unknown to the
// defaults is never copied, and a property missing from the incoming part gets its default value.
void TheState::copy_part_properties (juce::ValueTree new_part, juce::ValueTree live, juce::ValueTree defaults)
{
    auto* listener = get_part (live.getType());
    for (int i = 0; i < defaults.getNumProperties(); ++i)
    {
        auto name = defaults.getPropertyName (i);
        // A part may refuse a property through accepts_property. The live value then stays, and a
        // switch that is not dirty ends with the dirty flag set.
        if (listener == nullptr || listener->accepts_property (live, name))
        {
            live.setProperty (name, new_part.hasProperty (name) ? new_part.getProperty (name) : defaults.getProperty (name),
                              _undo_manager);
        }
        else
        {
            log ("property not updated: " + name.toString());
            _any_property_not_updated = true;
        }
    }
}

void TheState::copy_part_children (juce::ValueTree new_part, juce::ValueTree live)
{
    // Deep copies, so the incoming tree and the live parts share no nodes.
    for (const auto& child : new_part)
        live.appendChild (child.createCopy(), _undo_manager);
}

// Runs at once on the message thread and is posted from any other thread. If the state is gone by
// the time it runs, the message is dropped.
void TheState::_show_error (const juce::String& text)
{
    if (_user_message == nullptr)
        return;
    juce::WeakReference<Receiver> weak (this);
    auto show = [weak, text]
    {
        if (auto* state = static_cast<TheState*> (weak.get()))
            state->_user_message->show_error (text);
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync (show);
}

void TheState::_show_info (const juce::String& text)
{
    if (_user_message == nullptr)
        return;
    juce::WeakReference<Receiver> weak (this);
    auto show = [weak, text]
    {
        if (auto* state = static_cast<TheState*> (weak.get()))
            state->_user_message->show_info (text);
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync (show);
}

// ---------------------------------------------------------------- chunk and preset streams

void TheState::set_chunk_providers (juce::String tree_type, std::function<juce::ValueTree()> get_live_tree,
                                    std::function<void (bool)> set_modified)
{
    // The first call fills setup_provider, and every later call overwrites instance_vals_provider,
    // so the setup store must be registered first.
    auto& slot = _provider_registrations++ == 0 ? setup_provider : instance_vals_provider;
    slot = { std::move (tree_type), std::move (get_live_tree), std::move (set_modified) };
}

void TheState::set_patch_filename (const juce::String& path, bool remember_file)
{
    // remember_file only decides whether current_preset_file follows the path. PATCH_FILENAME is
    // written either way, through the undo manager.
    if (remember_file)
        current_preset_file = juce::File (path);
    const ScopedStateLock hold (*_state_lock);
    _parts_tree.setProperty (StateIds::PATCH_FILENAME, path, _undo_manager);
}

juce::ValueTree TheState::_copy_root()
{
    // copyState gives a copy of the parameter state's tree with PARTS included, so changes to it
    // leave the live state alone.
    return _value_tree_state != nullptr ? _value_tree_state->copyState() : juce::ValueTree();
}

juce::ValueTree TheState::_make_chunk_tree()
{
    // The hooks run before the lock is taken and the copy is made, so whatever they write is in
    // the copy.
    _on_before_store.emit();
    for (auto* listener : juce::Array<Listener*> (_listeners))
        if (_listeners.contains (listener))
            listener->before_store();

    const ScopedStateLock hold (*_state_lock);
    auto copy = _copy_root();

    // Copies of the live store trees: the same bytes, and the live trees never change parent.
    if (setup_provider.get_live_tree)
    {
        const auto tree = setup_provider.get_live_tree();
        if (copy.isValid() && tree.isValid())
            copy.appendChild (tree.createCopy(), nullptr);
        // The setup's name comes from the live tree and is used only for the log. A tree without a
        // name logs "invalid".
        log ("stored the current setup '" + tree.getProperty (setup_name_key, "invalid").toString() + "'");
    }
    if (instance_vals_provider.get_live_tree)
    {
        const auto tree = instance_vals_provider.get_live_tree();
        if (copy.isValid() && tree.isValid())
            copy.appendChild (tree.createCopy(), nullptr);
        log ("stored the current instance values'");
    }
    return copy;
}

void TheState::write_state_chunk (juce::MemoryBlock& destination, bool as_xml)
{
    juce::ValueTree copy;
    // If the message thread cannot be reached, copy stays invalid and a chunk is still written
    // from it.
    if (! _run_on_state_thread ([&] { copy = _make_chunk_tree(); }))
    {
        log_error ("can't store plugin state - the message thread is not reachable");
        copy = {};
    }

    if (! as_xml)
    {
        juce::MemoryOutputStream out (destination, false);
        copy.writeToStream (out);
        return;
    }

    // Layout: a 4-byte magic, a 4-byte length, the UTF-8 text and a closing zero byte. The length
    // counts everything after the first 8 bytes, so a 100-byte text gives a 109-byte block with
    // length 101.
    const auto xml = copy.isValid() ? copy.createXml() : nullptr;
    const auto text = xml != nullptr ? xml->toString() : juce::String();
    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) xml_chunk_magic);
        out.writeInt (0);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
    }
    // Patched in after the write and stored little-endian, matching writeInt and the
    // littleEndianInt read in read_state_chunk.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (destination.getSize() - 8));
    destination.copyFrom (&length, 4, 4);
}

// The provider's tree is taken out of the incoming root whether or not it is applied, so it never
// reaches the switch. Its properties go into the live tree without undo, and the store is then
// marked unmodified.
void TheState::_take_provider_tree (juce::ValueTree& root, const ChunkProvider& provider, bool named)
{
    // A provider that was never registered has an empty type, and its tree stays in the root.
    if (provider.tree_type.isEmpty())
        return;
    auto received = root.getChildWithName (provider.tree_type);
    if (! received.isValid())
        return;
    root.removeChild (received, nullptr);
    if (! provider.get_live_tree)
        return;

    log (named ? "Received setup '" + received.getProperty (setup_name_key, "invalid").toString() + "'"
               : juce::String ("Received instance vals"));
    for (int i = 0; i < received.getNumProperties(); ++i)
    {
        const auto name = received.getPropertyName (i);
        // The live tree is fetched again for each property. Live properties that the chunk lacks
        // keep their values.
        auto live = provider.get_live_tree();
        if (live.isValid())
            live.setProperty (name, received.getProperty (name), nullptr);
    }
    if (provider.set_modified)
        provider.set_modified (false);
}

bool TheState::read_state_chunk (const void* data, int size, bool as_xml, const juce::StringArray& kept_param_ids)
{
    juce::ValueTree root;
    // A null pointer or a size of 0 or less is read as zero bytes.
    const auto num_bytes = data != nullptr && size > 0 ? (size_t) size : (size_t) 0;

    if (as_xml)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        std::unique_ptr<juce::XmlElement> xml;
        // Accepted only above the 8-byte header, within max_state_stream_bytes and with the magic.
        // The text read is the smaller of the stated length and the bytes present.
        if (num_bytes > 8 && num_bytes <= max_state_stream_bytes
            && juce::ByteOrder::littleEndianInt (bytes) == xml_chunk_magic)
        {
            const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
            if (length > 0)
                xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8),
                                                              juce::jmin ((int) num_bytes - 8, length)));
        }
        if (xml == nullptr)
        {
            log_error ("can't load plugin state as it is empty");
            _show_error ("Can't load - invalid format!");
            return false;
        }
        const auto live_type = _root.getType().toString();
        // A root tag different from the live root's type is refused.
        if (! xml->hasTagName (live_type))
        {
            log_error ("con't load plugin state as it has wrong type - no tag '" + live_type + "'");
            _show_error ("Can't load - invalid format");
            return false;
        }
        root = juce::ValueTree::fromXml (*xml);
    }
    else
    {
        // Capped by the same byte limit. A root without PARTS is refused below.
        root = read_tree_stream (data, num_bytes, max_state_stream_bytes);
    }

    // Checked before anything reaches the live stores, so a rejected chunk changes nothing.
    auto parts = root.getChildWithName (StateIds::PARTS);
    if (! parts.isValid())
    {
        log_error ("can't load plugin state as the format is incorrect.");
        return false;
    }

    // Setup and instance values are taken only from the binary form. In an XML chunk their trees
    // stay in the root.
    if (! as_xml)
    {
        const bool taken = _run_on_state_thread ([&]
        {
            _take_provider_tree (root, setup_provider, true);
            _take_provider_tree (root, instance_vals_provider, false);
        });
        if (! taken)
        {
            log_error ("can't load plugin state - the message thread is not reachable");
            return false;
        }
    }

    // A chunk never restores a preset file's path. load_from_file sets it after a successful
    // switch.
    parts.setProperty (StateIds::PATCH_FILENAME, juce::String(), nullptr);
    // With dirty false, the switch ends through end_transaction and its settle delay.
    return set_plugin_state (root, "switch sound", kept_param_ids, false);
}

bool TheState::save_to_file (juce::File file, bool remember_file)
{
    _on_before_store.emit();
    _on_saving.emit();
    for (auto* listener : juce::Array<Listener*> (_listeners))
        if (_listeners.contains (listener))
            listener->before_store();

    // A missing folder is created here. If that fails, the write below fails too.
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();

    const auto path = file.getFullPathName();
    {
        const ScopedStateLock hold (*_state_lock);

        // The file gets the new patch name; the live state only once the file is written.
        const auto legal_name = make_legal_file_name (file.getFileNameWithoutExtension(), default_patch_name);
        // Only the copy gets the new name and loses the path, so the file never stores the path it
        // was saved to.
        auto copy = _copy_root();
        auto parts = copy.getChildWithName (StateIds::PARTS);
        parts.setProperty (StateIds::PATCH_NAME, legal_name, nullptr);
        parts.removeProperty (StateIds::PATCH_FILENAME, nullptr);

        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            copy.writeToStream (out);
        }

        // Nothing live has changed yet, so on failure the name, path and dirty flag stay as they
        // were.
        if (! copy.isValid() || ! write_file_atomically (file, block))
        {
            log_error ("Can't save current state - failed to open " + path);
            log_error ("the new file could not be written completely; the previous file is unchanged");
            _show_error ("Save failed - no permission to access the file " + path);
            return false;
        }

        set_patch_name (legal_name, false);
        const auto message = "Successfully wrote current state as '" + file.getFileName() + "'";
        log (message);
        _show_info (message);
        if (remember_file)
            current_preset_file = file;
        // The name and path writes go through mark_dirty, so set_dirty(false) must come last to
        // leave the state clean.
        _parts_tree.setProperty (StateIds::PATCH_FILENAME, path, _undo_manager);
        log ("saved state");
        set_dirty (false);
    }

    // Emitted after the lock is released.
    _on_saved_as.emit (file);
    return true;
}

bool TheState::load_from_file (juce::File file, bool remember_file, const juce::StringArray& kept_param_ids)
{
    // An empty path, a missing file or a read refused by read_file_capped returns false without
    // touching the state.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    juce::MemoryBlock block;
    if (! read_file_capped (file, block, max_state_stream_bytes))
        return false;

    // Held across the read and the switch only when the switch runs on this thread: a switch
    // handed to the message thread takes the lock there, and must not wait for this one.
    std::optional<ScopedStateLock> hold;
    if (_may_switch_here())
        hold.emplace (*_state_lock);
    // Read as a binary chunk. The path is set only after a successful switch, because
    // read_state_chunk cleared it in the incoming tree.
    if (! read_state_chunk (block.getData(), (int) block.getSize(), false, kept_param_ids))
        return false;

    set_patch_filename (file.getFullPathName(), remember_file);
    log ("set_plugin_state_from_file finished");
    return true;
}
}
