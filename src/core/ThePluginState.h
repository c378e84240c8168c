#pragma once

#include "core/TheState.h"
#include "core/ValueTreeSignals.h"

namespace vexa
{
// The part of the state that describes a sound rather than makes it: author, notes, tags, macro
// names and the two oscillators' NMF sets, in one KORV_SPECIFIC_STATE tree below PARTS. Every
// change is undoable and announced, also when it comes from undo, redo or a state switch.
// Message thread only; the setters take no lock.
class ThePluginState : public TheState::Part, public Receiver
{
public:
    // empty_nmf_set: the stored form of an oscillator without a set, which the sound sources
    // (a layer above) define.
    ThePluginState (VexaUndoManager* undo_manager, juce::var empty_nmf_set);
    ~ThePluginState() override;

    juce::ValueTree get_tree() override { return tree; }
    bool is_part_tree (juce::ValueTree candidate) override;

    // Readers of any tree of this kind (the live one or one from a preset file); a missing
    // property or an invalid tree gives the default.
    static juce::String get_author_name (const juce::ValueTree& part_tree);
    static juce::String get_preset_notes (const juce::ValueTree& part_tree);
    static juce::StringArray get_tags (const juce::ValueTree& part_tree);
    static juce::StringArray get_macro_names (const juce::ValueTree& part_tree);

    juce::String get_author_name() const { return get_author_name (tree); }
    juce::String get_preset_notes() const { return get_preset_notes (tree); }
    juce::StringArray get_tags() const { return get_tags (tree); }
    juce::StringArray get_macro_names() const { return get_macro_names (tree); }

    // Without a transaction of its own the write joins the caller's.
    void set_author_name (const juce::String& name, bool as_transaction);
    void set_preset_notes (const juce::String& notes);
    void add_tag (const juce::String& tag);
    void remove_tag (const juce::String& tag);
    // Runs inside the caller's transaction.
    void remove_tags (const juce::StringArray& tags);
    void _store_tags (const juce::StringArray& tags);
    // index 0 is the first macro; an index past the end appends.
    void set_macro_name (int index, const juce::String& name);

    // which: 1 or 2. Never void: a missing set reads as the empty set.
    juce::var get_nmf_set_var (int which) const;
    // No transaction of its own and no comparison.
    void set_nmf_set_var (int which, const juce::var& value);

private:
    juce::ValueTree tree;
    ValueTreeSignals _tree_signals { tree };

public:
    Signal<> _on_author_name_change;
    Signal<> _on_nmf_set_1_change;
    Signal<> _on_nmf_set_2_change;
    Signal<> _on_preset_notes_change;
    Signal<> _on_tags_change;
    Signal<> _on_macro_names_change;

private:
    VexaUndoManager* _undo_manager;
    const juce::var _empty_nmf_set;

    void _on_own_property_changed (juce::ValueTree& node, juce::Identifier const& property);
    void _begin (const juce::String& name);
    void _end();
};
}
