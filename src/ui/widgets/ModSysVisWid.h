#pragma once

#include "core/Signal.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The display of a modulation visualiser block: one dot per playing voice and one for the value
// without a voice, all in one column, placed by value. Message thread only: the audio thread
// writes the block's values, which the timer compares and copies without a lock.
namespace vexa
{
class ModSysVisBlock;

class ModSysVisWid : public juce::Component, public Layoutable, private juce::Timer
{
public:
    ModSysVisWid (PluginUi* root, ModSysVisBlock* block);
    ~ModSysVisWid() override;

    void paint (juce::Graphics& g) override;

    // Takes the block's values when they differ from the painted ones and repaints; true then.
    bool refresh_values();

    NamedColour clr { "acc_2" };
    // Kept for the layout; the display paints no inactive dots.
    NamedColour clr_inact { "shade2" };
    float size = 0.2f;
    ModSysVisBlock* block = nullptr;
    std::vector<float> shown;

private:
    void timerCallback() override { refresh_values(); }
};
}
