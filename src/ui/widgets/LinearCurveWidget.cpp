/*
 * Edits a curve kept as a var in one ValueTree property, through LinearCurveData. Each gesture
 * reads the curve from the property, builds an edited copy with one of its with_point methods, and
 * writes the copy back through the undo manager. A listener on the tree repaints whenever that
 * property of that node changes, whoever wrote it. mouseDown opens a transaction that mouseUp
 * closes, so all the writes of one press-drag-release undo as one step; a double-click opens and
 * closes its own transaction.
 */
#include "ui/widgets/LinearCurveWidget.h"

#include "core/LinearCurve.h"
#include "core/VexaUndoManager.h"

namespace vexa
{
LinearCurveWidget::LinearCurveWidget (PluginUi* editor, juce::ValueTree curve_tree, juce::Identifier curve_property,
                                      VexaUndoManager* undo)
    : Layoutable (editor, *this, LayoutGeometry {}),
      tree (curve_tree),
      property (curve_property),
      tree_signals (curve_tree),
      undo_manager (undo)
{
    add_string_param ("line_clr", &line_clr.name);
    add_string_param ("dot_clr", &dot_clr.name);
    add_float_param ("thick", &thick);
    add_float_param ("dot_size", &dot_size);
    // Only this node and this property trigger a repaint; other properties and children are
    // ignored.
    tree_signals._on_property_changed.add_connection (this, [this] (juce::ValueTree& node, const juce::Identifier& changed) {
        if (node == tree && changed == property)
            repaint();
    });
}

LinearCurveWidget::~LinearCurveWidget()
{
    unlink_all();
}

juce::Point<float> LinearCurveWidget::to_normalised (juce::Point<float> pixel) const
{
    const float w = span_w(), h = span_h();
    // Inverts to_pixels, with y flipped so 0 is at the bottom. With a span of 100, pixel y 25
    // gives 0.75. Positions outside the span clamp to 0..1, and a zero span maps to 0.
    return { w > 0.0f ? juce::jlimit (0.0f, 1.0f, pixel.x / w) : 0.0f, h > 0.0f ? juce::jlimit (0.0f, 1.0f, 1.0f - pixel.y / h) : 0.0f };
}

int LinearCurveWidget::_point_under (juce::Point<float> pixel) const
{
    const auto curve = LinearCurveData::from_value_tree (tree[property]);
    const auto p = to_normalised (pixel);
    const int i = curve.find_nearest_point (p.x, p.y);
    if (i < 0)
        return -1;
    const auto dot = to_pixels (curve.x[i], curve.y[i]);
    // The distance is Manhattan and measured to the dot's top-left corner, not its centre.
    return std::abs (dot.y - pixel.y) + std::abs (dot.x - pixel.x) < grab_distance ? i : -1;
}

void LinearCurveWidget::_write (const juce::var& value)
{
    tree.setProperty (property, value, undo_manager);
}

void LinearCurveWidget::mouseDown (const juce::MouseEvent& e)
{
    if (undo_manager == nullptr)
        return;
    drag_index = _point_under (e.position);
    if (drag_index >= 0)
    {
        // Grabbing an existing point writes nothing until the first drag step.
        undo_manager->begin_transaction ("Drag map-point");
        return;
    }
    const auto p = to_normalised (e.position);
    const auto edit = LinearCurveData::from_value_tree (tree[property]).with_point_inserted (p.x, p.y);
    // An index of -1 means the insert was refused. drag_index is then already -1 from
    // _point_under, so drags are ignored.
    if (edit.index == -1)
        return;
    // Left open until mouseUp: the new point and its drag are one undo step.
    undo_manager->begin_transaction ("Add map-point");
    _write (edit.curve.to_value_tree());
    drag_index = edit.index;
}

void LinearCurveWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (undo_manager == nullptr || drag_index < 0)
        return;
    const auto p = to_normalised (e.position);
    const auto edit = LinearCurveData::from_value_tree (tree[property]).with_point_dragged (drag_index, p.x, p.y);
    if (edit.index < 0)
        return;
    _write (edit.curve.to_value_tree());
    // The edit can return a different index for the dragged point, and later drag steps follow
    // that index.
    drag_index = edit.index;
}

void LinearCurveWidget::mouseUp (const juce::MouseEvent&)
{
    if (undo_manager == nullptr)
        return;
    drag_index = -1;
    undo_manager->end_transaction();
}

void LinearCurveWidget::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (undo_manager == nullptr)
        return;
    // Clearing the drag stops moves from the double-click's press from acting on a point that may
    // be removed.
    drag_index = -1;
    const int i = _point_under (e.position);
    if (i < 0)
        return;
    const auto curve = LinearCurveData::from_value_tree (tree[property]);
    undo_manager->begin_transaction ("Remove map-point");
    _write (curve.with_point_removed (i).to_value_tree());
    undo_manager->end_transaction();
}

void LinearCurveWidget::paint (juce::Graphics& g)
{
    const auto curve = LinearCurveData::from_value_tree (tree[property]);
    const float d = dot_diameter();
    // Lines join dot centres: each top-left corner plus half the diameter.
    const juce::Point<float> centre (d / 2.0f, d / 2.0f);
    for (int i = 0; i < curve.x.size(); ++i)
    {
        const auto dot = to_pixels (curve.x[i], curve.y[i]);
        g.setColour (dot_clr.get());
        g.fillEllipse (dot.x, dot.y, d, d);
        if (i > 0)
        {
            g.setColour (line_clr.get());
            // Line width scales with height: 200 px x 0.01 gives 2 px.
            g.drawLine ({ to_pixels (curve.x[i - 1], curve.y[i - 1]) + centre, dot + centre }, (float) getHeight() * thick);
        }
    }
}
}
