#pragma once

#include "core/LockWithCounter.h"
#include "core/Property.h"
#include "core/Signal.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "params/IModSys.h"

#include <memory>

namespace vexa
{
// The sound's modulation sources in strip order: the state branch "mod_strip", one child tree
// per source. Listed sources are those whose type is flagged for the strip; the others (the
// expression sources) live in the branch too. Stored strips are sanitized before they become
// live: the sanitizers add what a sound must have, unknown types are dropped, and every source
// is completed from its template.
// Message thread only; the edits take the state lock, and the signals fire inside it.
class ModStripState : public TheState::Part, public Receiver
{
public:
    class ISanitizer
    {
    public:
        virtual ~ISanitizer() = default;
        // The live strip.
        virtual void sanitize (ModStripState& strip) = 0;
        virtual void sanitize_tree (ModStripState& strip, juce::ValueTree strip_tree) = 0;
    };

    ModStripState (std::shared_ptr<LockWithCounter> lock, VexaUndoManager* undo, std::shared_ptr<IModSys> sys);
    ~ModStripState() override;

    void child_added (juce::ValueTree& parent, juce::ValueTree& child) override;
    void child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void child_order_changed (juce::ValueTree& parent, int old_index, int new_index) override;
    juce::ValueTree get_tree() override { return _tree; }
    bool is_part_tree (juce::ValueTree tree) override;

    // The new source's tree (invalid for an unregistered type), inserted in one undo step: a
    // listed source after the leading listed sources, any other at the end.
    juce::ValueTree add_mod_src (const juce::String& type);
    // Nothing, and no transaction, for an index out of range.
    void move_mod_src (int from, int to);
    bool is_mod_src_tree (const juce::ValueTree& tree) const;
    bool is_mod_src_at (int child_index) const;
    // -1 for a child that is not a listed source.
    int mod_src_index_of_child (int child_index) const;
    // -1 when there are fewer listed sources.
    int child_index_of_mod_src (int n) const;
    juce::Array<juce::ValueTree> get_mod_srcs_of_type (const juce::String& type) const;
    // Takes ownership.
    void add_sanitizer (ISanitizer* sanitizer);
    // Not undoable.
    void apply_sanitizers();
    const std::shared_ptr<IModSys>& get_mod_sys() const noexcept { return _mod_sys; }

    const juce::String part_type_text { "mod_strip" };

    Signal<juce::ValueTree&, int> _on_fx_removed { "ModStripState::_on_fx_removed" };
    Signal<juce::ValueTree&, int> _on_fx_inserted { "ModStripState::_on_fx_inserted" };
    Signal<int, int> _on_order_changed { "ModStripState::_on_order_changed" };
    // The uuid of the source the editor shows, or "NOSRC".
    SharedProperty<juce::String> _selected_mod_src_uuid { "ModStripState::_selected_mod_src_uuid", "NOSRC" };

    juce::Array<std::shared_ptr<ISanitizer>> sanitizers;

private:
    juce::ValueTree _tree;
    VexaUndoManager* _undo;
    std::shared_ptr<LockWithCounter> _lock;
    std::shared_ptr<IModSys> _mod_sys;
};

// Adds a fresh main envelope at the front of a strip that has none.
class MainAdsrSanitizer : public ModStripState::ISanitizer
{
public:
    void sanitize (ModStripState& strip) override;
    void sanitize_tree (ModStripState& strip, juce::ValueTree strip_tree) override;
};

// Makes the tree's DYN_PARAM children carry exactly the template's parameter ids, without
// undo: missing ones are added without a value, unknown ones and duplicates removed, the kept
// ones keep their values.
void sync_dyn_params_with_template (juce::ValueTree tree, const juce::ValueTree& template_tree);
}
