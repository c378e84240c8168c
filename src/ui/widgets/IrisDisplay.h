#pragma once

#include "ui/framework/Layoutable.h"
#include "ui/widgets/IrisColours.h"
#include "ui/widgets/styles/LinePatternLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// Oscillator 1's re-synthesised sound as an iris: four rings of radial lines (wavetable mode) or
// petals (grain mode), one per spectral layer, sized by the layer's envelope and coloured by the
// timbre controls. A fixed-seed jitter keeps the picture organic yet identical for equal input.
// Message thread only.
namespace vexa
{
struct IrisInfo;
class PluginParam;
class VexaUndoManager;

class IrisDisplay : public juce::Component, public Layoutable, public juce::Timer
{
public:
    explicit IrisDisplay (PluginUi* root);
    ~IrisDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Null clears the picture; a new sound's layer colours become the colour bases.
    void set_iris_data (std::shared_ptr<IrisInfo> info);
    void build();

    // An S-curve on 0..1.
    static float shape (float v) noexcept;

    float ri = 0.2f;
    float ro = 0.7f;
    float p_rnd = 0.1f;
    float r_rnd = 0.1f;
    float shift = 0.1f;
    float lines = 400.0f;
    float lightness = 1.0f;
    float alpha = 1.0f;

    IrisColours colours;
    // Only with an editor's model: the source of the timbre controls and of smooth.
    std::unique_ptr<IrisColourUpdater> updater;
    std::shared_ptr<IrisInfo> iris;
    std::array<juce::Path, 4> paths;
    float smooth = 0.0f;
    struct Last { float ri, ro, p_rnd, r_rnd, shift, lines, smooth; };
    Last last { -1, -1, -1, -1, -1, -1, -1 };
    bool redraw = true;
    bool pending = false;
    int countdown = 25;
};

// One hand from the iris centre for each sounding voice, at the voice's position in the sound.
// A vertical drag changes the position parameter inside one undo step; a double-click resets it.
class IrisPosDisplay : public juce::Component, public Layoutable, public juce::Timer
{
public:
    IrisPosDisplay (PluginUi* root, std::function<juce::Array<float>()> positions_source,
                    std::shared_ptr<PluginParam> position_param);
    ~IrisPosDisplay() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    std::function<juce::Array<float>()> positions_source;
    std::shared_ptr<PluginParam> position_param;
    // The editor's; null without one, and then drags make no undo steps.
    VexaUndoManager* undo = nullptr;
    juce::Array<float> positions;
    NamedColour pos_bar { "pos_bar" };
    NamedColour pos_bar_v2 { "pos_bar_v2" };
    int mode = -1;
    float drag_start = -1.0f;
};
}
