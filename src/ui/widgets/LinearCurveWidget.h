#pragma once

#include "core/Signal.h"
#include "core/ValueTreeSignals.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor of a response curve stored in one property of a state tree: drag points, click away
// from them to add one, double-click to remove one. The curve is read from the property at every
// gesture and paint, never cached, so undo and other writers show at once. Message thread only.
namespace vexa
{
class VexaUndoManager;

class LinearCurveWidget : public juce::Component, public Layoutable
{
public:
    // Without an undo manager the widget only displays.
    LinearCurveWidget (PluginUi* editor, juce::ValueTree tree, juce::Identifier property, VexaUndoManager* undo_manager);
    ~LinearCurveWidget() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // Dot diameter and the span the dots' top-left corners cover, in pixels.
    float dot_diameter() const { return (float) getHeight() * dot_size; }
    float span_w() const { return juce::jmax ((float) getWidth() - dot_diameter(), 0.0f); }
    float span_h() const { return juce::jmax ((float) getHeight() - dot_diameter(), 0.0f); }
    // The dot of the normalised point (x, y): its top-left corner.
    juce::Point<float> to_pixels (float x, float y) const { return { x * span_w(), (1.0f - y) * span_h() }; }
    juce::Point<float> to_normalised (juce::Point<float> pixel) const;

    NamedColour line_clr { "shade6" };
    NamedColour dot_clr { "shade6" };
    float dot_size = 0.05f;
    float thick = 0.01f;
    juce::ValueTree tree;
    juce::Identifier property;
    ValueTreeSignals tree_signals;
    VexaUndoManager* undo_manager;
    int drag_index = -1;

    // A press this close (|dx| + |dy| to a dot's top-left corner, pixels) grabs the point.
    static constexpr float grab_distance = 20.0f;

private:
    // The nearest point when the pointer is within grab_distance of it, else -1.
    int _point_under (juce::Point<float> pixel) const;
    void _write (const juce::var& value);
};
}
