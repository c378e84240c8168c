/*
 * Turns four layer base colours and oscillator 1's modulated controls into four ARGB colours.
 * IrisColourUpdater's 50 ms timer reads the parameters and hands them to set_values. set_values
 * and set_base raise changed only when a stored value really differs. The owner checks changed and
 * calls recompute, which rebuilds colours and clears the flag, and colour(i) then serves the
 * result.
 */
#include "ui/widgets/IrisColours.h"

#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "sources/Wt4Player.h"

#include <cmath>

namespace vexa
{
namespace
{
// Clamps t at the ends: a t of 0 or below returns a exactly, and 1 or above returns b.
juce::Colour mix (juce::Colour a, juce::Colour b, float t)
{
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b;
    return a.interpolatedWith (b, t);
}

// Takes only the hue of the blend and keeps a's saturation, brightness and alpha, so the colour
// turns towards b without fading or darkening.
juce::Colour hue_towards (juce::Colour a, juce::Colour b, float t)
{
    return juce::Colour (mix (a, b, t).getHue(), a.getSaturation(), a.getBrightness(), a.getFloatAlpha());
}
}

IrisColours::IrisColours()
{
    for (auto* c : { &saw, &sq, &string, &sync, &pure, &dirt, &brass })
        c->resolve();
}

void IrisColours::set_base (int i, uint32_t value)
{
    if (i < 0)
        return;
    if (i >= base.size())
    {
        // Gaps are padded with 0: on an empty list, set_base (2, v) stores 0, 0, v.
        while (base.size() < i)
            base.add (0);
        base.add (value);
        changed = true;
        return;
    }
    if (base[i] != value)
    {
        base.set (i, value);
        changed = true;
    }
}

void IrisColours::_store (float& field, float value)
{
    if (field != value)
    {
        field = value;
        changed = true;
    }
}

void IrisColours::set_values (float saw_a, float string_a, float sq_a, float sync_a, float pure_a, float dirt_a,
                              float brass_a, float w0, float w1, float w2, float w3, float gain)
{
    _store (saw_v, saw_a);
    _store (string_v, string_a);
    _store (sq_v, sq_a);
    _store (sync_v, sync_a);
    _store (pure_v, pure_a);
    _store (dirt_v, dirt_a);
    _store (brass_v, brass_a);
    _store (weight[0], w0);
    _store (weight[1], w1);
    _store (weight[2], w2);
    _store (weight[3], w3);
    _store (gain_f, gain);
}

uint32_t IrisColours::colour (int i) const
{
    return juce::isPositiveAndBelow (i, colours.size()) ? colours.getUnchecked (i) : 0u;
}

void IrisColours::recompute()
{
    colours.clearQuick();
    for (int k = 0; k < 4; ++k)
    {
        // A missing base counts as transparent black, so the loop still yields four colours.
        const juce::Colour b = k < base.size() ? juce::Colour (base.getUnchecked (k)) : juce::Colour (0x00000000u);
        // The pure amount first blends towards the pure colour, then darkens it and raises its
        // saturation by up to 30 percent; each later control except dirt only turns the hue.
        auto c = mix (b, pure.get(), 0.2f * pure_v);
        c = hue_towards (c, pure.get(), 0.5f * pure_v);
        c = c.withLightness (juce::jmin (1.0f, (1.0f - 0.3f * pure_v) * c.getLightness()));
        c = c.withSaturation (juce::jmin (1.0f, (1.0f + 0.3f * pure_v) * c.getSaturation()));
        c = hue_towards (c, sq.get(), 0.5f * sq_v);
        c = hue_towards (c, saw.get(), 0.7f * saw_v);
        c = hue_towards (c, string.get(), 0.7f * string_v);
        c = hue_towards (c, brass.get(), 0.7f * brass_v);
        c = hue_towards (c, sync.get(), 0.7f * sync_v);
        c = mix (c, dirt.get(), 0.9f * dirt_v);
        // Brightening never goes below 1: with only saw at 1 the sum is 0.7 and brightness stays
        // as it is; with dirt at 1 it is 1.7, and brightness is scaled by 1.7 up to 1.
        const float lift = juce::jmax (1.0f, 0.7f * (saw_v + sq_v + string_v) + 1.7f * dirt_v + 1.4f * sync_v);
        c = c.withBrightness (juce::jmin (1.0f, lift * c.getBrightness()));
        // Ties to even, the default rounding mode.
        const float alpha = std::nearbyint ((weight[(size_t) k] + 0.05f) * 128.0f);
        // A weight of 0 still gives alpha 6 (0.05 × 128 = 6.4), a weight of 0.5 gives 70, and
        // weights from about 1.94 up reach the 255 cap.
        c = c.withAlpha (static_cast<juce::uint8> (juce::jlimit (0.0f, 255.0f, alpha)));
        colours.add (c.getARGB());
    }
    // Cleared only here, so the owner's check of changed sees every store made since the last
    // recompute.
    changed = false;
}

IrisColourUpdater::IrisColourUpdater (const ParamRegistry& registry, IrisColours* target) : colours (target)
{
    const auto get = [&registry] (const juce::String& id)
    {
        auto param = registry.get_param (id);
        if (param == nullptr)
        {
            // The picture then reads that control as 0.
            juce::Logger::writeToLog ("IrisColourUpdater: no parameter " + id);
        }
        return param;
    };
    // Each control feeds one amount in timerCallback: p0 saw, p8 string, p1 sq, p7 sync, pA pure,
    // p3 dirt.
    p0 = get ("osc1_p0");
    p1 = get ("osc1_p1");
    p8 = get ("osc1_p8");
    p7 = get ("osc1_p7");
    pA = get ("osc1_pA");
    p3 = get ("osc1_p3");
    brass = get ("osc1_brass");
    smooth = get ("osc1_smooth");
    wtf = get ("osc1_wtf");
    gain = get ("osc1_gain");
    mix = get ("osc_mix");
    active = get ("osc1_active");
    // Polls every 50 ms; the destructor stops the timer.
    startTimer (50);
}

IrisColourUpdater::~IrisColourUpdater()
{
    stopTimer();
}

float IrisColourUpdater::gain_factor (float gain01) noexcept
{
    // Gain 0 gives 0.39 and gain 0.2 gives 0.65, so even a silent output leaves the layers partly
    // visible.
    return juce::jlimit (0.0f, 1.0f, (gain01 + 0.3f) * 1.3f);
}

float IrisColourUpdater::modulated01 (const PluginParam* param) noexcept
{
    if (param == nullptr)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, param->get_value01() + param->modulation.get_offset() * param->description.mod_scale);
}

void IrisColourUpdater::timerCallback()
{
    if (colours == nullptr)
        return;
    // Without a wtf parameter the weights come from position 0. Each weight is then scaled by the
    // gain factor, so a quieter output also makes the layers fainter in recompute.
    const auto w = iris_pos_to_weights (wtf != nullptr ? wtf->get_modulated_value() : 0.0f);
    const float g = gain_factor (modulated01 (gain.get()));
    colours->set_values (modulated01 (p0.get()), modulated01 (p8.get()), modulated01 (p1.get()), modulated01 (p7.get()),
                         modulated01 (pA.get()), modulated01 (p3.get()), modulated01 (brass.get()),
                         w[0] * g, w[1] * g, w[2] * g, w[3] * g, g);
}
}
