/*
 * Shows the panel by making it a child of the root's "ogl_master" component and sizing it to fill
 * that component. Closing only detaches the panel from whatever parent holds it.
 */
#include "ui/pages/OverlayPanel.h"

#include "ui/framework/PluginUi.h"

namespace vexa
{
OverlayPanel::OverlayPanel (PluginUi* editor) : V_Layout (editor, LayoutGeometry {}) {}

juce::Component* OverlayPanel::main_area() const
{
    return root != nullptr ? root->kit.get_checked ("ogl_master") : nullptr;
}

bool OverlayPanel::is_shown() const
{
    auto* area = main_area();
    return area != nullptr && getParentComponent() == area;
}

void OverlayPanel::close()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

bool OverlayPanel::show_over_main_area()
{
    auto* area = main_area();
    if (area == nullptr)
        return false;
    setVisible (true);
    area->addAndMakeVisible (this);
    setBounds (area->getLocalBounds());
    // The bounds are set first, so the layout works on the area's full size.
    layout_tree();
    toFront (false);
    return true;
}
}
