#pragma once

#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/framework/PaintBackground.h"
#include "ui/framework/Selection.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The layout containers of the layout script. Each places all its children (visible or not,
// in child order) by their weights in its resized(), with their margins applied inside their
// cells, and paints back_clr and its frame. Message thread only.
namespace vexa
{
// Kind "HL": a row; each child's width is its share of what the children before it left.
class H_Layout : public juce::Component, public Layoutable
{
public:
    H_Layout (PluginUi* editor, const LayoutGeometry& geometry);
    ~H_Layout() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    NamedColour back_clr { "invisible" };
};

// Kind "VL": a column; every share but the last is at least 1 px, and once the remaining
// weight is exactly 0 the children after are not placed.
class V_Layout : public juce::Component, public Layoutable
{
public:
    V_Layout (PluginUi* editor, const LayoutGeometry& geometry);
    ~V_Layout() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    NamedColour back_clr { "invisible" };
};

// Kind "LL": every child covers the whole area; children need not be Layoutables.
class Layered_Layout : public juce::Component, public Layoutable
{
public:
    Layered_Layout (PluginUi* editor, const LayoutGeometry& geometry);
    ~Layered_Layout() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    NamedColour back_clr { "invisible" };
};

// Kind "FPL": each child at its own X, Y, W, H as fractions of the container; X exactly -1 centres it.
class FixedPosLayout : public juce::Component, public Layoutable
{
public:
    FixedPosLayout (PluginUi* editor, const LayoutGeometry& geometry);
    ~FixedPosLayout() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    NamedColour back_clr { "invisible" };
};

// Kind "ArcLayout": the children on an arc, each at the middle of its weight interval.
class ArcLayout : public juce::Component, public Layoutable
{
public:
    explicit ArcLayout (PluginUi* editor);
    ~ArcLayout() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    float cx = 0.0f;     // container widths from the horizontal middle
    float cy = 2.0f;     // container heights below the vertical middle
    float rad = 1.0f;
    float phi1 = -0.2f;  // turns, 0 straight up, clockwise
    float phi2 = 0.2f;
    float scale = 0.9f;  // size of the children's cells
    NamedColour back_clr { "invisible" };
};

// Kinds "SHL" and "SVL": a row or column that is a member of a selection group and shows
// corner brackets while selected. No background fill.
template <typename L>
class SelectableLayout : public L, public Selectable
{
public:
    SelectableLayout (PluginUi* editor, const LayoutGeometry& geometry) : L (editor, geometry) {}
    ~SelectableLayout() override { Selectable::unlink_all(); }

    void paint (juce::Graphics& g) override
    {
        if (selected)
            _paint_brackets (g);
        paint_background (*this, g, *this);
    }

    void on_selection_changed (bool) override { this->repaint(); }

    NamedColour sel_indicator_clr { "sel_indicator_default" };

private:
    void _paint_brackets (juce::Graphics& g)
    {
        const float w = (float) this->getWidth(), h = (float) this->getHeight();
        const float t = juce::jmax (juce::jmin (w, h) / 15.0f, 1.0f);
        const float a = juce::jmin (w, h) * 0.2f;
        g.setColour (sel_indicator_clr.get());
        const float lines[8][4] = { { 0, 0, a, 0 }, { 0, 0, 0, a }, { w, 0, w - a, 0 }, { w, 0, w, a },
                                    { 0, h, a, h }, { 0, h, 0, h - a }, { w, h, w - a, h }, { w, h, w, h - a } };
        for (auto& line : lines)
            g.drawLine (line[0], line[1], line[2], line[3], t);
    }
};
}
