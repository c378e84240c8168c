#pragma once

#include "core/Property.h"
#include "ui/framework/Layoutable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Kind "TL": a page switcher showing exactly one of its pages, chosen by code; the tab bar takes
// no space and draws nothing. Pages are named by their component names (their kit ids).
// Message thread only.
namespace vexa
{
class InvisibleTabBarButton : public juce::TabBarButton
{
public:
    using juce::TabBarButton::TabBarButton;
    void paintButton (juce::Graphics&, bool, bool) override {}
};

class TabbedLayout : public juce::TabbedComponent, public Layoutable
{
public:
    explicit TabbedLayout (PluginUi* editor);
    ~TabbedLayout() override;

    // A page named by the component's name, which the layout does not delete.
    void add_child (juce::Component* component, bool attach) override;
    // A page named name, deleted when its tab is removed.
    void add_tab (juce::Component* component, const juce::String& name);
    // Emits _on_tab_removed also when no tab has that name.
    void remove_tab (const juce::String& name);
    int get_tab_index (const juce::String& name) const;
    // Shows the named page unless it is unknown, empty or already shown.
    void select_tab (const juce::String& name);
    juce::String get_current_tab_name() const;
    juce::StringArray get_tab_names() const;

    void currentTabChanged (int index, const juce::String& name) override;
    juce::TabBarButton* createTabButton (const juce::String& name, int index) override;
    void resized() override;

    Signal<int, juce::String> _on_tab_change { "TabbedLayout::_on_tab_change" };
    SharedProperty<juce::String> _tab_name { "TabbedLayout::_tab_name", {} };
    Signal<> _on_tab_added;
    Signal<> _on_tab_removed;

private:
    void _add_page (juce::Component* component, const juce::String& name, bool delete_with_tab);
};
}
