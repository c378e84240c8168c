#pragma once

#include "modulation/MSEGPoint.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <utility>
#include <vector>

namespace vexa
{
struct MSEGHit
{
    bool found = false;
    bool is_curve_handle = false;
    // The point's position, or the handle's for a curve handle.
    float x = -1.0f;
    float y = -1.0f;
    // The point's index, or the index of the segment's first point for a curve handle.
    int index = -1;
};

// The grab point of one sloped segment, in its middle.
struct MSEGCurveHandle
{
    int segment = -1;
    float x = 0.0f;
    float y = 0.0f;
    float curve = 0.0f;
};

struct MSEGNearest
{
    int index = -1;
    float distance = 10000.0f;
};

struct MSEGEditResult;

// The shape of one LFO cycle: break-points over x = 0..1 with levels 0..1, each segment bent by
// the power curve of its first point. Points stay ordered by x; two points on one x make a
// vertical step. Every operation is a pure function returning a new list, so the editor can
// write its result back into the stored property inside its own undo transaction.
// Value type; message thread (the audio thread reads only an MSEG's table).
class MSEGData
{
public:
    MSEGData() = default;
    explicit MSEGData (std::vector<MSEGPoint> shape_points) : points (std::move (shape_points)) {}

    int size() const noexcept { return (int) points.size(); }

    // On a vertical step at x, last = false gives the level before it and last = true after it.
    // 0 where no segment holds x.
    float get_value_at (float x, bool last) const;
    // Samples get_value_at (x, false) at x = i / (n - 1).
    std::shared_ptr<juce::dsp::LookupTableTransform<float>> create_lutt (int n) const;

    // Hit tests of the editor.
    MSEGNearest find_nearest_point (float x, float y) const;
    int find_point_index (float x, float y, float radius) const;
    std::vector<MSEGCurveHandle> get_curve_handles() const;
    MSEGHit find_point_near (float x, float y, float radius) const;
    // The last segment holding x (clamped to 0..1); -1 when none does.
    int find_segment_index (float x) const;
    bool is_rising (int i) const;
    bool is_flat_before (int i) const;
    bool has_step_before (int i) const;
    bool has_step_after (int i) const;
    // The cell of a grid of count cells that holds x; both bounds -666 without a grid.
    static std::pair<float, float> get_grid_cell (float x, int count);

    // Edits.
    MSEGData move_point (float x, float y, int index, int grid) const;
    // Draws a flat bar over the grid cell that holds x.
    MSEGData insert_point (float x, float y, int grid) const;
    // Adds a point on the segment under x, or picks the end of a step nearer to y.
    MSEGEditResult find_segment_at (float x, float y) const;
    MSEGData set_curve (int index, float curve) const;
    MSEGData remove_point (int index) const;
    MSEGData flip() const;
    MSEGData flop() const;

    static MSEGData create_sine_shape();
    static MSEGData create_tri_shape();
    static MSEGData create_square_shape();
    static MSEGData create_adsr_shape();
    static MSEGData create_flat_shape();
    static MSEGData create_ramp_shape();

    // [8593248.33, N, point 1 .. point N]; the point form is MSEGPoint's.
    juce::var to_var() const;
    // Anything but an array reads as the ramp; the count is limited to the points present.
    static MSEGData from_value_tree (const juce::var& value);

    static constexpr double marker = 8593248.33;

    std::vector<MSEGPoint> points;
};

struct MSEGEditResult
{
    MSEGData points;
    // The point the editor keeps dragging; -1 for none.
    int index = -1;
};

// An immutable shape with its look-up table, built on the message thread and shared read-only
// with the audio thread, which only calls lookup.
class MSEG
{
public:
    MSEG (MSEGData shape, int table_size);

    // Phase clamped to 0..1, linear between the two neighbouring table entries.
    float lookup (float phase) const noexcept;

    static constexpr int lfo_table_size = 4096;

    const MSEGData points;
    const std::shared_ptr<juce::dsp::LookupTableTransform<float>> table;
};
}
