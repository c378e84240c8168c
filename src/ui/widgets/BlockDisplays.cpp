/*
 * Two polled displays. Each starts a 50 ms timer in its constructor, stops it in its destructor,
 * and repaints only when the freshly read data differs. The looper matrix asks its source for one
 * play column per row at n_cols width and lights that dot. The curve map reads the curve
 * parameter's modulated value and plots x raised to curvature^(-value).
 */
#include "ui/widgets/BlockDisplays.h"

#include "params/PluginParam.h"

#include <cmath>

namespace vexa
{
LooperMatrix::LooperMatrix (PluginUi* root_ui, std::function<juce::Array<int> (int)> play_columns)
    : Layoutable (root_ui, *this, LayoutGeometry {}), source (std::move (play_columns))
{
    add_string_param ("off_clr", &off.name);
    add_string_param ("on_clr", &on.name);
    add_float_param ("size", &size);
    startTimer (50);
}

LooperMatrix::~LooperMatrix()
{
    stopTimer();
    unlink_all();
}

// Cells are built row-major on resize, which is the order paint indexes them (i * n_cols + j).
// Each cell is a square of size times the smaller cell side, centred in its cell. Example: 120x60
// with 6x6 gives 20x10 cells and 5 px dots.
void LooperMatrix::resized()
{
    cells.clearQuick();
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const float ch = h / static_cast<float> (n_rows);
    const float cw = w / static_cast<float> (n_cols);
    const float d = juce::jmin (ch, cw) * size;
    for (int i = 0; i < n_rows; ++i)
        for (int j = 0; j < n_cols; ++j)
            cells.add ({ static_cast<float> (j) * w / static_cast<float> (n_cols) + (cw - d) / 2.0f,
                         static_cast<float> (i) * h / static_cast<float> (n_rows) + (ch - d) / 2.0f, d, d });
}

void LooperMatrix::timerCallback()
{
    if (! source)
        return;
    // Asks at n_cols width, so each returned column matches one dot of its row.
    auto now = source (n_cols);
    if (now == columns)
        return;
    columns = std::move (now);
    repaint();
}

void LooperMatrix::paint (juce::Graphics& g)
{
    for (int i = 0; i < n_rows; ++i)
    {
        // An array of the wrong length lights nothing. A column of -1 also matches no dot.
        const int lit = columns.size() == n_rows ? columns.getUnchecked (i) : -1;
        for (int j = 0; j < n_cols; ++j)
        {
            g.setColour (j == lit ? on.get() : off.get());
            g.fillEllipse (cells[i * n_cols + j]);
        }
    }
}

CurveMapWidget::CurveMapWidget (PluginUi* root_ui, std::shared_ptr<PluginParam> curve_param)
    : Layoutable (root_ui, *this, LayoutGeometry {}), param (std::move (curve_param))
{
    add_string_param ("line_clr", &line.name);
    add_float_param ("thick", &thick);
    add_float_param ("curvature", &curvature);
    startTimer (50);
}

CurveMapWidget::~CurveMapWidget()
{
    stopTimer();
    unlink_all();
}

void CurveMapWidget::timerCallback()
{
    if (param == nullptr)
        return;
    // value starts at -1000, so the first tick normally repaints.
    const float v = param->get_modulated_value();
    if (v != value)
    {
        value = v;
        repaint();
    }
}

juce::Path CurveMapWidget::make_curve() const
{
    juce::Path path;
    // At least 20 points, or otherwise one point every 5 px of width.
    const int n = juce::jmax (20, getWidth() / 5);
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // Value 0 gives exponent 1, a straight diagonal. Value 1 with curvature 2 gives 0.5: at x =
    // 0.25 the curve is at 0.5, above the diagonal. y is flipped so that 0 is at the bottom.
    const float e = std::pow (curvature, -value);
    for (int i = 0; i < n; ++i)
    {
        const float g = static_cast<float> (i) / static_cast<float> (n - 1);
        const juce::Point<float> p (w * g, (1.0f - std::pow (g, e)) * h);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

void CurveMapWidget::paint (juce::Graphics& g)
{
    if (param == nullptr)
        return;
    g.setColour (line.get());
    g.strokePath (make_curve(), juce::PathStrokeType (thick, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
}
