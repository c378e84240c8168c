#pragma once

#include "ui/framework/layouts/BoxLayouts.h"

// A dialog laid over the editor's main area as a panel, not a modal window: shown by becoming a
// child of the area, closed by leaving it. Message thread only.
namespace vexa
{
class OverlayPanel : public V_Layout
{
public:
    explicit OverlayPanel (PluginUi* editor);

    bool is_shown() const;
    void close();

protected:
    // Covers the main area and comes to the front; false (nothing shown) without the area.
    bool show_over_main_area();
    juce::Component* main_area() const;
};
}
