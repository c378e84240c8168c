#pragma once

#include "params/IModSrc.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The live value bar of a modulation source: it polls the source's global value and repaints
// only when that value moved. Message thread only; the source's value is an atomic read.
namespace vexa
{
class ModSrcValueWidget : public juce::Component, public Layoutable, public juce::Timer
{
public:
    // An empty source draws nothing until one is assigned.
    ModSrcValueWidget (PluginUi* editor, std::shared_ptr<IModSrc> source);
    ~ModSrcValueWidget() override;

    void timerCallback() override;
    // Whether the value differs from the one last painted (a NaN always does).
    bool has_unpainted_change() const { return ! (value == last_painted); }
    void paint (juce::Graphics& g) override;

    // The bar as painted for the current value on a w x h widget.
    juce::Rectangle<int> bar_bounds (int w, int h) const;

    float value = 0.0f;
    bool bipolar = false;
    NamedColour bar_clr { "mod_src_value" };
    // Starts off any value a source can have, so the first tick paints.
    float last_painted = -666.6f;
    float bipolar_fact = 1.0f;
    // The owner may swap it at any time; the next tick reads the new one.
    std::shared_ptr<IModSrc> source;
};
}
