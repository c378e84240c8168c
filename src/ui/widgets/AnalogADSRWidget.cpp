/*
 * Builds the envelope editor from six registry parameters found by name prefix, redraws it when
 * any of them changes, and turns presses and drags into parameter changes. A press picks a drag
 * mode from where it lands relative to the handle hit boxes. _begin opens an undo transaction and
 * the gestures, mouseDrag writes normalised values measured from the press, and mouseUp ends the
 * same gestures and the transaction. The base renders an AnalogADSRShape and places its handles at
 * sample indices of that run. AnalogADSRWidget2 renders nothing: it places its handles and a
 * curved path straight from the normalised values.
 */
#include "ui/widgets/AnalogADSRWidget.h"

#include "core/VexaUndoManager.h"
#include "dsp/AnalogADSR.h"
#include "params/FloatValue.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "ui/framework/PluginUi.h"

#include <cmath>

namespace vexa
{
namespace
{
// A missing parameter reads as 0, so the drawing code needs no null checks of its own.
float value01 (const std::shared_ptr<PluginParam>& p)
{
    return p != nullptr ? p->get_value01() : 0.0f;
}

float real_value (const std::shared_ptr<PluginParam>& p)
{
    return p != nullptr ? p->get_value() : 0.0f;
}

// Clamps to 0..1 before writing. A null parameter is skipped, so a drag aimed at a missing
// parameter changes nothing.
void set01 (const std::shared_ptr<PluginParam>& p, float v)
{
    if (p != nullptr)
        p->float_value->set_value01 (juce::jlimit (0.0f, 1.0f, v));
}
}

AnalogADSRWidget::AnalogADSRWidget (PluginUi* editor_ui, std::shared_ptr<ParamRegistry> registry, const juce::String& prefix)
    : Layoutable (editor_ui, *this, LayoutGeometry {}), editor (editor_ui)
{
    // With no registry all six pointers stay null and connect_params connects nothing.
    if (registry != nullptr)
    {
        attack = registry->get_param (prefix + "_A");
        decay = registry->get_param (prefix + "_D");
        sustain = registry->get_param (prefix + "_S");
        release = registry->get_param (prefix + "_R");
        ratio_a = registry->get_param (prefix + "_ratio_a");
        ratio_dr = registry->get_param (prefix + "_ratio_dr");
    }
    add_string_param ("line_clr", &line_clr.name);
    add_string_param ("dot_clr", &dot_clr.name);
    add_float_param ("thick", &thick);
    add_float_param ("dot_size", &dot_size);
    add_float_param ("skew", &skew);
    add_float_param ("skew_off", &skew_off);
    add_float_param ("gap_fact", &gap_fact);
    // No shape is built here. The base's curve stays null, and its paint draws nothing, until one
    // of the parameters first changes.
    connect_params();
}

AnalogADSRWidget::~AnalogADSRWidget()
{
    unlink_all();
}

void AnalogADSRWidget::connect_params()
{
    // Any of the six changing rebuilds the whole shape. The connection calls the virtual
    // update_shape, so a subclass's override is the one that runs.
    for (const auto& p : { attack, decay, sustain, release, ratio_a, ratio_dr })
        if (p != nullptr)
            p->float_value->_on_value01_changed.connect_async (this, [this] (float) { update_shape(); });
}

// The margin is height * (thick + dot_size), taken off every side, with width and height clamped
// at 0 after each subtraction. Example: a 200x100 widget with the defaults gives margin 4 and
// inner {4, 4, 192, 92}.
juce::Rectangle<float> AnalogADSRWidget::get_inner() const
{
    const float m = get_margin();
    const float w = juce::jmax (juce::jmax ((float) getWidth() - m, 0.0f) - m, 0.0f);
    const float h = juce::jmax (juce::jmax ((float) getHeight() - m, 0.0f) - m, 0.0f);
    return { m, m, w, h };
}

// The side is three handle diameters. At height 100 and dot_size 0.03 that is a 9 px square
// centred on the handle.
juce::Rectangle<float> AnalogADSRWidget::get_hit_box (int handle_id) const
{
    const float side = 3.0f * (float) getHeight() * dot_size;
    return juce::Rectangle<float> (side, side).withCentre (get_handle_bounds (get_inner(), handle_id).getCentre());
}

// Normalised so that 0 maps to 0 and 1 maps to 1, with f(v) = (v + skew_off)^skew and the input
// clamped first. With the defaults (skew 0.001, skew_off 0.01) this is close to a logarithm: t =
// 0.5 lands near ln(51)/ln(101) ≈ 0.85.
float AnalogADSRWidget::warp (float t) const
{
    const auto f = [this] (float v) { return std::pow (v + skew_off, skew); };
    return (f (juce::jlimit (0.0f, 1.0f, t)) - f (0.0f)) / (f (1.0f) - f (0.0f));
}

// The run's rate is chosen so that it lasts about 2500 samples and the sustain part 0.2 * total *
// rate, about 500 samples. Example: a=1, d=0.5, r=1 gives total 3.0, raised to 3.1, so rate ≈
// 806.5 and 500 sustain samples. The handle ids are then the run's indices where decay, sustain
// and release start.
void AnalogADSRWidget::update_shape()
{
    const float a = real_value (attack), d = real_value (decay), r = real_value (release);
    float total = a + d + r + 0.5f;
    total = total < 1.0f ? 1.0f : total + 0.1f;
    const double rate = 2500.0 / total;
    curve = std::make_shared<AnalogADSRShape> (rate, a, d, real_value (sustain), (int) (0.2 * total * rate), r,
                                               real_value (ratio_a), real_value (ratio_dr));
    attack_id = curve->decay_start;
    decay_id = curve->sustain_start;
    release_id = curve->release_start;
    end_id = curve->end;
    _on_shape_changed.emit();
    repaint();
}

// An id outside the levels, including -1 before the first shape, puts the dot at the area's
// top-left corner. Otherwise x comes from warp(i / n), and y from (1 - v)^2 of the height plus 1
// px, with the rectangle's top-left at that point.
juce::Rectangle<float> AnalogADSRWidget::get_handle_bounds (juce::Rectangle<float> area, int i) const
{
    const float size = area.getHeight() * dot_size;
    if (curve == nullptr || ! juce::isPositiveAndBelow (i, curve->levels.size()))
        return { area.getX(), area.getY(), size, size };
    const float n = (float) curve->levels.size();
    const float v = curve->levels[i];
    return { area.getX() + warp ((float) i / n) * area.getWidth(), area.getY() + (1.0f - v) * (1.0f - v) * area.getHeight() + 1.0f,
             size, size };
}

// With fewer than two levels there is no line to draw.
void AnalogADSRWidget::paint (juce::Graphics& g)
{
    if (curve == nullptr || curve->levels.size() < 2)
        return;
    const auto inner = get_inner();
    // The line is offset from the inner corner by half a dot diameter of the widget's height.
    const float h = (float) getHeight(), off = inner.getX() + h * dot_size / 2.0f;
    const int n = curve->levels.size();
    auto at = [&] (int j) {
        const float v = curve->levels[j];
        // A level of v sits (1 - v)^2 of the height down. For example, 0.5 is a quarter of the way
        // down from the top.
        return juce::Point<float> (off + warp ((float) j / (float) (n - 1)) * inner.getWidth(), off + (1.0f - v) * (1.0f - v) * inner.getHeight());
    };
    g.setColour (line_clr.get());
    for (int j = 0; j + 1 < n; ++j)
        g.drawLine ({ at (j), at (j + 1) }, h * thick);
    // The handles are drawn after the line so they cover it.
    draw_handle (g, inner, decay_id);
    draw_handle (g, inner, attack_id);
    draw_handle (g, inner, release_id);
}

void AnalogADSRWidget::draw_handle (juce::Graphics& g, juce::Rectangle<float> inner, int handle_id)
{
    const auto b = get_handle_bounds (inner, handle_id);
    g.setColour (gap_clr.get());
    // A disc in the panel colour, gap_fact times the handle's size, hides the line inside the
    // ring. The ring outline is then stroked over it.
    g.fillEllipse (juce::Rectangle<float> (b.getWidth() * gap_fact, b.getHeight() * gap_fact).withCentre (b.getCentre()));
    g.setColour (dot_clr.get());
    g.drawEllipse (b, (float) getHeight() * thick);
}

// drag_start keeps the dragged parameter's normalised value at the press, and mouseDrag adds
// offsets to it. A sustain-only drag passes null and leaves drag_start unchanged. mouseUp must end
// the gestures begun here for the same mode.
void AnalogADSRWidget::_begin (int mode, const juce::String& name, const std::shared_ptr<PluginParam>& dragged,
                               std::initializer_list<std::shared_ptr<PluginParam>> gestures)
{
    drag_mode = mode;
    if (dragged != nullptr)
        drag_start = dragged->get_value01();
    if (editor != nullptr && editor->undo_manager != nullptr)
        editor->undo_manager->begin_transaction (name);
    for (const auto& p : gestures)
        if (p != nullptr)
            p->float_value->begin_gesture();
}

void AnalogADSRWidget::mouseDown (const juce::MouseEvent& e)
{
    // The drag goes on past the screen's edges with the cursor hidden.
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (true);
    const auto at = e.getPosition().toFloat();
    // The order settles overlapping hit boxes: decay wins over release, and release over attack.
    if (get_hit_box (decay_id).contains (at))
        _begin (2, "Change ADSR decay and sustain level", decay, { decay, sustain });
    else if (get_hit_box (release_id).contains (at))
        _begin (3, "Change ADSR release and sustain level", release, { release, sustain });
    else if (get_hit_box (attack_id).contains (at))
        _begin (1, "Change ADSR attack", attack, { attack });
    else if (at.x < get_hit_box (attack_id).getX())
        _begin (4, "Change ADSR slew of attack", ratio_a, { ratio_a });
    else if (at.x < get_hit_box (decay_id).getX() || at.x >= get_hit_box (release_id).getRight())
        _begin (5, "Change ADSR slew of decay and release", ratio_dr, { ratio_dr });
    else
        _begin (6, "Change ADSR sustain level", nullptr, { sustain });
}

void AnalogADSRWidget::mouseDrag (const juce::MouseEvent& e)
{
    const auto inner = get_inner();
    // Offsets are measured from the press, not step by step: value = drag_start + offset / (0.8 *
    // width). Example: an inner width of 200 gives w = 160, so a 40 px drag to the right adds
    // 0.25.
    const float dx = (float) e.getDistanceFromDragStartX(), dy = (float) e.getDistanceFromDragStartY();
    const float w = 0.8f * inner.getWidth(), h = 0.8f * inner.getHeight();
    // Sustain follows the cursor's absolute height, not the press offset: the inner top gives 1
    // and the bottom 0, clamped by set01.
    if (drag_mode == 2 || drag_mode == 3 || drag_mode == 6)
        set01 (sustain, inner.getHeight() > 0.0f ? 1.0f - ((float) e.y - inner.getY()) / inner.getHeight() : 0.0f);
    // This check comes before the divisions below, so a zero-size area divides by nothing.
    if (w <= 0.0f || h <= 0.0f)
        return;
    switch (drag_mode)
    {
        case 1: set01 (attack, drag_start + dx / w); break;
        case 2: set01 (decay, drag_start + dx / w); break;
        // Dragging the release handle left lengthens the release, hence the minus. Dragging down
        // raises the attack slew, and dragging up raises the decay and release slew.
        case 3: set01 (release, drag_start - dx / w); break;
        case 4: set01 (ratio_a, drag_start + dy / h); break;
        case 5: set01 (ratio_dr, drag_start - dy / h); break;
        default: break;
    }
}

void AnalogADSRWidget::mouseUp (const juce::MouseEvent&)
{
    // Unbounded movement is turned off even when no drag mode was set.
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (false);
    if (drag_mode == 0)
        return;
    auto end = [] (const std::shared_ptr<PluginParam>& p) {
        if (p != nullptr)
            p->float_value->end_gesture();
    };
    // Ends exactly the gestures that _begin started for each mode.
    if (drag_mode == 2 || drag_mode == 3 || drag_mode == 6)
        end (sustain);
    if (drag_mode == 1)
        end (attack);
    if (drag_mode == 2)
        end (decay);
    if (drag_mode == 3)
        end (release);
    if (drag_mode == 4)
        end (ratio_a);
    if (drag_mode == 5)
        end (ratio_dr);
    if (editor != nullptr && editor->undo_manager != nullptr)
        editor->undo_manager->end_transaction();
    // After the reset, a stray mouseUp only restores the cursor.
    drag_mode = 0;
}

// The fixed ids 1..3 are the handle numbers that AnalogADSRWidget2's get_handle_bounds
// understands.
AnalogADSRWidget2::AnalogADSRWidget2 (PluginUi* editor_ui, std::shared_ptr<ParamRegistry> registry, const juce::String& prefix)
    : AnalogADSRWidget (editor_ui, std::move (registry), prefix)
{
    attack_id = 1;
    decay_id = 2;
    release_id = 3;
    end_id = 4;
    _on_shape_changed.emit();
    repaint();
}

// Only signals and repaints, because the geometry is read from the parameters each time it is
// painted.
void AnalogADSRWidget2::update_shape()
{
    attack_id = 1;
    decay_id = 2;
    release_id = 3;
    end_id = 4;
    _on_shape_changed.emit();
    repaint();
}

// Each segment is 0.3 * width * value * k. When attack, decay and release are equal, k ≈ 1 /
// value, so each takes about 0.3 of the width and sustain the remaining 0.1. A larger skew raises
// k's numerator and leaves sustain a bigger share. Ids other than 1..3 sit at the area's corner.
// The box is centred on the point.
juce::Rectangle<float> AnalogADSRWidget2::get_handle_bounds (juce::Rectangle<float> area, int id) const
{
    const float a = value01 (attack), d = value01 (decay), r = value01 (release), s = value01 (sustain);
    const float k = (skew + 3.0f + 0.01f) / (a + d + r + skew + 0.01f);
    const float x = area.getX(), y = area.getY(), rw = area.getWidth(), rh = area.getHeight();
    juce::Point<float> c (x, y);
    if (id == 1)
        c = { x + 0.3f * rw * a * k, y };
    else if (id == 2)
        c = { x + 0.3f * rw * a * k + 0.3f * rw * d * k, y + (1.0f - s) * rh };
    else if (id == 3)
        c = { x + (1.0f - 0.3f * r * k) * rw, y + (1.0f - s) * rh };
    const float size = rh * dot_size;
    return { c.x - size / 2.0f, c.y - size / 2.0f, size, size };
}

// The path runs bottom-left, to the attack peak at the top, to the decay end at the sustain level,
// flat to the release start, then down to bottom-right. At a slew of 1 each control point is the
// segment's midpoint, giving a straight segment; lower slews pull it toward a corner. jmax keeps
// each control point from falling left of its segment's start.
juce::Path AnalogADSRWidget2::make_path() const
{
    const auto inner = get_inner();
    const float left = inner.getX(), top = inner.getY(), bottom = inner.getBottom(), right = inner.getRight();
    const float ax = get_handle_bounds (inner, 1).getCentreX();
    const auto dc = get_handle_bounds (inner, 2).getCentre();
    const float rx = get_handle_bounds (inner, 3).getCentreX();
    const float ra = value01 (ratio_a), rdr = value01 (ratio_dr);
    const float dx = dc.x, sy = dc.y;

    juce::Path p;
    p.startNewSubPath (left, bottom);
    p.quadraticTo (juce::jmax (ra * (left + ax) / 2.0f, left), ra * (top + bottom) / 2.0f, ax, top);
    p.quadraticTo (juce::jmax (rdr * (ax + dx) / 2.0f, ax), rdr * top / 2.0f + (2.0f - rdr) * sy / 2.0f, dx, sy);
    p.lineTo (rx, sy);
    p.quadraticTo (juce::jmax (rdr * (right + rx) / 2.0f, rx), (2.0f - rdr) * bottom / 2.0f + rdr * sy / 2.0f, right, bottom);
    return p;
}

void AnalogADSRWidget2::paint (juce::Graphics& g)
{
    g.setColour (line_clr.get());
    // The stroke width is a share of the widget's height, as in the base.
    g.strokePath (make_path(), juce::PathStrokeType ((float) getHeight() * thick));
    const auto inner = get_inner();
    for (int id = 1; id <= 3; ++id)
        draw_handle (g, inner, id);
}

void AnalogADSRWidget2::draw_handle (juce::Graphics& g, juce::Rectangle<float> inner, int handle_id)
{
    // The base draw_handle calls the virtual get_handle_bounds, so the handles land on this
    // class's centred boxes.
    AnalogADSRWidget::draw_handle (g, inner, handle_id);
}
}
