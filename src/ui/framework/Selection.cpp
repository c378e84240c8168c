/*
 * Selection works through one shared value cell. Each Selectable and each SelectionGroup holds a
 * SharedProperty of the selected pointer, and attach makes the member share the group's cell, so a
 * set from anywhere reaches every subscriber's _update_selection. The group hears presses on each
 * member and its children, and it selects the innermost Selectable. The two _on_dtor signals
 * remove the group's mouse listener from whichever side is destroyed first.
 */
#include "ui/framework/Selection.h"

#include "core/PluginLog.h"

namespace vexa
{
Selectable::Selectable()
{
    // A member that is not yet attached already follows its own cell, so select() still updates
    // its flag.
    _the_selected._on_change.add_connection (this, [this] (Selectable* v) { _update_selection (v); });
}

Selectable::~Selectable()
{
    // The cell is cleared before the signals fire, so no member is left holding a pointer to this
    // one.
    if (_the_selected->value == this)
        _the_selected->set (nullptr);
    _on_dtor.emit();
    unlink_all();
}

void Selectable::select()
{
    if (_the_selected->value != this)
        _the_selected->set (this);
}

void Selectable::_update_selection (Selectable* selected_member)
{
    const bool now_selected = selected_member == this;
    // Setting the same value again, or moving the selection between two other members, calls
    // nothing here.
    if (now_selected == selected)
        return;
    selected = now_selected;
    on_selection_changed (now_selected);
}

std::shared_ptr<SelectionGroup> SelectionGroup::create (const juce::String& group_name)
{
    return std::make_shared<SelectionGroup> (group_name);
}

SelectionGroup::SelectionGroup (const juce::String& group_name) : name (group_name)
{
}

SelectionGroup::~SelectionGroup()
{
    _on_dtor.emit();
    unlink_all();
}

void SelectionGroup::attach (juce::Component* component)
{
    auto* member = dynamic_cast<Selectable*> (component);
    jassert (member != nullptr);
    if (member == nullptr)
    {
        log_static_error (concat ("SelectionGroup ", name, ": only selectables can join"));
        return;
    }

    // The true argument makes presses on the member's children reach the group too, and mouseDown
    // walks up from those to the member.
    component->addMouseListener (this, true);
    juce::Component::SafePointer<juce::Component> safe (component);
    member->_on_dtor.add_connection (this, [this, safe]
    {
        if (safe != nullptr)
            safe->removeMouseListener (this);
    });
    _on_dtor.add_connection (member, [this, safe]
    {
        if (safe != nullptr)
            safe->removeMouseListener (this);
    });
    member->_the_selected.share (_the_selected);
    member->_the_selected._on_change.add_connection (member, [member] (Selectable* v) { member->_update_selection (v); });
    // The new member's flag takes the group's current choice at once instead of waiting for the
    // next change.
    member->_update_selection (_the_selected->value);
}

void SelectionGroup::clear_selection()
{
    if (_the_selected->value != nullptr)
        _the_selected->set (nullptr);
}

void SelectionGroup::mouseDown (const juce::MouseEvent& e)
{
    Selectable* found = nullptr;
    // A press outside any Selectable leaves found null, and that clears the selection.
    for (auto* c = e.eventComponent; c != nullptr && found == nullptr; c = c->getParentComponent())
        found = dynamic_cast<Selectable*> (c);
    _the_selected->set (found);
}

std::shared_ptr<SelectionGroup> SelectionGroups::get_selection_group (const juce::String& name)
{
    auto& group = groups[name];
    if (group == nullptr)
        group = SelectionGroup::create (name);
    return group;
}

void SelectionGroups::add_to_selection_group (const juce::String& name, juce::Component* component)
{
    get_selection_group (name)->attach (component);
}
}
