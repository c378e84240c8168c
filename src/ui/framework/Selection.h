#pragma once

#include "core/Property.h"
#include "core/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

// Named groups of widgets of which at most one is selected; a press inside a member selects it.
// Group and members share one value cell, so selecting through any of them updates all.
// Message thread only.
namespace vexa
{
class Selectable : public virtual Receiver
{
public:
    Selectable();
    // A selected member clears the group's selection first, then announces its end.
    ~Selectable() override;

    // Makes this member the group's selected one.
    void select();
    // Called only on the member that gains and the one that loses the selection.
    virtual void on_selection_changed (bool now_selected) {}

    void _update_selection (Selectable* selected_member);

    SharedProperty<Selectable*> _the_selected { "SelectionGroup::_the_selected", nullptr };
    bool selected = false;
    Signal<> _on_dtor { "Selectable::_on_dtor" };
};

class SelectionGroup : public juce::MouseListener, public virtual Receiver
{
public:
    static std::shared_ptr<SelectionGroup> create (const juce::String& group_name);

    explicit SelectionGroup (const juce::String& group_name);
    ~SelectionGroup() override;

    // component must be a Selectable; it then shares the group's selection and selects itself
    // when pressed.
    void attach (juce::Component* component);
    void clear_selection();

    // The innermost Selectable at or above the pressed component becomes the selected one.
    void mouseDown (const juce::MouseEvent& e) override;

    juce::String name;
    Signal<> _on_dtor { "SelectionGroup::_on_dtor" };
    SharedProperty<Selectable*> _the_selected { "SelectionGroup::_the_selected", nullptr };
};

// The editor's groups by name, each made at its first use.
class SelectionGroups
{
public:
    std::shared_ptr<SelectionGroup> get_selection_group (const juce::String& name);
    void add_to_selection_group (const juce::String& name, juce::Component* component);

    std::map<juce::String, std::shared_ptr<SelectionGroup>> groups;
};
}
