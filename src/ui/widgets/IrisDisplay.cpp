/*
 * Builds and paints the iris and the voice-position hands. IrisDisplay's 50 ms timer decides
 * whether the geometry must be rebuilt (size, layout values, smooth or a pending build) and
 * whether the colours must be recomputed. build fills four paths, one per layer, from the layer
 * envelopes, and paint fills or strokes each one with a radial gradient in its layer colour.
 * IrisPosDisplay polls a source of voice positions and repaints only when they change. It turns a
 * vertical drag into one gesture and one undo transaction on the position parameter.
 */
#include "ui/widgets/IrisDisplay.h"

#include "model/TheModel.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "core/VexaUndoManager.h"
#include "sources/NMFSet.h"
#include "ui/framework/PluginUi.h"

#include <cmath>

namespace vexa
{
// Runs v through S twice and clamps the result to 0..1; build passes envelope values through it to
// get each line's length.
float IrisDisplay::shape (float v) noexcept
{
    const auto S = [] (float x) { return fast_cos_turns (x / 4.0f - 0.25f); };
    return juce::jlimit (0.0f, 1.0f, S (S (v)));
}

IrisDisplay::IrisDisplay (PluginUi* root_ui) : Layoutable (root_ui, *this, LayoutGeometry {})
{
    // The updater needs the model's registry. Without any of root, model or registry there is no
    // updater, smooth stays 0 and the colour amounts keep their defaults.
    if (root_ui != nullptr)
        if (auto model = root_ui->get_the_model())
            if (model->param_registry != nullptr)
                updater = std::make_unique<IrisColourUpdater> (*model->param_registry, &colours);
    add_float_param ("ri", &ri);
    add_float_param ("ro", &ro);
    add_float_param ("p_rnd", &p_rnd);
    add_float_param ("r_rnd", &r_rnd);
    add_float_param ("shift", &shift);
    add_float_param ("lines", &lines);
    add_float_param ("lightness", &lightness);
    add_float_param ("alpha", &alpha);
    // Caches paint's output as an image, so paint runs again only after this component is
    // repainted.
    setBufferedToImage (true);
    startTimer (50);
}

IrisDisplay::~IrisDisplay()
{
    stopTimer();
    unlink_all();
}

void IrisDisplay::set_iris_data (std::shared_ptr<IrisInfo> info)
{
    iris = std::move (info);
    if (iris != nullptr)
    {
        // Reads layers 0 to 3, so the info must hold at least four layers.
        for (int k = 0; k < 4; ++k)
            colours.set_base (k, iris->layers[(size_t) k].colour.getARGB());
        set_tooltip (iris->name);
    }
    // The next tick rebuilds the paths. A null iris leaves the bases and tooltip as they were, and
    // paint then draws nothing.
    redraw = true;
}

void IrisDisplay::resized()
{
    redraw = true;
    // Runs a tick at once, so the paths match the new size without waiting up to 50 ms.
    timerCallback();
}

void IrisDisplay::timerCallback()
{
    // pending marks a build skipped while hidden; it is redone once the widget shows.
    if (isShowing() && pending)
        redraw = true;
    smooth = updater != nullptr && updater->smooth != nullptr ? updater->smooth->get_modulated_value() : 0.0f;
    // lightness and alpha are not compared here because they act only in paint.
    if (ri != last.ri || ro != last.ro || p_rnd != last.p_rnd || r_rnd != last.r_rnd || shift != last.shift
        || lines != last.lines)
        redraw = true;
    if (smooth != last.smooth || redraw)
        build();
    if (colours.changed)
    {
        // While greyed out the recompute is held back. Starting from 25 the count must run past 0,
        // so 26 ticks (about 1.3 s) are skipped and the 27th recomputes. When the widget is not
        // greyed out it recomputes at once, and either way the count restarts at 25.
        const int c = countdown--;
        if (c >= 0 && is_greyed_out())
            return;
        colours.recompute();
        repaint();
        countdown = 25;
    }
}

void IrisDisplay::build()
{
    if (! isShowing())
    {
        pending = true;
        return;
    }
    pending = false;
    // Integer halves of width and height: a widget 201 pixels wide gets cx 100. R serves as both
    // the centre y and the unit of ri and ro.
    const float cx = static_cast<float> (getWidth() / 2);
    const float R = static_cast<float> (getHeight() / 2);
    const float s = smooth;
    // Petal half-width: a height of 200 gives 2 px at smooth 0 and 4 px at smooth 1.
    const float f = static_cast<float> (getHeight()) * 0.01f * (s + 1.0f);
    if (iris == nullptr)
        return;
    // The fixed seed gives the same jitter on every build. The draws come in a fixed order, so
    // adding or removing a nextFloat call shifts the jitter of every later line.
    juce::Random rnd (724893127983LL);
    // Truncates: 400.7 lines make 400, and 0 or below makes none.
    const int n_lines = lines > 0.0f ? static_cast<int> (lines) : 0;
    const auto point = [&] (float r, float u) {
        return juce::Point<float> (cx + r * fast_cos_turns (u - 0.25f), R - r * fast_cos_turns (u));
    };
    for (int k = 0; k < 4; ++k)
    {
        auto& path = paths[(size_t) k];
        path.clear();
        const auto& layer = iris->layers[(size_t) k];
        const auto& a = layer.env;
        const auto& b = layer.smooth_env;
        const int na = static_cast<int> (a.size());
        // Out-of-range indexes, including any index into an empty envelope, read as 0.
        const auto at = [] (const std::vector<float>& v, int i) {
            return juce::isPositiveAndBelow (i, static_cast<int> (v.size())) ? v[(size_t) i] : 0.0f;
        };
        if (iris->mode == 2)
        {
            // Grain mode takes every third position and offsets each layer by k, so the four
            // layers interleave. With 400 lines each layer gets 134 petals, and the first petal of
            // layer 1 sits at u = 1/403.
            for (int off = 0; off < n_lines; off += 3)
            {
                const float u = static_cast<float> (off + k) / (lines + 3.0f);
                const float amp = shape (at (a, static_cast<int> (static_cast<float> (na - 1) * u)));
                const float inner = ri * (1.0f + r_rnd * rnd.nextFloat());
                const float outer = inner + (ro * (1.0f + r_rnd * rnd.nextFloat()) - inner) * amp;
                juce::Path petal;
                // Each petal is an ellipse along the radius from inner to outer (in units of R),
                // then rotated by u turns about the centre.
                petal.addEllipse (cx - f, (1.0f - outer) * R, 2.0f * f, (outer - inner) * R);
                path.addPath (petal, juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * u, cx, R));
            }
        }
        else
        {
            for (int j = 0; j < n_lines; ++j)
            {
                // One line has no span to spread over: it stands at angle 0.
                const float p = n_lines > 1 ? static_cast<float> (j) / (lines - 1.0f) : 0.0f;
                const int idx = static_cast<int> (static_cast<float> (na - 1) * p);
                // s blends the raw envelope towards the smoothed one: s = 0.25 takes three
                // quarters raw and one quarter smoothed.
                const float amp = shape ((1.0f - s) * at (a, idx) + s * at (b, idx));
                // The small offset per layer keeps the four layers' lines from lying exactly on
                // each other; p_rnd adds up to 0.1 × p_rnd of angle jitter.
                const float t = p + 0.001f * static_cast<float> (k) + 0.1f * p_rnd * rnd.nextFloat();
                const float inner = ri * (1.0f + r_rnd * rnd.nextFloat());
                // The line runs from the jittered inner radius towards the jittered outer one in
                // proportion to amp; amp 0 gives a zero-length line at inner.
                const float outer = inner + (ro * (1.0f + r_rnd * rnd.nextFloat()) - inner) * amp;
                path.startNewSubPath (point (inner * R, t));
                path.lineTo (point (outer * R, t));
            }
        }
    }
    redraw = false;
    // Remembers the inputs, so a later tick rebuilds only when one of them changes.
    last = { ri, ro, p_rnd, r_rnd, shift, lines, s };
    repaint();
}

void IrisDisplay::paint (juce::Graphics& g)
{
    if (iris == nullptr)
        return;
    const float cx = static_cast<float> (getWidth() / 2);
    const float cy = static_cast<float> (getHeight() / 2);
    const bool grain = iris->mode == 2;
    for (int k = 0; k < 4; ++k)
    {
        const juce::Colour h (colours.colour (k));
        // The widget's alpha scales each layer's computed opacity, which already carries the layer
        // weight and the gain.
        const float a = juce::jlimit (0.0f, 1.0f, h.getFloatAlpha() * alpha);
        const auto c1 = h.withLightness (juce::jmin (1.0f, h.getLightness() * lightness)).withAlpha (a);
        const auto c2 = c1.withSaturation (juce::jmin (1.0f, c1.getSaturation() * 2.0f));
        auto c3 = c2.withBrightness (juce::jmin (1.0f, c2.getBrightness() * 2.5f));
        if (grain)
            c3 = c3.withAlpha (static_cast<juce::uint8> (juce::roundToInt (c3.getAlpha() * 0.7f)));
        const auto c_in = c1.withAlpha (static_cast<juce::uint8> (juce::roundToInt (c1.getAlpha() * 0.1f)));
        const auto c_out = c1.withAlpha (static_cast<juce::uint8> (0));
        // The radial gradient runs from the centre out to min(cx, cy): 10 percent opacity up to
        // 0.2 of the radius, the brightened colour at 0.4, then fading to transparent at the edge.
        juce::ColourGradient gradient (c_in, cx, cy, c_out, cx + juce::jmin (cx, cy), cy, true);
        gradient.addColour (0.2, c_in);
        gradient.addColour (0.4, c3);
        g.setGradientFill (gradient);
        // Weight 0 draws the layer at 60 percent size, and weights of 0.4 and above draw it at
        // full size; the scaling is about the centre.
        const float sc = juce::jlimit (0.6f, 1.0f, colours.weight[(size_t) k] + 0.6f);
        // The saved state keeps each layer's scale from affecting the next layer.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (sc, sc, cx, cy));
        if (grain)
            g.fillPath (paths[(size_t) k]);
        else
            g.strokePath (paths[(size_t) k], juce::PathStrokeType (1.0f));
    }
}

IrisPosDisplay::IrisPosDisplay (PluginUi* root_ui, std::function<juce::Array<float>()> source,
                                std::shared_ptr<PluginParam> param)
    : Layoutable (root_ui, *this, LayoutGeometry {}), positions_source (std::move (source)),
      position_param (std::move (param))
{
    if (root_ui != nullptr)
        undo = root_ui->undo_manager;
    startTimer (50);
}

IrisPosDisplay::~IrisPosDisplay()
{
    stopTimer();
    unlink_all();
}

void IrisPosDisplay::timerCallback()
{
    // A greyed-out widget shows no hands. The positions are cleared once, and a repaint happens
    // only if there were any.
    if (is_greyed_out())
    {
        if (! positions.isEmpty())
        {
            positions.clear();
            repaint();
        }
        return;
    }
    if (! positions_source)
        return;
    auto now = positions_source();
    // Comparing element by element avoids a repaint on every tick while the voices stand still.
    bool same = now.size() == positions.size();
    for (int i = 0; same && i < now.size(); ++i)
        same = now.getUnchecked (i) == positions.getUnchecked (i);
    if (same)
        return;
    positions = std::move (now);
    repaint();
}

void IrisPosDisplay::paint (juce::Graphics& g)
{
    g.setColour (mode == 2 ? pos_bar_v2.get() : pos_bar.get());
    const float cx = static_cast<float> (getWidth() / 2);
    const float R = static_cast<float> (getHeight() / 2);
    for (const float d : positions)
        if (d != -1.0f)
            g.drawLine (cx, R, cx + R * fast_cos_turns (d - 0.25f), R - R * fast_cos_turns (d), 2.0f);
}

void IrisPosDisplay::mouseDown (const juce::MouseEvent&)
{
    // A drag_start other than -1 means a drag is already open, so a second press opens no second
    // transaction or gesture.
    if (position_param == nullptr || drag_start != -1.0f)
        return;
    if (root != nullptr)
        root->select_param_widget (position_param->description.id);
    // Unbounded movement keeps the drag going past the edge of the screen.
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (true);
    if (undo != nullptr)
        undo->begin_transaction ("Change IRIS-position.");
    drag_start = juce::jlimit (0.0f, 1.0f, position_param->get_value01());
    position_param->float_value->begin_gesture();
}

void IrisPosDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (position_param == nullptr || drag_start == -1.0f || getHeight() <= 0)
        return;
    const float dy = static_cast<float> (e.getPosition().y - e.getMouseDownY());
    // Dragging up raises the value, and 0.7 × height pixels span the full range. With height 100,
    // a drag starting at 0.3 and moving up 35 px gives 0.3 + 35/70 = 0.8.
    position_param->float_value->set_value01 (
        juce::jlimit (0.0f, 1.0f, drag_start - dy / (0.7f * static_cast<float> (getHeight()))));
}

void IrisPosDisplay::mouseUp (const juce::MouseEvent&)
{
    // Only a value stored by mouseDown lies in 0..1; the -1 of no open drag returns here.
    if (position_param == nullptr || drag_start < 0.0f || drag_start > 1.0f)
        return;
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (false);
    position_param->float_value->end_gesture();
    if (undo != nullptr)
        undo->end_transaction();
    // Back to -1, so the next press may open a new drag.
    drag_start = -1.0f;
}

void IrisPosDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    // Ignored during a drag; the reset forms its own undo step.
    if (position_param == nullptr || drag_start != -1.0f)
        return;
    if (undo != nullptr)
        undo->begin_transaction ("Reset IRIS-position.");
    position_param->float_value->reset_to_default();
    if (undo != nullptr)
        undo->end_transaction();
}
}
