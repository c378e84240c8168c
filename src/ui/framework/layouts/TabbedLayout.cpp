/*
 * Wraps a tabbed component as a layout node whose pages must be layout nodes too, found and
 * selected by their component names. Pages come in through _add_page, either as script children
 * the layout does not own or through add_tab as owned pages. Tab changes, from select_tab or from
 * the base class, pass through currentTabChanged, which emits _on_tab_change and stores the name
 * in _tab_name unless a listener bails out. resized keeps the bar at zero depth and its tab
 * colours transparent.
 */
#include "ui/framework/layouts/TabbedLayout.h"

#include "core/PluginLog.h"

namespace vexa
{
TabbedLayout::TabbedLayout (PluginUi* editor)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), Layoutable (editor, *this, LayoutGeometry {})
{
    setIndent (0);
    // No outline either, so the shown page gets the whole area.
    setOutline (0);
    resized();
    repaint();
}

TabbedLayout::~TabbedLayout()
{
    unlink_all();
    // clearTabs deletes the pages added by add_tab, since those were registered with
    // delete_with_tab set.
    clearTabs();
}

void TabbedLayout::_add_page (juce::Component* component, const juce::String& name, bool delete_with_tab)
{
    // A page must be a Layoutable so tab_owner can be set; any other component is logged, and no
    // tab is added for it.
    auto* page = dynamic_cast<Layoutable*> (component);
    jassert (page != nullptr);
    if (page == nullptr)
    {
        log_static_error (concat ("TabbedLayout ", id, ": page ", name, " has no layout keys"));
        return;
    }
    Layoutable::add_child (component, false);
    // Added as a hidden child, so the tabbed component decides which page shows.
    addChildComponent (component);
    addTab (name, juce::Colours::transparentBlack, component, delete_with_tab);
    page->tab_owner = this;
}

void TabbedLayout::add_child (juce::Component* component, bool)
{
    if (component != nullptr)
        _add_page (component, component->getName(), false);
}

void TabbedLayout::add_tab (juce::Component* component, const juce::String& name)
{
    if (component == nullptr)
        return;
    // Set first, because every lookup by name reads the component's name.
    component->setName (name);
    _add_page (component, name, true);
    _on_tab_added.emit();
}

void TabbedLayout::remove_tab (const juce::String& name)
{
    const int index = get_tab_index (name);
    if (index >= 0)
        removeTab (index);
    _on_tab_removed.emit();
}

int TabbedLayout::get_tab_index (const juce::String& name) const
{
    // When two pages share a name the first one wins; -1 means none has it.
    for (int i = 0; i < getNumTabs(); ++i)
        if (auto* content = getTabContentComponent (i); content != nullptr && content->getName() == name)
            return i;
    return -1;
}

void TabbedLayout::select_tab (const juce::String& name)
{
    const int index = get_tab_index (name);
    if (index < 0 || getTabContentComponent (index) == nullptr || index == getCurrentTabIndex())
        return;
    setCurrentTabIndex (index);
    // Announced once more, so listeners that missed the tabbed component's own call still hear it.
    currentTabChanged (index, getTabNames()[index]);
}

juce::String TabbedLayout::get_current_tab_name() const
{
    auto* content = getCurrentContentComponent();
    return content != nullptr ? content->getName() : juce::String();
}

juce::StringArray TabbedLayout::get_tab_names() const
{
    juce::StringArray names;
    for (int i = 0; i < getNumTabs(); ++i)
        if (auto* content = getTabContentComponent (i))
            names.add (content->getName());
    return names;
}

void TabbedLayout::currentTabChanged (int index, const juce::String& name)
{
    // If a listener bails out, _tab_name keeps its old value.
    if (_on_tab_change.emit (index, name) == BailoutState::bailed_out)
        return;
    _tab_name->set (name);
}

juce::TabBarButton* TabbedLayout::createTabButton (const juce::String& name, int)
{
    return new InvisibleTabBarButton (name, getTabbedButtonBar());
}

void TabbedLayout::resized()
{
    auto& bar = getTabbedButtonBar();
    // Any tab colour that differs is forced back to transparent, and the bar is repainted only
    // then; the current page is repainted on each layout pass.
    for (int i = 0; i < getNumTabs(); ++i)
    {
        if (bar.getTabBackgroundColour (i) != juce::Colours::transparentBlack)
        {
            bar.setTabBackgroundColour (i, juce::Colours::transparentBlack);
            bar.repaint();
        }
        if (i == getCurrentTabIndex())
            repaint();
    }
    // Depth 0 is set before the base resized runs, so the page bounds it computes cover the whole
    // area.
    if (getTabBarDepth() != 0)
        setTabBarDepth (0);
    juce::TabbedComponent::resized();
}
}
