/*
 * Draws a bipolar rotary knob whose range is -1 to 1. Its value is mirrored both ways with the
 * _value property: valueChanged writes the property, and a property change calls setValue. paint
 * draws a dot, a ring, and a wedge whose size follows the value.
 */
#include "ui/widgets/ATVSlider.h"

#include "ui/framework/PluginUi.h"

namespace vexa
{
ATVSlider::ATVSlider (PluginUi* root_ui) : SliderWidget (root_ui, nullptr)
{
    // Both properties notify through handlers owned by this widget; the destructor unlinks them.
    _is_enabled._on_change.connect (this, &ATVSlider::_on_enabled);
    _value._on_change.connect (this, &ATVSlider::_on_value);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // An interval of 0 makes the value continuous.
    setRange (-1.0, 1.0, 0.0);
    // dot and ring are settable by name and act as fractions of the drawn area's width.
    add_float_param ("dot", &dot);
    add_float_param ("ring", &ring);
    add_string_param ("symb_clr", &symb_clr.name);
}

ATVSlider::~ATVSlider()
{
    unlink_all();
}

void ATVSlider::_on_value (float x)
{
    // Breaks the loop setValue → valueChanged → _value → _on_value: once the two values are equal,
    // nothing more is set.
    if ((float) getValue() != x)
        setValue (x, juce::sendNotificationAsync);
}

juce::Rectangle<float> ATVSlider::get_area() const
{
    // The drawn side is size times the square's side, centred. For example, a 40 px square with
    // size 0.8 gives 32 px.
    const auto square = justified_square (getLocalBounds(), 0.0f, 0.0f).toFloat();
    const float side = square.getWidth() * size;
    return juce::Rectangle<float> (side, side).withCentre (square.getCentre());
}

void ATVSlider::paint (juce::Graphics& g)
{
    const auto area = get_area();
    const float a = area.getWidth();
    const bool enabled = _is_enabled->value;
    auto first = enabled ? zero_clr.get() : symb_clr.get();
    auto pie = pie_clr.get();
    // A linked knob whose parameter has no widget in the UI draws its dot, ring and wedge in the
    // symbol colour.
    if (linked && (root == nullptr || root->find_widget_for_param (linked_param) == nullptr))
    {
        first = symb_clr.get();
        pie = symb_clr.get();
    }
    else if (enabled && observer.hovered->value)
        first = NamedColour ("atv_hoovered").get();

    g.setColour (first);
    const float d = dot * a;
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (area.getCentre()));
    // A diameter of (1 - ring) * a with a stroke of ring * a. For example, a = 32 and ring = 0.1
    // give a 28.8 px circle with a 3.2 px stroke.
    const float r = (1.0f - ring) * a;
    g.drawEllipse (juce::Rectangle<float> (r, r).withCentre (area.getCentre()), ring * a);

    const float v = (float) getValue();
    if (enabled && v != 0.0f)
    {
        constexpr float pi = 3.1415927f;
        juce::Path path;
        // The angles are ordered so start ≤ end; v = 0.5 spans 0 to π/2 and v = -1 spans -π to 0.
        // An inner radius of 0 fills the whole wedge.
        path.addPieSegment (area, juce::jmin (0.0f, v * pi), juce::jmax (0.0f, v * pi), 0.0f);
        g.setColour (pie);
        g.fillPath (path);
    }
}

void ATVSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Resets through the property, so _on_value moves the slider itself.
    _value->set (0.0f);
    on_double_click.emit();
}

void ATVSlider::startedDragging()
{
    on_drag_start.emit();
}

void ATVSlider::stoppedDragging()
{
    on_drag_stop.emit();
}

void ATVSlider::valueChanged()
{
    _value->set ((float) getValue());
}
}
