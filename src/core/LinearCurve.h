#pragma once

#include "core/Signal.h"
#include "core/SpinLockedSharedPtr.h"
#include "core/ValueTreeSignals.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vexa
{
struct LinearCurveEdit;

// A response curve over 0..1: break-points joined by straight lines, read through a 128-entry
// table without interpolation. The edit operations are pure and return new curves, so the
// editor can publish each result whole. Any thread for reads; built on the message thread.
struct LinearCurveData
{
    // The straight line.
    LinearCurveData();

    // The straight line through (0, 0) and (1, 1).
    void reset();
    void build_table();
    // 0 while the table is shorter than 128 entries.
    float lookup (float v) const noexcept;
    // The point with the smallest |dx| + |dy| (the first of equals); -1 for an empty curve.
    int find_nearest_point (float px, float py) const;

    LinearCurveEdit with_point_inserted (float px, float py) const;
    // The first and the last point stay.
    LinearCurveData with_point_removed (int index) const;
    LinearCurveEdit with_point_y (int index, float py) const;
    // Moving an inner point onto an end's x merges it into that end.
    LinearCurveEdit with_point_moved (int index, float px, float py) const;
    // The editor's drag: ends move only in y, inner points stay 0.001 away from their neighbours.
    LinearCurveEdit with_point_dragged (int index, float px, float py) const;

    // ["LINEAR_CURVE_ID", N, x0, y0, x1, y1, ...]
    juce::var to_value_tree() const;
    // Anything malformed reads as the straight line; the points are taken in stored order.
    static LinearCurveData from_value_tree (const juce::var& stored);

    juce::Array<float> x;
    juce::Array<float> y;
    juce::Array<float> table;

    static constexpr int table_size = 128;

private:
    float _value_at (float v) const noexcept;
};

// An edited curve and the point the editor keeps hold of (-1 for none).
struct LinearCurveEdit
{
    LinearCurveData curve;
    int index = -1;
};

// A LinearCurveData bound to one property of a tree: re-read whenever the property changes and
// handed to the audio thread through a spin-locked pointer; old values are freed by the release
// pool. Message thread: construction, update_from_tree. Audio thread: map, map_bipolar (one try
// of the spin word, never waiting).
class LinearCurve : public Receiver
{
public:
    LinearCurve (juce::ValueTree tree, juce::UndoManager* undo, juce::Identifier property);
    ~LinearCurve() override;

    LinearCurve (const LinearCurve&) = delete;
    LinearCurve& operator= (const LinearCurve&) = delete;

    // A missing property reads as the straight line.
    void update_from_tree();
    float map (float v) noexcept;
    // -1..1 through the 0..1 curve.
    float map_bipolar (float v) noexcept;

    SpinLockedSharedPtr<LinearCurveData> data;
    juce::ValueTree tree;
    ValueTreeSignals signals;
    Signal<> on_change { "LinearCurve::on_change" };
    juce::UndoManager* undo_manager;
    juce::Identifier property;
};
}
