#pragma once

#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Small displays inside block widgets: the micro-looper's playheads and the curve block's
// transfer curve. Both poll on the message thread and repaint only on change.
namespace vexa
{
class PluginParam;

// One row of dots for each loop slot; the dot at the slot's play column is lit.
class LooperMatrix : public juce::Component, public Layoutable, public juce::Timer
{
public:
    // source (width): the play column of each slot at that many columns, -1 for an empty slot.
    LooperMatrix (PluginUi* root, std::function<juce::Array<int> (int)> source);
    ~LooperMatrix() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    std::function<juce::Array<int> (int)> source;
    juce::Array<int> columns;
    NamedColour off { "shade4" };
    NamedColour on { "green" };
    int n_rows = 6;
    int n_cols = 6;
    float size = 0.5f;
    juce::Array<juce::Rectangle<float>> cells;
};

// y = x to the power curvature^(-value), for the curve parameter's modulated value.
class CurveMapWidget : public juce::Component, public Layoutable, public juce::Timer
{
public:
    CurveMapWidget (PluginUi* root, std::shared_ptr<PluginParam> param);
    ~CurveMapWidget() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The plotted curve for the current size and value.
    juce::Path make_curve() const;

    std::shared_ptr<PluginParam> param;
    NamedColour line { "shade6" };
    float thick = 2.0f;
    float curvature = 2.0f;
    float value = -1000.0f;
};
}
