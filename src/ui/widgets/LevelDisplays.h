#pragma once

#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Read-only displays of what the audio side does: output levels, recent clipping or limiting,
// and which voices sound. Each polls atomics of the audio side on the message thread with its
// own timer and repaints only when its reading changed, so a silent instrument paints nothing.
namespace vexa
{
class PeakMeter;
class Synth;

// An LED bar growing left to right; the top 12 dB of the meter's scale is the hot zone.
class LevelDisplay : public juce::Component, public Layoutable, public juce::Timer
{
public:
    LevelDisplay (PluginUi* root, std::shared_ptr<PeakMeter> meter);
    ~LevelDisplay() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    std::shared_ptr<PeakMeter> meter;
    NamedColour active { "shade7" };
    NamedColour inactive { "shade3" };
    NamedColour hot { "shade4" };
    NamedColour clipped { "red" };
    NamedColour hot_clipped { "alarm_red" };
    float n_leds = 50.0f;
    // The level the last paint used; -1 before the first.
    float last_level = -1.0f;
};

// A centred dot whose colour tells the overload state: 0 none, 1 limited, 2 clipped, recently.
class ClipIndicator : public juce::Component, public Layoutable, public juce::Timer
{
public:
    ClipIndicator (PluginUi* root, std::function<int()> source);
    ~ClipIndicator() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    std::function<int()> source;
    NamedColour clr0 { "clip_0_clr" };
    NamedColour clr1 { "clip_1_clr" };
    NamedColour clr2 { "clip_2_clr" };
    int last_state = -1;

private:
    int _read_state() const;
};

// A grid of dots, one for each of the synthesiser's first voices: filled while a note is held,
// a ring while the tail sounds, idle otherwise.
class VoiceActivity : public juce::Component, public Layoutable, public juce::Timer
{
public:
    // The synthesiser is the editor's model's; without an editor there is none until one is set.
    explicit VoiceActivity (PluginUi* root);
    VoiceActivity (PluginUi* root, std::shared_ptr<Synth> synth);
    ~VoiceActivity() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // 0 idle, 1 sounding, 2 released, for the voices the grid has cells for.
    juce::Array<int> collect_states() const;

    NamedColour active { "active_voice_clr" };
    NamedColour inactive { "inactive_voice_clr" };
    NamedColour semiactive { "semiactive_voice_clr" };
    NamedColour disabled { "disabled_voice_clr" };
    float n_rows = 2.0f;
    float n_cols = 12.0f;
    float space = 0.5f;
    std::shared_ptr<Synth> synth;
    juce::Array<int> states;

private:
    void _bind_keys();
};
}
