/*
 * Draws a modulation visualiser block's values as dots in one centred column. A 50 ms timer calls
 * refresh_values, which copies the block's values into shown and repaints only when the count or
 * some value changed. paint reads shown, never the block's values.
 */
#include "ui/widgets/ModSysVisWid.h"

#include "blocks/catalogue/ModChainBlocks.h"

namespace vexa
{
ModSysVisWid::ModSysVisWid (PluginUi* root, ModSysVisBlock* b) : Layoutable (root, *this, LayoutGeometry {}), block (b)
{
    add_string_param ("clr", &clr.name);
    add_string_param ("clr_inact", &clr_inact.name);
    add_float_param ("size", &size);
    startTimer (50);
}

ModSysVisWid::~ModSysVisWid()
{
    stopTimer();
    unlink_all();
}

bool ModSysVisWid::refresh_values()
{
    // No block, or no value array yet, counts as unchanged.
    if (block == nullptr || block->values == nullptr)
        return false;
    const auto& values = *block->values;
    bool same = shown.size() == values.size();
    for (size_t i = 0; same && i < values.size(); ++i)
    {
        const float v = values[i].load (std::memory_order_relaxed);
        // NaN never equals itself, so a NaN always counts as a change.
        same = v == shown[i];
    }
    if (same)
        return false;
    // The values are read a second time for the copy, so shown can hold newer values than the ones
    // compared.
    shown.resize (values.size());
    for (size_t i = 0; i < values.size(); ++i)
        shown[i] = values[i].load (std::memory_order_relaxed);
    repaint();
    return true;
}

void ModSysVisWid::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const float h = (float) getHeight();
    const float d = (float) w * size;
    const bool bipolar = block != nullptr && block->bipolar.load (std::memory_order_relaxed);
    // A value of 0 puts the dot at the bottom when unipolar and at the middle when bipolar. With
    // height 100, width 50 and size 0.2, the dot is 10 across, and a unipolar 0.5 puts its top
    // edge at 45.
    const float base = bipolar ? (h - d) * 0.5f : h - d;
    const float x = (float) (w / 2) - d / 2.0f;
    g.setColour (clr.get());
    const int global_slot = (int) shown.size() - 1;
    for (int i = 0; i < (int) shown.size(); ++i)
    {
        // The last slot is drawn whether or not it is active; the other slots are drawn only while
        // active. Non-finite values are never drawn.
        if (i != global_slot && (block == nullptr || ! block->is_slot_active (i)))
            continue;
        if (! std::isfinite (shown[(size_t) i]))
            continue;
        g.fillEllipse (x, base - shown[(size_t) i] * (h - d), d, d);
    }
}
}
