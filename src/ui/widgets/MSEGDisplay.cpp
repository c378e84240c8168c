/*
 * Edits and draws an MSEG shape stored as the MSEG property of a value tree. A gesture opens an
 * undo transaction in mouseDown, writes whole new shapes through _write while dragging, and closes
 * the transaction in mouseUp. The property-change connection made in the constructor then calls
 * reload_points, so the drawn shape is always re-read from the tree and never edited in place.
 * Paths are rebuilt only on shape, size, snap or polarity changes; paint just fills and strokes
 * them. A 50 ms timer keeps one position dot per running state of the modulation source and moves
 * each dot by phase and value.
 */
#include "ui/widgets/MSEGDisplay.h"

#include "core/VexaUndoManager.h"
#include "ids/StateIds.h"
#include "model/TheModel.h"
#include "modulation/ModSrcCFO.h"
#include "modulation/ModSrcProvider.h"
#include "ui/framework/PluginUi.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
// Gives the step sizes of nested groups of grid lines, smallest first, for snap counts that divide
// evenly; for example, 16 gives 2, 4 and 8. Any count not listed gives no groups, so all of its
// lines weigh the same.
std::vector<int> group_sizes (int count)
{
    switch (count)
    {
        case 4: case 6: case 10: case 14: return { 2 };
        case 8: case 12: return { 2, 4 };
        case 9: return { 3 };
        case 15: return { 3, 5 };
        case 16: return { 2, 4, 8 };
        case 18: return { 2, 6 };
        case 20: return { 2, 5, 10 };
        case 22: return { 2, 11 };
        case 24: return { 2, 4, 12 };
        case 25: return { 2, 5 };
        case 27: return { 3, 9 };
        case 28: case 30: return { 2, 7, 14 };
        case 32: return { 2, 4, 8, 16 };
        default: return {};
    }
}

// The state index of the global LFO; the timer checks states 0 up to and including this index.
constexpr int global_index = 24;
}

MSEGDisplay::DotComponent::DotComponent (int state_index, juce::Colour dot_colour) : index (state_index), colour (dot_colour)
{
    // Clicks pass through the dot, so gestures over a playing position still reach the display.
    setInterceptsMouseClicks (false, false);
}

void MSEGDisplay::DotComponent::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillEllipse (getLocalBounds().toFloat());
}

// Both shapes start as the ramp until reload_points reads the tree at the end. The source stays
// null when there is no editor, processor, model or provider, or when the provider's source is not
// a ModSrcCFO; the timer then does nothing.
MSEGDisplay::MSEGDisplay (PluginUi* editor, juce::ValueTree tree, VexaUndoManager* undo)
    : Layoutable (editor, *this, LayoutGeometry {}),
      source_tree (tree),
      property (StateIds::MSEG),
      tree_signals (tree),
      undo_manager (undo),
      points (MSEGData::create_ramp_shape()),
      drag_start_points (MSEGData::create_ramp_shape())
{
    add_string_param ("line_clr", &line_clr.name);
    add_string_param ("dot_clr", &dot_clr.name);
    add_string_param ("crv_dot_clr", &crv_dot_clr.name);
    add_string_param ("snap_clr", &snap_clr.name);
    add_string_param ("zero_clr", &zero_clr.name);
    add_string_param ("pos_dot_clr", &pos_dot_clr.name);
    add_float_param ("dot_size", &dot_size);
    add_float_param ("thick", &thick);
    add_float_param ("grab_rad", &grab_rad);
    add_float_param ("snap_thick", &snap_thick);
    add_float_param ("zero_thick", &zero_thick);
    add_float_param ("pos_dot_size", &pos_dot_size);

    if (editor != nullptr && editor->processor != nullptr)
        if (auto model = editor->get_the_model(); model != nullptr && model->mod_src_provider != nullptr)
            source = std::dynamic_pointer_cast<ModSrcCFO> (model->mod_src_provider->get_mod_src (source_tree));

    tree_signals._on_property_changed.add_connection (this, [this] (juce::ValueTree& node, const juce::Identifier& changed) {
        // Other properties and other trees are ignored, so only a change of this shape triggers a
        // reload.
        if (node == source_tree && changed == property)
            reload_points();
    });
    _rebuild_hsnap_lines();
    _rebuild_vsnap_lines();
    reload_points();
    // The timer drives only the position dots; the shape itself is redrawn through the tree
    // connection.
    startTimer (50);
}

MSEGDisplay::~MSEGDisplay()
{
    // The timer stops first, so no callback touches the dots or the source while they are
    // released.
    stopTimer();
    position_dots.clear();
    unlink_all();
    source.reset();
}

juce::Point<float> MSEGDisplay::to_pixels (float x, float y) const
{
    // Normalised y grows upwards from the bottom margin. With a 200 by 100 component and dot_size
    // 0.02, the margin is 1 and the spans are 198 and 98, so (0.5, 0.5) maps to (100, 50).
    return { margin() + x * span_w(), (float) getHeight() - margin() - y * span_h() };
}

float MSEGDisplay::apply_vertical_magnet (float y) const
{
    // With no inner levels there is nothing to snap to.
    if (vsnap <= 1)
        return y;
    // For any vsnap of 2 or more, the reach is below half the spacing between levels, so at most
    // one level can match. With vsnap 12 the reach is about 0.0167, so 0.51 snaps to 0.5 while
    // 0.53 stays.
    const float reach = juce::jmin (0.05f, 0.2f / (float) vsnap);
    for (int k = 0; k <= vsnap; ++k)
    {
        const float level = (float) k / (float) vsnap;
        if (std::abs (y - level) <= reach)
            return level;
    }
    return y;
}

juce::Point<float> MSEGDisplay::to_normalised (juce::Point<float> pixel) const
{
    const float w = span_w(), h = span_h();
    // Inverts to_pixels and clamps the result to 0 to 1; a span of zero or less, as before layout,
    // yields 0.
    const float x = w > 0.0f ? juce::jlimit (0.0f, 1.0f, (pixel.x - margin()) / w) : 0.0f;
    const float y = h > 0.0f ? juce::jlimit (0.0f, 1.0f, 1.0f - (pixel.y - margin()) / h) : 0.0f;
    return { x, apply_vertical_magnet (y) };
}

std::vector<int> MSEGDisplay::grid_weights (int count)
{
    // Later, larger groups overwrite earlier ones, so each line gets one plus the position of the
    // largest group that divides it, or 0 if none does. For 8 the groups are 2 and 4, giving 2, 0,
    // 1, 0, 2, 0, 1, 0, 2. A negative count gives an empty vector.
    std::vector<int> weights ((size_t) juce::jmax (0, count + 1), 0);
    const auto sizes = group_sizes (count);
    for (size_t p = 0; p < sizes.size(); ++p)
        for (int k = 0; k <= count; k += sizes[p])
            weights[(size_t) k] = (int) p + 1;
    return weights;
}

void MSEGDisplay::set_hsnap (int count)
{
    hsnap = count;
    _rebuild_hsnap_lines();
    _rebuild_vsnap_lines();
    repaint();
}

void MSEGDisplay::set_vsnap (int count)
{
    vsnap = count;
    _rebuild_hsnap_lines();
    _rebuild_vsnap_lines();
    repaint();
}

void MSEGDisplay::set_bipolar (bool is_bipolar)
{
    // An unchanged polarity skips the rebuild; a change needs one because the area's base moves
    // between the middle and the bottom.
    if (bipolar == is_bipolar)
        return;
    bipolar = is_bipolar;
    reload_points();
}

void MSEGDisplay::reload_points()
{
    // A tree without the property shows the ramp shape.
    points = source_tree.hasProperty (property) ? MSEGData::from_value_tree (source_tree[property]) : MSEGData::create_ramp_shape();
    _rebuild_paths();
    repaint();
}

void MSEGDisplay::resized()
{
    // All paths hold pixel coordinates, so every size change rebuilds them.
    _rebuild_paths();
    _rebuild_hsnap_lines();
    _rebuild_vsnap_lines();
    repaint();
}

void MSEGDisplay::_rebuild_paths()
{
    ++shape_builds;
    line_path.clear();
    area_path.clear();
    dots_path.clear();
    handles_path.clear();

    // The line runs through every point. The area is the same outline closed down to the base,
    // which is the vertical middle when bipolar and the bottom margin otherwise. Each point gets a
    // dot, and each segment that changes both x and y gets a handle circle on the curve at its x
    // midpoint.
    const float h = (float) getHeight(), m = dot_diameter(), mg = margin(), w = span_w(), hh = span_h();
    const float base = bipolar ? h / 2.0f : h - mg;
    // Uses the same mapping as to_pixels, with the geometry read once.
    auto px = [&] (float x, float y) { return juce::Point<float> (mg + x * w, h - mg - y * hh); };
    bool line_started = false;
    auto line_to = [&] (juce::Point<float> p) {
        // Only the line needs its first point to start a sub-path. The area already starts at the
        // base, so it also takes in the rise from the base to the first point.
        if (line_started)
            line_path.lineTo (p);
        else
            line_path.startNewSubPath (p);
        line_started = true;
        area_path.lineTo (p);
    };

    area_path.startNewSubPath (mg, base);
    const auto& pts = points.points;
    for (size_t i = 0; i < pts.size(); ++i)
    {
        const auto& p = pts[i];
        bool drawn = false;
        if (i > 0)
        {
            const auto& prev = pts[i - 1];
            // Vertical jumps and flat segments get no handle and are drawn straight, whatever
            // their curve.
            if (p.x != prev.x && p.y != prev.y)
            {
                const float mid = (prev.x + p.x) / 2.0f;
                handles_path.addEllipse (juce::Rectangle<float> (m, m).withCentre (px (mid, points.get_value_at (mid, false))));
                if (prev.curve != 0.0f)
                {
                    // Sampled in proportion to the segment's size, so small bends stay cheap.
                    const int n = (int) ((std::abs (p.y - prev.y) * (float) resolution + 1.0f)
                                         * ((p.x - prev.x) * (float) resolution * 3.0f + 1.0f));
                    // For resolution 20, a rise of 0.5 over a width of 0.25 gives (10 + 1) times
                    // (15 + 1), so n is 176; j runs from 0 to n, so 177 samples are drawn.
                    for (int j = 0; j <= n; ++j)
                    {
                        const float sx = prev.x + (p.x - prev.x) * (float) j / (float) juce::jmax (1, n);
                        line_to (px (sx, points.get_value_at (sx, j == 0)));
                    }
                    drawn = true;
                }
            }
        }
        if (! drawn)
            line_to (px (p.x, p.y));
        dots_path.addEllipse (juce::Rectangle<float> (m, m).withCentre (px (p.x, p.y)));
    }
    // The area closes at the right edge of the span, at the base, whatever x the last point has.
    area_path.lineTo ((float) getWidth() - mg, base);
    area_path.closeSubPath();
}

void MSEGDisplay::_rebuild_hsnap_lines()
{
    hsnap_path.clear();
    // Fewer than two divisions draw no grid.
    if (hsnap < 2)
        return;
    const auto weights = grid_weights (hsnap);
    const float mg = margin(), w = span_w(), h = span_h();
    for (int k = 0; k <= hsnap; ++k)
    {
        const float x = mg + (float) k * w / (float) hsnap;
        hsnap_path.addLineSegment ({ x, mg, x, mg + h }, (float) (weights[(size_t) k] + 1) * snap_thick);
    }
}

void MSEGDisplay::_rebuild_vsnap_lines()
{
    vsnap_path.clear();
    if (vsnap < 2)
        return;
    const auto weights = grid_weights (vsnap);
    const float mg = margin(), w = span_w(), h = span_h();
    for (int k = 0; k <= vsnap; ++k)
    {
        const float y = mg + (float) k * h / (float) vsnap;
        // These lines are counted from the top and, unlike the vertical lines, are never thinner
        // than one pixel.
        vsnap_path.addLineSegment ({ mg, y, mg + w, y }, juce::jmax ((float) (weights[(size_t) k] + 1) * snap_thick, 1.0f));
    }
}

void MSEGDisplay::paint (juce::Graphics& g)
{
    // Paints only the prebuilt paths, so painting never changes shape_builds.
    const float h = (float) getHeight(), mg = margin(), w = span_w(), hh = span_h();
    g.setColour (snap_clr.get());
    g.fillPath (hsnap_path);
    g.fillPath (vsnap_path);

    const auto area = area_clr.get();
    // A unipolar fill fades from the full area colour at the top of the span to transparent at the
    // bottom.
    juce::ColourGradient fill (area, 0.0f, mg, area.withAlpha (0.0f), 0.0f, mg + hh, false);
    if (bipolar)
    {
        g.setColour (zero_clr.get());
        g.drawLine (mg, h / 2.0f, mg + w, h / 2.0f, zero_thick);
        // A bipolar fill is full at both edges and transparent at the middle stop, so it is
        // strongest far from the zero line.
        fill = juce::ColourGradient (area, 0.0f, mg, area, 0.0f, mg + hh, false);
        fill.addColour (0.5, area.withAlpha (0.0f));
    }
    g.setGradientFill (fill);
    g.fillPath (area_path);

    g.setColour (line_clr.get());
    // The stroke width follows the height: 100 pixels with thick 0.01 gives a 1 pixel line.
    g.strokePath (line_path, juce::PathStrokeType (h * thick, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (crv_dot_clr.get());
    g.strokePath (handles_path, juce::PathStrokeType (1.0f));
    g.setColour (dot_clr.get());
    g.fillPath (dots_path);
}

void MSEGDisplay::_write (const MSEGData& shape)
{
    // Passing the undo manager records the change in the open transaction. points is not touched
    // here; the tree connection reloads it.
    source_tree.setProperty (property, shape.to_var(), undo_manager);
}

void MSEGDisplay::mouseDown (const juce::MouseEvent& e)
{
    // Without an undo manager every gesture is ignored and the editor only displays.
    if (undo_manager == nullptr)
        return;
    drag_index = -1;
    const auto p = to_normalised (e.position);
    const auto& mods = e.mods;
    // Any modifier or the right button enters step painting, but only with at least two horizontal
    // divisions. Each press and each drag then writes insert_point at the mouse with the hsnap
    // count.
    bars_mode = (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isRightButtonDown()) && hsnap > 1;
    // Every gesture's transaction stays open until mouseUp, so the whole drag is one undo step.
    if (bars_mode)
    {
        undo_manager->begin_transaction ("Set MSEG-bars");
        _write (points.insert_point (p.x, p.y, hsnap));
        return;
    }
    // A point hit keeps a copy of the shape at the press. mouseDrag moves the point from that copy
    // each time, so moves never accumulate.
    const auto hit = points.find_point_near (p.x, p.y, grab_rad * dot_size);
    if (hit.found && ! hit.is_curve_handle)
    {
        drag_index = hit.index;
        drag_start_points = points;
        undo_manager->begin_transaction ("Drag MSEG-point in MSEG");
    }
    else if (hit.found)
    {
        // A handle hit records the starting curve and whether the segment rises towards the next
        // point, so the drag direction gives the same visual bend either way.
        drag_index = hit.index;
        curve_mode = true;
        start_curve = points.points[(size_t) hit.index].curve;
        // Without a next point, the segment counts as falling.
        rising = hit.index + 1 < points.size() && points.points[(size_t) hit.index + 1].y > points.points[(size_t) hit.index].y;
        undo_manager->begin_transaction ("Move MSEG-curvature point");
    }
    else
    {
        // A miss adds a point on the segment under the mouse. Its index becomes the dragged point,
        // and the new shape becomes the drag's starting copy.
        const auto added = points.find_segment_at (p.x, p.y);
        drag_start_points = added.points;
        undo_manager->begin_transaction ("Add MSEG-point");
        _write (added.points);
        drag_index = added.index;
    }
}

void MSEGDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (undo_manager == nullptr)
        return;
    const auto p = to_normalised (e.position);
    if (bars_mode)
    {
        _write (points.insert_point (p.x, p.y, hsnap));
    }
    else if (curve_mode && drag_index >= 0)
    {
        // This is the number of pixels moved down since the press, negated for falling segments.
        // With height 100, a 50 pixel drag down on a rising segment from curve 0 gives a curve of
        // 3; the result is clamped to plus or minus 4.
        int d = e.y - juce::roundToInt (e.mouseDownPosition.y);
        if (! rising)
            d = -d;
        const float c = juce::jlimit (-4.0f, 4.0f, start_curve + 6.0f * (float) d / (float) getHeight());
        _write (points.set_curve (drag_index, c));
    }
    else if (drag_index >= 0)
    {
        // Moving from drag_start_points, not from points, keeps each step relative to the shape at
        // the press.
        _write (drag_start_points.move_point (p.x, p.y, drag_index, hsnap));
    }
}

void MSEGDisplay::mouseUp (const juce::MouseEvent&)
{
    if (undo_manager == nullptr)
        return;
    // Clears both modes and the dragged index, so the next press starts fresh.
    bars_mode = curve_mode = false;
    drag_index = -1;
    undo_manager->end_transaction();
}

void MSEGDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (undo_manager == nullptr)
        return;
    drag_index = -1;
    const auto p = to_normalised (e.position);
    const auto nearest = points.find_nearest_point (p.x, p.y);
    // If there is no point, or none within the grab radius, the shape and the undo history stay
    // untouched.
    if (nearest.index < 0 || nearest.distance >= grab_rad * dot_size)
        return;
    // The removal is its own complete transaction, opened and closed here.
    undo_manager->begin_transaction ("Remove MSEG-point");
    _write (points.remove_point (nearest.index));
    undo_manager->end_transaction();
}

// Needs a non-null source; only the timer calls this, after its null check.
bool MSEGDisplay::_is_state_shown (int index) const
{
    // For the global state this is "not polyphonic, or the synth in mono mode".
    return source->is_slot_running (index);
}

void MSEGDisplay::timerCallback()
{
    if (source == nullptr)
        return;
    // Dots of states that have stopped are destroyed first, so each pass leaves at most one dot
    // per running state.
    position_dots.erase (std::remove_if (position_dots.begin(), position_dots.end(),
                                         [this] (const auto& dot) { return ! _is_state_shown (dot->index); }),
                         position_dots.end());

    const auto colour = pos_dot_clr.get();
    for (int index = 0; index <= global_index; ++index)
    {
        if (! _is_state_shown (index))
            continue;
        const bool has = std::any_of (position_dots.begin(), position_dots.end(), [index] (const auto& dot) { return dot->index == index; });
        if (has)
            continue;
        // A dot's colour is fixed when it is made, so later colour changes reach only new dots.
        position_dots.push_back (std::make_unique<DotComponent> (index, colour));
        addAndMakeVisible (*position_dots.back());
    }

    const float h = (float) getHeight(), mg = margin(), w = span_w(), hh = span_h();
    // Dots are squares of height times pos_dot_size, which is 2 pixels at height 100 with the
    // default. Each is centred on its phase-and-value point by subtracting half that size.
    const int size = juce::roundToInt (h * pos_dot_size);
    const float s = h * pos_dot_size / 2.0f;
    for (auto& dot : position_dots)
    {
        const auto pv = source->get_phase_and_value (dot->index);
        dot->setBounds (juce::roundToInt (mg + w * pv.phase - s), juce::roundToInt (h - mg - hh * pv.value - s), size, size);
        dot->repaint();
    }
}
}
