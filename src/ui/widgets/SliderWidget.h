#pragma once

#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/widgets/ParamBinding.h"
#include "ui/widgets/Syncable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's one slider: drawn by a slider look, bound to a parameter or any value, polling
// the parameter so that automation and modulation show while nobody touches it.
// Message thread only.
namespace vexa
{
class SliderWidget;

// A slider look, chosen by its style key. One look belongs to one slider (a copy is made with
// clone) and keeps no pointer to it: the slider is passed into every call.
class ISliderStyle
{
public:
    virtual ~ISliderStyle() = default;
    virtual void setup_slider (SliderWidget& slider) = 0;
    // Bound to a parameter: the normalised and the modulated normalised value.
    virtual void draw (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) = 0;
    // Bound to a plain value: the slider's proportion of length.
    virtual void draw_value (juce::Graphics& g, float value01, SliderWidget& slider) { draw (g, value01, value01, slider); }
    // Sets area and vertical from the slider's local bounds.
    virtual void resized (SliderWidget& slider, juce::Rectangle<float> bounds)
    {
        juce::ignoreUnused (slider);
        area = bounds;
        vertical = bounds.getHeight() > bounds.getWidth();
    }
    // Binds the look's own layout-script keys into the given object's maps.
    virtual void add_properties (Layoutable& target) { juce::ignoreUnused (target); }
    virtual void load_resources() {}
    virtual juce::String get_key() const = 0;
    virtual std::shared_ptr<ISliderStyle> clone() const = 0;

    bool vertical = false;
    juce::Rectangle<float> area;
};

class SliderSyncer : public juce::Slider::Listener, public virtual Receiver
{
public:
    SliderSyncer (std::shared_ptr<FloatValue> value, SliderWidget* slider, VexaUndoManager* undo);
    ~SliderSyncer() override;

    void init (std::shared_ptr<FloatValue> value, VexaUndoManager* undo);

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    SliderWidget* slider;
    FloatValueSyncer syncer;
    bool updating = false;

private:
    void _on_value (float x);
};

class SliderWidget : public juce::Slider, public Layoutable, public Syncable, public ParamBinding, public juce::Timer
{
public:
    SliderWidget (PluginUi* root, std::shared_ptr<ISliderStyle> prototype);
    ~SliderWidget() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool passes_drag_to_container() const override { return false; }
    // Null unbinds: no parameter, no syncer, no repaint timer.
    void sync_to (std::shared_ptr<PluginParam> param, VexaUndoManager* undo) override;
    void timerCallback() override;
    // Whether the bound parameter's value or modulated value moved since the last paint.
    bool has_unpainted_change() const;

    // Binds to any value without a parameter; the same value keeps the syncer it has.
    void sync_to (std::shared_ptr<FloatValue> value, VexaUndoManager* undo);
    juce::String get_synced_name() const;
    std::shared_ptr<PluginParam> get_bound_param() const override { return param; }

    std::shared_ptr<ISliderStyle> style;
    bool selected = false;
    std::shared_ptr<SliderSyncer> syncer;
    std::shared_ptr<PluginParam> param;
    float last_value01 = -1.0f;
    float last_modulated01 = -1.0f;
    float grab_size = 0.02f;
    float with_frame = 0.0f;
    NamedColour grab_clr { "bar_slider_grab" };
    NamedColour slider_back_clr { "bar_slider_back" };
    NamedColour bar_clr { "bar_slider_val" };
    NamedColour selected_clr { "slider_selected" };
    NamedColour selected_txt_clr { "slider_selected_text" };

private:
    float _modulated01 (float value01) const;
};
}
