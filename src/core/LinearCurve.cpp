/*
 * Keeps a curve as parallel x and y break-point arrays plus a table sampled from them; each edit
 * changes a copy and rebuilds that copy's table before returning it. LinearCurve parses one tree
 * property into such a curve and publishes it through a shared pointer, and map and map_bipolar
 * read the last one published.
 */
#include "core/LinearCurve.h"

#include <cmath>

namespace vexa
{
namespace
{
    const juce::String format_marker { "LINEAR_CURVE_ID" };

    float clamp01 (float v) noexcept
    {
        // NaN passes jlimit's comparisons unchanged, so it is turned into 0 first.
        return std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v);
    }
}

LinearCurveData::LinearCurveData()
{
    reset();
}

void LinearCurveData::reset()
{
    x = { 0.0f, 1.0f };
    y = { 0.0f, 1.0f };
    build_table();
}

float LinearCurveData::_value_at (float v) const noexcept
{
    v = clamp01 (v);
    for (int j = 0; j + 1 < x.size(); ++j)
    {
        const float x0 = x.getUnchecked (j), x1 = x.getUnchecked (j + 1);
        // A segment matches only when x0 <= v < x1, so v = 1 falls through to the last y, and two
        // points at the same x form no segment. Example: (0,0),(0.5,1),(1,0) at v = 0.25 gives
        // 0.5.
        if (x0 <= v && v < x1)
        {
            const float y0 = y[j], y1 = y[j + 1];
            return y0 + (y1 - y0) * (v - x0) / (x1 - x0);
        }
    }
    return y.isEmpty() ? 0.0f : y.getLast();
}

void LinearCurveData::build_table()
{
    table.clearQuick();
    table.ensureStorageAllocated (table_size);
    for (int i = 0; i < table_size; ++i)
        table.add (_value_at ((float) i / 127.0f));
}

float LinearCurveData::lookup (float v) const noexcept
{
    if (table.size() < table_size)
        return 0.0f;
    // The index truncates: v = 0.5 gives 63.5 and reads entry 63, the curve at 63/127.
    return table.getUnchecked ((int) (clamp01 (v) * 127.0f));
}

int LinearCurveData::find_nearest_point (float px, float py) const
{
    int best = -1;
    float best_distance = 314.0f;
    for (int i = 0; i < x.size(); ++i)
    {
        const float distance = std::abs (x[i] - px) + std::abs (y[i] - py);
        if (distance < best_distance)
        {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

LinearCurveEdit LinearCurveData::with_point_inserted (float px, float py) const
{
    px = clamp01 (px);
    py = clamp01 (py);
    LinearCurveEdit edit;
    // The edit starts as the default straight line, whose points must go before the copy.
    edit.curve.x.clearQuick();
    edit.curve.y.clearQuick();
    for (int i = 0; i < x.size(); ++i)
    {
        const bool same = x[i] == px;
        edit.curve.x.add (x[i]);
        edit.curve.y.add (same ? py : y[i]);
        // A point already at px only gets the new y; otherwise px goes strictly between two
        // neighbours, and where neither happens nothing is added and index stays -1. Example:
        // (0,0),(1,1) plus (0.5, 0.8) gives three points, index 1.
        if (same)
            edit.index = edit.curve.x.size() - 1;
        else if (i + 1 < x.size() && x[i] < px && px < x[i + 1])
        {
            edit.curve.x.add (px);
            edit.curve.y.add (py);
            edit.index = edit.curve.x.size() - 1;
        }
    }
    edit.curve.build_table();
    return edit;
}

LinearCurveData LinearCurveData::with_point_removed (int index) const
{
    auto result = *this;
    if (index <= 0 || index >= x.size() - 1)
        return result;
    result.x.remove (index);
    result.y.remove (index);
    result.build_table();
    return result;
}

LinearCurveEdit LinearCurveData::with_point_y (int index, float py) const
{
    LinearCurveEdit edit { *this, index };
    if (index >= 0 && index < edit.curve.y.size())
        edit.curve.y.set (index, py);
    // Every y is clamped, not only the edited one; a NaN becomes 0.
    for (int i = 0; i < edit.curve.y.size(); ++i)
        edit.curve.y.set (i, clamp01 (edit.curve.y[i]));
    edit.curve.build_table();
    return edit;
}

LinearCurveEdit LinearCurveData::with_point_moved (int index, float px, float py) const
{
    // Removal ignores an end's index, so moving an end adds a new point or replaces the y at an
    // equal x.
    return with_point_removed (index).with_point_inserted (px, py);
}

LinearCurveEdit LinearCurveData::with_point_dragged (int index, float px, float py) const
{
    const int count = x.size();
    if (index < 0 || index >= count)
        return { *this, -1 };
    if (index == 0 || index == count - 1)
        return with_point_y (index, py);

    const float lo = x[index - 1];
    const float hi = index + 1 < count ? x[index + 1] : 1.0f;
    // Example with neighbours at 0.2 and 0.6: px 0.1 becomes 0.201 and px 0.7 becomes 0.599, so
    // here the point is inserted between them, not merged into one.
    float e = px < lo ? lo : juce::jmin (px, hi);
    if (e == lo)
        e = juce::jmax (lo + 0.001f, 0.0f);
    if (e == hi)
        e = juce::jmin (hi - 0.001f, 1.0f);
    return with_point_moved (index, e, py);
}

juce::var LinearCurveData::to_value_tree() const
{
    // The straight line stores as ["LINEAR_CURVE_ID", 2, 0, 0, 1, 1], six entries, the shortest
    // form from_value_tree accepts.
    juce::Array<juce::var> form;
    form.add (format_marker);
    form.add (x.size());
    for (int i = 0; i < x.size(); ++i)
    {
        form.add ((double) x[i]);
        form.add ((double) y[i]);
    }
    return form;
}

LinearCurveData LinearCurveData::from_value_tree (const juce::var& stored)
{
    LinearCurveData result;
    const auto* form = stored.getArray();
    // The count must match the length exactly: N = 3 needs 8 entries; anything else keeps the
    // straight line.
    if (form == nullptr || form->size() < 6 || (*form)[0].toString() != format_marker
        || 2 * (int) (*form)[1] + 2 != form->size())
        return result;

    const int count = (int) (*form)[1];
    result.x.clearQuick();
    result.y.clearQuick();
    for (int i = 0; i < count; ++i)
    {
        result.x.add ((float) (double) (*form)[2 + 2 * i]);
        result.y.add ((float) (double) (*form)[3 + 2 * i]);
    }
    result.build_table();
    return result;
}

LinearCurve::LinearCurve (juce::ValueTree bound_tree, juce::UndoManager* undo, juce::Identifier bound_property)
    : tree (bound_tree), signals (bound_tree), undo_manager (undo), property (std::move (bound_property))
{
    auto value = std::make_shared<LinearCurveData>();
    if (tree.hasProperty (property))
        *value = LinearCurveData::from_value_tree (tree.getProperty (property));
    data.set (std::move (value));

    signals._on_property_changed.add_connection (this, [this] (juce::ValueTree& changed, const juce::Identifier& id)
    {
        // Only this tree's own property reloads the curve; other changes are ignored.
        if (changed == tree && id == property)
            update_from_tree();
    });
}

LinearCurve::~LinearCurve()
{
    unlink_all();
}

void LinearCurve::update_from_tree()
{
    // A malformed or removed property publishes the straight line.
    data.publish (std::make_shared<LinearCurveData> (LinearCurveData::from_value_tree (tree.getProperty (property))));
    on_change.emit();
}

float LinearCurve::map (float v) noexcept
{
    const auto current = data.get_current();
    return current != nullptr ? current->lookup (v) : 0.0f;
}

float LinearCurve::map_bipolar (float v) noexcept
{
    const auto current = data.get_current();
    // v in -1..1 reads the table at 0..1 and the result is stretched back to -1..1: on the
    // straight line v = 0 reads entry 63 and returns about -0.008, not 0.
    return current != nullptr ? 2.0f * current->lookup ((v + 1.0f) * 0.5f) - 1.0f : 0.0f;
}
}
