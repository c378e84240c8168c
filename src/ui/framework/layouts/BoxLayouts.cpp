/*
 * The box layouts size their children in resized from each child's Layoutable geometry, and they
 * paint their back colour before the shared background. H_Layout and V_Layout split one axis by
 * weight. They keep a running remainder, so rounding loss goes to the last child. Layered_Layout
 * gives every child the whole area. FixedPosLayout uses fractions of its size. ArcLayout spreads
 * children along an arc, with each child's angle at the middle of its weight share.
 */
#include "ui/framework/layouts/BoxLayouts.h"

#include <cmath>

namespace vexa
{
namespace
{
const LayoutGeometry& geometry_of (juce::Component* child)
{
    // A child that is not a Layoutable is weighed with default geometry; debug builds also assert.
    static const LayoutGeometry defaults;
    auto* l = dynamic_cast<Layoutable*> (child);
    jassert (l != nullptr);  // only Layoutables are weighed
    return l != nullptr ? l->geometry : defaults;
}

// The share of `remaining` that weight gets of sum; the last child takes the rest. Weights that
// add up to nothing give nothing rather than a division by zero.
int share_of (float weight, float sum, int remaining, int n)
{
    // The last child takes whatever is left, even when all the weights are zero.
    if (n == 1)
        return remaining;
    if (sum == 0.0f)
        return 0;
    // Take weights 1, 1, 1 across 100 pixels: the first child gets 33, leaving 67 with a weight
    // sum of 2. The second gets 33, and the last gets the remaining 34.
    return (int) (weight / sum * (float) remaining);
}

void paint_box (Layoutable& l, const NamedColour& back, juce::Graphics& g, juce::Component& c)
{
    g.fillAll (back.get());
    paint_background (l, g, c);
}
}

H_Layout::H_Layout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, *this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

H_Layout::~H_Layout()
{
    unlink_all();
}

void H_Layout::resized()
{
    float sum = 0.0f;
    for (auto* child : getChildren())
        sum += geometry_of (child).W;
    int remaining = getWidth(), x = 0, n = getNumChildComponents();
    for (auto* child : getChildren())
    {
        const float weight = geometry_of (child).W;
        const int share = share_of (weight, sum, remaining, n);
        set_bounds_inside_margins (child, { x, 0, share, getHeight() });
        remaining -= share;
        x += share;
        --n;
        sum -= weight;
    }
}

void H_Layout::paint (juce::Graphics& g)
{
    paint_box (*this, back_clr, g, *this);
}

V_Layout::V_Layout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, *this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

V_Layout::~V_Layout()
{
    unlink_all();
}

void V_Layout::resized()
{
    float sum = 0.0f;
    for (auto* child : getChildren())
        sum += geometry_of (child).H;
    int remaining = getHeight(), y = 0, n = getNumChildComponents();
    for (auto* child : getChildren())
    {
        const float weight = geometry_of (child).H;
        int share = share_of (weight, sum, remaining, n);
        // Every child except the last gets at least one pixel.
        if (n > 1)
            share = juce::jmax (1, share);
        set_bounds_inside_margins (child, { 0, y, getWidth(), share });
        remaining -= share;
        y += share;
        --n;
        sum -= weight;
        // Once the remaining weight is zero the loop stops. Any zero-weight children after this
        // point keep their previous bounds.
        if (sum == 0.0f)
            break;
    }
}

void V_Layout::paint (juce::Graphics& g)
{
    paint_box (*this, back_clr, g, *this);
}

Layered_Layout::Layered_Layout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, *this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

Layered_Layout::~Layered_Layout()
{
    unlink_all();
}

void Layered_Layout::resized()
{
    for (auto* child : getChildren())
        set_bounds_inside_margins (child, getLocalBounds());
}

void Layered_Layout::paint (juce::Graphics& g)
{
    paint_box (*this, back_clr, g, *this);
}

FixedPosLayout::FixedPosLayout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, *this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

FixedPosLayout::~FixedPosLayout()
{
    unlink_all();
}

void FixedPosLayout::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    for (auto* child : getChildren())
    {
        const auto& g = geometry_of (child);
        // An X of -1 centres the child: at width 200 and W 0.5, x is (200 - 100) * 0.5 = 50.
        const int x = g.X == -1.0f ? (int) ((w - w * g.W) * 0.5f) : (int) (g.X * w);
        set_bounds_inside_margins (child, { x, (int) (h * g.Y), (int) (w * g.W), (int) (h * g.H) });
    }
}

void FixedPosLayout::paint (juce::Graphics& g)
{
    paint_box (*this, back_clr, g, *this);
}

ArcLayout::ArcLayout (PluginUi* editor) : Layoutable (editor, *this, LayoutGeometry {})
{
    const std::pair<const char*, float*> keys[] = { { "cx", &cx }, { "cy", &cy }, { "rad", &rad },
                                                    { "phi1", &phi1 }, { "phi2", &phi2 }, { "scale", &scale } };
    for (auto [key, field] : keys)
        add_float_param (key, field);
    add_string_param ("back_clr", &back_clr.name);
}

ArcLayout::~ArcLayout()
{
    unlink_all();
}

void ArcLayout::resized()
{
    const int w = getWidth(), h = getHeight();
    // cx and cy shift the centre from the middle by fractions of the size. The radius works out to
    // h * cy * rad, so cy 0 puts every child at the centre; at h 300, cy 0.5 and rad 1 the radius
    // is 150.
    const float centre_x = (float) w * cx + (float) (w / 2);
    const float centre_y = (float) h * cy + (float) (h / 2);
    const float radius = (centre_y - (float) (h / 2)) * rad;
    float total = 0.0f;
    for (auto* child : getChildren())
        total += geometry_of (child).W;

    int remaining = w, n = getNumChildComponents();
    float sum = total, accumulated = 0.0f;
    for (auto* child : getChildren())
    {
        const float weight = geometry_of (child).W;
        const int share = share_of (weight, sum, remaining, n);
        // The width follows the weight share, while the height is scale times the full height for
        // every child.
        const int cw = (int) ((float) share * scale);
        const int ch = (int) (scale * (float) h);
        // middle is the fraction of the total weight at the child's centre, and phi1 and phi2 are
        // measured in turns from the top. Two equal children with phi1 -0.25 and phi2 0.25 get
        // middles 0.25 and 0.75, which are -0.125 and 0.125 turns.
        const float middle = total != 0.0f ? (weight * 0.5f + accumulated) / total : 0.0f;
        const float angle = (middle * (phi2 - phi1) + phi1) * juce::MathConstants<float>::twoPi;
        const int x = (int) (std::sin (angle) * radius + centre_x - (float) cw * 0.5f);
        const int y = (int) (centre_y - std::cos (angle) * radius - (float) ch * 0.5f);
        set_bounds_inside_margins (child, { x, y, cw, ch });
        remaining -= share;
        sum -= weight;
        accumulated += weight;
        --n;
    }
}

void ArcLayout::paint (juce::Graphics& g)
{
    paint_box (*this, back_clr, g, *this);
}
}
