#pragma once

#include "ui/framework/NamedColour.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <memory>

// The colours of the four layers of oscillator 1's iris picture: each layer's own colour pulled
// towards a named colour for each timbre control and made as opaque as the layer's share in the
// sound. Message thread only; parameters are read through their atomics.
namespace vexa
{
class ParamRegistry;
class PluginParam;

class IrisColours
{
public:
    IrisColours();

    // Stores base colour i, appending when the list is shorter; an equal value changes nothing.
    void set_base (int i, uint32_t colour);
    void set_values (float saw, float string_amount, float sq, float sync, float pure, float dirt, float brass,
                     float w0, float w1, float w2, float w3, float gain);
    // Computed colour i; 0 when there is none.
    uint32_t colour (int i) const;
    void recompute();

    juce::Array<uint32_t> base;
    juce::Array<uint32_t> colours;
    NamedColour saw { "saw_clr" };
    NamedColour sq { "sq_clr" };
    NamedColour string { "string_clr" };
    NamedColour sync { "sync_clr" };
    NamedColour pure { "pure_clr" };
    NamedColour dirt { "dirt_clr" };
    NamedColour brass { "brass_clr" };
    float saw_v = 0.0f;
    float string_v = 0.0f;
    float sq_v = 0.0f;
    float sync_v = 0.0f;
    float pure_v = 0.0f;
    float dirt_v = 0.0f;
    float brass_v = 0.0f;
    std::array<float, 4> weight { 0.0f, 0.0f, 0.0f, 0.0f };
    float gain_f = 1.0f;
    bool changed = true;

private:
    void _store (float& field, float value);
};

// Feeds oscillator 1's timbre controls, layer weights and output gain into an IrisColours.
class IrisColourUpdater : public juce::Timer
{
public:
    IrisColourUpdater (const ParamRegistry& registry, IrisColours* colours);
    ~IrisColourUpdater() override;

    void timerCallback() override;

    // The output gain factor for a normalised gain: full opacity from about 0.47 up.
    static float gain_factor (float gain01) noexcept;
    // The parameter's value01 plus its modulation, clamped to 0..1; 0 for a missing parameter.
    static float modulated01 (const PluginParam* param) noexcept;

    IrisColours* colours = nullptr;
    std::shared_ptr<PluginParam> p0, p1, p8, p7, pA, p3, brass, smooth, wtf, gain, mix, active;
};
}
