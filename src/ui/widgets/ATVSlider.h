#pragma once

#include "core/Property.h"
#include "ui/widgets/SliderWidget.h"

// The small knob for the depth of one modulation, -1 to 1: a dot, a ring and a pie whose angle
// shows the depth. It writes no modulation itself: the modulation editors follow its value,
// drags and double-click. Message thread only.
namespace vexa
{
class ATVSlider : public SliderWidget
{
public:
    explicit ATVSlider (PluginUi* root);
    ~ATVSlider() override;

    void paint (juce::Graphics& g) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

    // The drawing area: the centred square shrunk about its centre to size.
    juce::Rectangle<float> get_area() const;

    SharedProperty<bool> _is_enabled { "ATVSlider::_is_enabled", isEnabled() };
    Signal<> on_double_click { "atv_slider::on_double_click" };
    Signal<> on_drag_start { "atv_slider::on_drag_start" };
    Signal<> on_drag_stop { "atv_slider::on_drag_stop" };
    SharedProperty<float> _value { "atv_slider::_value", 0.0f };
    NamedColour pie_clr { "atv_pie_clr" };
    NamedColour zero_clr { "atv_zero_clr" };
    NamedColour symb_clr { "atv_disabled_clr" };
    float dot = 0.1f;
    float ring = 0.05f;
    float size = 1.0f;
    bool linked = false;
    juce::String linked_param;

private:
    void _on_enabled (bool b) { setEnabled (b); }
    void _on_value (float x);
};
}
