/*
 * Holds the descriptive data of a sound as properties of one tree: author, notes, tags, macro
 * names and the two NMF sets. The setters write through the undo manager, and most of them wrap
 * the write in a transaction of their own through _begin and _end. The static readers accept any
 * tree of this type, and the member readers pass them the live tree. Each property change reaches
 * _on_own_property_changed through the tree's signal helper and is re-emitted there as the signal
 * for that property.
 */
#include "core/ThePluginState.h"
#include "core/FileHelpers.h"
#include "core/VarConverters.h"
#include "ids/KorvSpecificState.h"
#include "ids/PresetInfoIds.h"

namespace vexa
{
namespace
{
    // The value a new tree starts with, and what get_author_name returns when the property is
    // missing.
    const juce::String default_author { "UNKNOWN HEROINE" };
    // The setter's fallback differs from the initial value on purpose: it marks a name the
    // user gave that had no legal characters.
    const juce::String fallback_author { "UNKNOWN HERO" };

    // Maps an oscillator number to its property id. Any number other than 1 or 2 gives nullptr,
    // which the NMF getter answers with the empty set and the setter with no write.
    const juce::Identifier* nmf_set_id (int which)
    {
        if (which == 1)
            return &NMFSET_1;
        if (which == 2)
            return &NMFSET_2;
        return nullptr;
    }
}

// Every property is set without the undo manager, so building the part records no undo step.
// TheState::add_part copies this tree as the part's defaults, and copy_part_properties walks only
// those default properties, so a property not set here would never be carried over by a state
// switch.
ThePluginState::ThePluginState (VexaUndoManager* undo_manager, juce::var empty_nmf_set)
    : TheState::Part (KORV_SPECIFIC_STATE),
      tree (make_tree_with_object_id (KORV_SPECIFIC_STATE)),
      _undo_manager (undo_manager),
      _empty_nmf_set (std::move (empty_nmf_set))
{
    tree.setProperty (AUTHOR_NAME, default_author, nullptr);
    tree.setProperty (NMFSET_1, _empty_nmf_set, nullptr);
    tree.setProperty (NMFSET_2, _empty_nmf_set, nullptr);
    tree.setProperty (PRESET_INFO, juce::String(), nullptr);
    tree.setProperty (TAG_LIST, string_array_to_var ({}), nullptr);
    tree.setProperty (MACRO_NAMES, string_array_to_var ({ "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4" }), nullptr);

    // Connected after the initial writes, so those writes reach no handler.
    _tree_signals._on_own_property_changed.connect (this, &ThePluginState::_on_own_property_changed);
}

ThePluginState::~ThePluginState()
{
    unlink_all();
}

bool ThePluginState::is_part_tree (juce::ValueTree candidate)
{
    return candidate.hasType (KORV_SPECIFIC_STATE);
}

juce::String ThePluginState::get_author_name (const juce::ValueTree& part_tree)
{
    return part_tree.getProperty (AUTHOR_NAME, default_author).toString();
}

juce::String ThePluginState::get_preset_notes (const juce::ValueTree& part_tree)
{
    return part_tree.getProperty (PRESET_INFO, juce::String()).toString();
}

juce::StringArray ThePluginState::get_tags (const juce::ValueTree& part_tree)
{
    // No default is passed, so a missing property hands a void var to var_to_string_array.
    return var_to_string_array (part_tree.getProperty (TAG_LIST));
}

juce::StringArray ThePluginState::get_macro_names (const juce::ValueTree& part_tree)
{
    return var_to_string_array (part_tree.getProperty (MACRO_NAMES));
}

// Both helpers do nothing without an undo manager. The writes between them still happen, just with
// no undo record.
void ThePluginState::_begin (const juce::String& name)
{
    if (_undo_manager != nullptr)
        _undo_manager->begin_transaction (name);
}

void ThePluginState::_end()
{
    if (_undo_manager != nullptr)
        _undo_manager->end_transaction();
}

void ThePluginState::set_author_name (const juce::String& name, bool as_transaction)
{
    // The name is made legal before any transaction opens, so only the legal form is ever stored.
    // There is no equality check here, unlike set_preset_notes.
    const auto legal = make_legal_file_name (name, fallback_author);
    if (as_transaction)
        _begin ("Set author name.");

    tree.setProperty (AUTHOR_NAME, legal, _undo_manager);

    if (as_transaction)
        _end();
}

void ThePluginState::set_preset_notes (const juce::String& notes)
{
    // Unchanged text returns before a transaction is opened.
    if (notes == get_preset_notes())
        return;

    _begin ("Set Preset-Notes");
    tree.setProperty (PRESET_INFO, notes, _undo_manager);
    _end();
}

void ThePluginState::add_tag (const juce::String& tag)
{
    // The whole list is read, extended and stored again. The contains check is case-sensitive, so
    // "Bass" and "bass" can both be stored.
    auto tags = get_tags();
    if (tags.contains (tag))
        return;

    tags.add (tag);
    _begin ("Add tag " + tag + " to tags");
    _store_tags (tags);
    _end();
}

void ThePluginState::remove_tag (const juce::String& tag)
{
    auto tags = get_tags();
    if (! tags.contains (tag))
        return;

    // removeString drops every copy of the tag, not only the first.
    tags.removeString (tag);
    _begin ("Remove tag " + tag + " from tags");
    _store_tags (tags);
    _end();
}

void ThePluginState::remove_tags (const juce::StringArray& to_remove)
{
    // The list before and after is compared, so removing tags that are not stored writes nothing
    // into the caller's transaction.
    const auto stored = get_tags();
    auto tags = stored;
    for (auto& tag : to_remove)
        tags.removeString (tag);

    if (tags != stored)
        _store_tags (tags);
}

void ThePluginState::_store_tags (const juce::StringArray& tags)
{
    // The whole array is stored as one var, so one undo step covers each add or removal, whatever
    // the list length.
    tree.setProperty (TAG_LIST, string_array_to_var (tags), _undo_manager);
}

void ThePluginState::set_macro_name (int index, const juce::String& name)
{
    // Surrounding spaces are dropped, so " Bass " becomes "Bass". A blank or whitespace-only name
    // is ignored.
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;

    // The transaction name counts macros from 1, so index 2 is named M3.
    _begin ("Change macro-name for M" + juce::String (index + 1) + " to " + trimmed);

    auto names = get_macro_names();
    // Only an index of 0 or more touches the list. An index at or past the end appends: index 7 on
    // the four default names gives a fifth name, not an eighth.
    if (index >= 0)
    {
        if (index < names.size())
            names.set (index, trimmed);
        else
            names.add (trimmed);
    }

    tree.setProperty (MACRO_NAMES, string_array_to_var (names), _undo_manager);
    _end();
}

juce::var ThePluginState::get_nmf_set_var (int which) const
{
    const auto* id = nmf_set_id (which);
    // A tree that lacks the property also gives the stored empty set.
    if (id == nullptr || ! tree.hasProperty (*id))
        return _empty_nmf_set;

    return tree.getProperty (*id);
}

void ThePluginState::set_nmf_set_var (int which, const juce::var& value)
{
    // Only the two oscillators have sets; any other number would write a property nobody reads.
    if (const auto* id = nmf_set_id (which))
        tree.setProperty (*id, value, _undo_manager);
}

// Each property id has exactly one signal. Any other property, such as the object id, emits
// nothing.
void ThePluginState::_on_own_property_changed (juce::ValueTree&, juce::Identifier const& property)
{
    if (property == AUTHOR_NAME)
        _on_author_name_change.emit();
    else if (property == NMFSET_1)
        _on_nmf_set_1_change.emit();
    else if (property == NMFSET_2)
        _on_nmf_set_2_change.emit();
    else if (property == PRESET_INFO)
        _on_preset_notes_change.emit();
    else if (property == TAG_LIST)
        _on_tags_change.emit();
    else if (property == MACRO_NAMES)
        _on_macro_names_change.emit();
}
}
