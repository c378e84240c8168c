/*
 * Holds and edits a breakpoint shape over one cycle, with x and y both in 0..1. Points run in
 * ascending x, two points on the same x form a vertical step, and each point's curve bends the
 * segment that starts at it. Every edit is const and returns a new MSEGData built from a changed
 * copy of the points, leaving the original as it was. The editor's hit tests check points first,
 * then curve handles at segment midpoints, and give the index that move_point, set_curve or
 * remove_point then use. MSEG samples a shape into a lookup table for the audio side.
 */
#include "modulation/MSEGData.h"

#include <cmath>

namespace vexa
{
namespace
{
    float clamp01 (float v) noexcept
    {
        return juce::jlimit (0.0f, 1.0f, v);
    }

    float distance (float x0, float y0, float x1, float y1) noexcept
    {
        return std::sqrt ((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    }

    MSEGData make (std::initializer_list<MSEGPoint> points)
    {
        return MSEGData (std::vector<MSEGPoint> (points));
    }
}

// At a step's x, several segments match. With last false the first match wins, giving the level
// arriving at the step; with last true the final match wins, giving the level leaving it. For the
// square shape at 0.5, false gives 1 and true gives 0.
float MSEGData::get_value_at (float px, bool last) const
{
    px = clamp01 (px);
    int segment = -1;
    for (int i = 0; i + 1 < size(); ++i)
    {
        if (points[(size_t) i].x <= px && px <= points[(size_t) i + 1].x)
        {
            segment = i;
            if (! last)
                break;
        }
    }
    // This case covers shapes with fewer than two points, or with points that do not cover px.
    if (segment < 0)
        return 0.0f;

    const auto& a = points[(size_t) segment];
    const auto& b = points[(size_t) segment + 1];
    // A zero-width segment has no t to compute, so this return also avoids dividing by zero.
    if (a.x == b.x)
        return last ? b.y : a.y;
    const float t = (px - a.x) / (b.x - a.x);
    // Curve 0 is linear. At t = 0.5, curve 1 covers 0.5^2 = 0.25 of the rise (a slow start), and
    // curve -1 covers 1 - 0.5^2 = 0.75 (a fast start).
    if (a.curve > 0.0f)
        return a.y + (b.y - a.y) * std::pow (t, std::exp2 (a.curve));
    return a.y + (b.y - a.y) * (1.0f - std::pow (1.0f - t, std::exp2 (-a.curve)));
}

std::shared_ptr<juce::dsp::LookupTableTransform<float>> MSEGData::create_lutt (int n) const
{
    // The lambda holds its own copy, so the table does not depend on this object staying alive;
    // the table has at least two entries.
    const MSEGData copy = *this;
    return std::make_shared<juce::dsp::LookupTableTransform<float>> ([copy] (float x) { return copy.get_value_at (x, false); },
                                                                     0.0f, 1.0f, (size_t) juce::jmax (2, n));
}

MSEGNearest MSEGData::find_nearest_point (float x, float y) const
{
    MSEGNearest best;
    for (int i = 0; i < size(); ++i)
    {
        const float d = distance (x, y, points[(size_t) i].x, points[(size_t) i].y);
        // The comparison is strict, so on equal distances the lower index is kept.
        if (d < best.distance)
            best = { i, d };
    }
    return best;
}

int MSEGData::find_point_index (float x, float y, float radius) const
{
    const auto nearest = find_nearest_point (x, y);
    // The point must lie strictly inside the radius.
    return nearest.index >= 0 && radius > nearest.distance ? nearest.index : -1;
}

std::vector<MSEGCurveHandle> MSEGData::get_curve_handles() const
{
    std::vector<MSEGCurveHandle> handles;
    for (int i = 0; i + 1 < size(); ++i)
    {
        const auto& a = points[(size_t) i];
        const auto& b = points[(size_t) i + 1];
        // Vertical steps get no handle, because they have no bend to drag.
        if (a.x == b.x)
            continue;
        const float mid = (a.x + b.x) / 2.0f;
        // The handle sits on the drawn curve at the segment's mid x, not on the straight line
        // between its ends.
        handles.push_back ({ i, mid, get_value_at (mid, false), a.curve });
    }
    return handles;
}

MSEGHit MSEGData::find_point_near (float x, float y, float radius) const
{
    const auto nearest = find_nearest_point (x, y);
    // Points win over handles even when a handle lies closer.
    if (nearest.index >= 0 && radius > nearest.distance)
    {
        const auto& p = points[(size_t) nearest.index];
        return { true, false, p.x, p.y, nearest.index };
    }

    const MSEGCurveHandle* best = nullptr;
    float best_distance = radius;
    const auto handles = get_curve_handles();
    for (const auto& h : handles)
    {
        const float d = distance (x, y, h.x, h.y);
        if (d < best_distance)
        {
            best = &h;
            best_distance = d;
        }
    }
    if (best != nullptr)
        return { true, true, best->x, best->y, best->segment };
    return {};
}

// This returns the last matching segment, so at a step's x it returns the one leaving the step.
int MSEGData::find_segment_index (float px) const
{
    px = clamp01 (px);
    int found = -1;
    for (int i = 0; i + 1 < size(); ++i)
        if (points[(size_t) i].x <= px && px <= points[(size_t) i + 1].x)
            found = i;
    return found;
}

// All four of these tests answer false for an index out of range.
bool MSEGData::is_rising (int i) const
{
    return i >= 0 && i + 1 < size() && points[(size_t) i + 1].y > points[(size_t) i].y;
}

bool MSEGData::is_flat_before (int i) const
{
    return i - 1 >= 0 && i < size() && points[(size_t) i].y == points[(size_t) i - 1].y;
}

bool MSEGData::has_step_before (int i) const
{
    return i - 1 >= 0 && i < size() && points[(size_t) i].x == points[(size_t) i - 1].x;
}

bool MSEGData::has_step_after (int i) const
{
    return i >= 0 && i + 1 < size() && points[(size_t) i].x == points[(size_t) i + 1].x;
}

// The result is the cell k / count .. (k + 1) / count that holds x. A boundary goes to the lower
// cell: with count 4, x 0.5 gives 0.25..0.5. A count of 0 or less gives the sentinel pair -666,
// -666.
std::pair<float, float> MSEGData::get_grid_cell (float x, int count)
{
    if (count <= 0)
        return { -666.0f, -666.0f };
    x = clamp01 (x);
    float low = 0.0f, high = 0.0f;
    for (int k = 0; k < count; ++k)
    {
        low = (float) k / (float) count;
        high = (float) (k + 1) / (float) count;
        if ((low <= x && x <= high) || low > x)
            break;
    }
    return { low, high };
}

MSEGData MSEGData::move_point (float x, float y, int index, int grid) const
{
    x = clamp01 (x);
    y = clamp01 (y);
    const int n = size();
    if (index < 0 || index >= n)
        return *this;

    auto p = points;
    // The sentinels -1 and 2 leave the end points limited only by the clamp to 0..1.
    const float prev = index > 0 ? p[(size_t) index - 1].x : -1.0f;
    const float next = index + 1 < n ? p[(size_t) index + 1].x : 2.0f;

    if (grid >= 2)
    {
        // Snapping pulls x onto the nearest grid line within the tolerance. With grid 8 the
        // tolerance is min(0.05, 0.025) = 0.025, so 0.36 snaps to 0.375.
        const float tolerance = juce::jmin (0.05f, 0.2f / (float) grid);
        for (int k = 0; k <= grid; ++k)
        {
            const float line = (float) k / (float) grid;
            if (std::abs (x - line) < tolerance)
            {
                x = line;
                break;
            }
        }
    }

    // The cycle's ends meet at the seam: close levels are made equal.
    if (index == 0 && std::abs (y - p.back().y) < 0.05f)
        y = p.back().y;
    else if (index == n - 1 && std::abs (y - p.front().y) < 0.05f)
        y = p.front().y;

    // Clamping between the neighbours keeps x ascending.
    const float nx = juce::jlimit (prev, next, x);
    auto remove = [&p] (int i) { p.erase (p.begin() + i); };

    // If the point lands on its left neighbour's x at that neighbour's level, the two would
    // coincide, so the moved point is dropped.
    if (index > 0 && nx == prev)
    {
        if (y == p[(size_t) index - 1].y)
        {
            remove (index);
            return MSEGData (std::move (p));
        }
        if (index > 1 && p[(size_t) index - 2].x == prev)
        {
            // A step already stands on that x: the moved point replaces its upper end.
            remove (index - 1);
            p[(size_t) index - 1].x = nx;
            p[(size_t) index - 1].y = y;
            if (p[(size_t) index - 2].y == y)
                remove (index - 1);
            p.back().x = 1.0f;
            return MSEGData (std::move (p));
        }
    }

    // This mirrors the left-side handling for the right neighbour.
    if (index + 1 < n && nx == next)
    {
        if (y == p[(size_t) index + 1].y)
        {
            remove (index);
            return MSEGData (std::move (p));
        }
        if (index + 2 < n && p[(size_t) index + 2].x == next)
        {
            remove (index + 1);
            p[(size_t) index].x = nx;
            p[(size_t) index].y = y;
            if (index + 1 < (int) p.size() && p[(size_t) index + 1].y == y)
                remove (index + 1);
            return MSEGData (std::move (p));
        }
    }

    p[(size_t) index].x = nx;
    p[(size_t) index].y = y;
    // The first and last points are pinned to x 0 and 1, so the shape always spans the whole
    // cycle.
    p.back().x = 1.0f;
    p.front().x = 0.0f;
    return MSEGData (std::move (p));
}

// The grid cell holding x is replaced by a flat run at level y. A step from the old level leads
// into the cell and a step back out of it. With a flat 0.5 shape, grid 4 and a click at 0.3, 0.9,
// the result is (0, 0.5), (0.25, 0.5), (0.25, 0.9), (0.5, 0.9), (0.5, 0.5), (1, 0.5).
MSEGData MSEGData::insert_point (float x, float y, int grid) const
{
    if (grid <= 0)
        return *this;
    y = clamp01 (y);
    const auto [low, high] = get_grid_cell (clamp01 (x), grid);

    std::vector<MSEGPoint> result;
    for (const auto& p : points)
        if (p.x < low)
            result.push_back (p);

    const float before = get_value_at (low, false);
    // No entry step is added at x 0, because the run itself starts the cycle there.
    if (y != before && low != 0.0f)
        result.push_back ({ low, before, 0.0f });
    result.push_back ({ low, y, 0.0f });

    const float after = get_value_at (high, true);
    // At high 1 the end point is always added, so the shape still reaches x 1.
    if (after != y || high == 1.0f)
        result.push_back ({ high, y, 0.0f });
    if (high != 1.0f)
    {
        // The old shape resumes at the cell's right edge with its own bend.
        float curve = 0.0f;
        for (const auto& p : points)
            if (p.x <= high)
                curve = p.curve;
        result.push_back ({ high, after, curve });
    }

    for (const auto& p : points)
        if (p.x > high)
            result.push_back (p);
    return MSEGData (std::move (result));
}

MSEGEditResult MSEGData::find_segment_at (float px, float py) const
{
    px = clamp01 (px);
    py = clamp01 (py);
    // The search first collapses a step at px into one point. It then returns an existing end that
    // is hit exactly, inserts a point on a sloped segment, or moves the nearer end of a vertical
    // segment to py. The index returned is the point to drag.
    const int f = find_segment_index (px);
    if (f < 0)
        return { *this, -1 };

    auto p = points;
    int u = f;
    auto x_at = [&p] (int i) { return p[(size_t) i].x; };

    if (p[(size_t) f].x == 0.0f && px == 0.0f && f == 1)
    {
        // The cycle starts with a vertical step.
        p.erase (p.begin() + 1);
        u = 0;
    }
    else if (f >= 1 && px == x_at (f) && x_at (f) == x_at (f - 1))
    {
        p.erase (p.begin() + f - 1);
        u = f - 1;
    }
    else if (f + 2 < (int) p.size() && px == x_at (f + 1) && x_at (f + 1) == x_at (f + 2))
    {
        p.erase (p.begin() + f + 1);
    }

    if (u + 1 >= (int) p.size())
        return { MSEGData (std::move (p)), -1 };
    const auto a = p[(size_t) u];
    const auto b = p[(size_t) u + 1];

    if (b.x > a.x)
    {
        if (px == b.x && py == b.y)
            return { MSEGData (std::move (p)), u + 1 };
        if (px == a.x && py == a.y)
            return { MSEGData (std::move (p)), u };
        p.insert (p.begin() + u + 1, MSEGPoint { px, py, 0.0f });
        return { MSEGData (std::move (p)), u + 1 };
    }

    // On a vertical segment, the end nearer py in level takes py; a tie picks the lower end u.
    const int end = std::abs (a.y - py) > std::abs (b.y - py) ? u + 1 : u;
    p[(size_t) end].y = py;
    return { MSEGData (std::move (p)), end };
}

MSEGData MSEGData::set_curve (int index, float curve) const
{
    auto p = points;
    // An index out of range gives an unchanged copy.
    if (index >= 0 && index < size())
        p[(size_t) index].curve = curve;
    return MSEGData (std::move (p));
}

MSEGData MSEGData::remove_point (int index) const
{
    const int n = size();
    // A single point is never removed.
    if (index < 0 || index >= n || n == 1)
        return *this;
    auto p = points;
    // An end point stays while it is the cycle's only point at its x; it takes its neighbour's level.
    if (index == 0 && p[1].x != 0.0f)
        p[0].y = p[1].y;
    else if (index == n - 1 && p[(size_t) n - 2].x != 1.0f)
        p[(size_t) n - 1].y = p[(size_t) n - 2].y;
    else
        p.erase (p.begin() + index);
    return MSEGData (std::move (p));
}

MSEGData MSEGData::flip() const
{
    std::vector<MSEGPoint> result;
    result.reserve (points.size());
    // Reading backwards keeps x ascending after 1 - x. Negating the bend keeps each segment's
    // drawn shape, because t^e run backwards in time equals the negative-curve form 1 - (1 - s)^e.
    for (int k = size() - 1; k >= 0; --k)
    {
        const auto& old = points[(size_t) k];
        // A segment's bend belongs to its first point, which the mirror makes its last.
        const float curve = k > 0 ? -points[(size_t) k - 1].curve : old.curve;
        result.push_back ({ 1.0f - old.x, old.y, curve });
    }
    return MSEGData (std::move (result));
}

MSEGData MSEGData::flop() const
{
    auto p = points;
    // Inverting every level leaves each segment's bend unchanged, so curves are kept as they are.
    for (auto& point : p)
        point.y = 1.0f - point.y;
    return MSEGData (std::move (p));
}

MSEGData MSEGData::create_sine_shape()
{
    // The sine is made of four quarters bent with curve -1 or 1, so each quarter eases with a
    // square law rather than tracing a true sine.
    return make ({ { 0.0f, 0.5f, -1.0f }, { 0.25f, 1.0f, 1.0f }, { 0.5f, 0.5f, -1.0f }, { 0.75f, 0.0f, 1.0f }, { 1.0f, 0.5f, 0.0f } });
}

MSEGData MSEGData::create_tri_shape()
{
    return make ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
}

MSEGData MSEGData::create_square_shape()
{
    return make ({ { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
}

MSEGData MSEGData::create_adsr_shape()
{
    return make ({ { 0.0f, 0.0f, 0.0f }, { 0.25f, 1.0f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 0.75f, 0.5f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
}

MSEGData MSEGData::create_flat_shape()
{
    return make ({ { 0.0f, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
}

MSEGData MSEGData::create_ramp_shape()
{
    return make ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
}

juce::var MSEGData::to_var() const
{
    juce::Array<juce::var> form;
    form.ensureStorageAllocated (size() + 2);
    // The layout is the marker, then the point count, then one entry per point.
    form.add (marker);
    form.add (size());
    for (const auto& p : points)
        form.add (p.to_var());
    return form;
}

MSEGData MSEGData::from_value_tree (const juce::var& value)
{
    const auto* form = value.getArray();
    if (form == nullptr)
        return create_ramp_shape();
    const int present = juce::jmax (0, form->size() - 2);
    // The count read from index 1 is limited to the entries that follow it: an array of 5 entries
    // claiming 7 points yields 3 points. Input that is not an array yields the ramp shape.
    const int count = form->size() >= 2 ? juce::jlimit (0, present, (int) form->getReference (1)) : 0;
    std::vector<MSEGPoint> points;
    points.reserve ((size_t) count);
    for (int k = 0; k < count; ++k)
        points.push_back (MSEGPoint::from_var (form->getReference (k + 2)));
    return MSEGData (std::move (points));
}

MSEG::MSEG (MSEGData shape, int table_size) : points (std::move (shape)), table (points.create_lutt (table_size)) {}

float MSEG::lookup (float phase) const noexcept
{
    // processSampleUnchecked does no range check of its own, so the phase is clamped to the
    // table's 0..1 first.
    return table->processSampleUnchecked (clamp01 (phase));
}
}
