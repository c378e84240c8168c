/*
 * Polls the assigned source every tick, copies its value and bipolar flag, and repaints only when
 * the value differs from the one last painted. paint fills the bar from bar_bounds and records the
 * painted value.
 */
#include "ui/modulation/ModSrcValueWidget.h"

namespace vexa
{
namespace
{
// About 30 repaints a second at most.
constexpr int poll_interval_ms = 33;
}

ModSrcValueWidget::ModSrcValueWidget (PluginUi* editor, std::shared_ptr<IModSrc> src)
    : Layoutable (editor, *this, LayoutGeometry {}), source (std::move (src))
{
    add_float_param ("bipolar_fact", &bipolar_fact);
    startTimer (poll_interval_ms);
}

ModSrcValueWidget::~ModSrcValueWidget()
{
    stopTimer();
    unlink_all();
}

void ModSrcValueWidget::timerCallback()
{
    if (auto s = source)
    {
        value = s->get_global_value();
        bipolar = s->is_bipolar();
    }
    // The bipolar flag alone does not repaint.
    if (has_unpainted_change())
        repaint();
}

juce::Rectangle<int> ModSrcValueWidget::bar_bounds (int w, int h) const
{
    if (bipolar)
    {
        // The scaled value maps from -1..1 onto 0..1, with zero at the centre, and the bar spans
        // from that point to the middle. For value -0.5, factor 1 and w 100, e is 0.25, so the bar
        // covers x 25 to 50.
        const float e = juce::jlimit (0.0f, 1.0f, (value * bipolar_fact + 1.0f) * 0.5f);
        const int x0 = (int) (juce::jmin (e, 0.5f) * (float) w);
        const int x1 = (int) (juce::jmax (e, 0.5f) * (float) w);
        return { x0, 0, x1 - x0, h };
    }
    // For value 0.3 and w 100, 100 - 70 gives a 30-pixel bar from the left edge.
    const int width = juce::jmax (0, w - (int) ((float) w * juce::jlimit (0.0f, 1.0f, 1.0f - value)));
    return { 0, 0, width, h };
}

void ModSrcValueWidget::paint (juce::Graphics& g)
{
    g.setColour (bar_clr.get());
    g.fillRect (bar_bounds (getWidth(), getHeight()));
    last_painted = value;
}
}
