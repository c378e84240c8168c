#pragma once

#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/widgets/SliderWidget.h"
#include "ui/widgets/TextLabel.h"

#include <memory>

// A slider with its name under it, the control of the layout kinds "Slider" and
// "NonSelectableSlider". The selected one of the group "slider" shows its name in the selection
// colour. Message thread only.
namespace vexa
{
class LabeledSlider : public SelectableLayout<V_Layout>, public Syncable
{
public:
    LabeledSlider (PluginUi* root, bool selectable);
    ~LabeledSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void on_params_applied() override;
    void on_selection_changed (bool now_selected) override;
    void sync_to (std::shared_ptr<PluginParam> param, VexaUndoManager* undo) override;

    std::shared_ptr<SliderWidget> slider;
    std::shared_ptr<TextLabel> label;
    float label_h = 0.3f;
    // Exactly 1 hides the label.
    float hide_label = 0.0f;
    juce::String style_key;
    std::shared_ptr<PluginParam> param;
    NamedColour text_clr { "slider_normal_text" };
    juce::String bound_id;
    juce::String bound_name;
    // 0.5 or more: the label stays in the bar colour whatever the selection.
    float ignore_sel = 0.0f;

private:
    void _attach_style();
    const NamedColour& _label_colour() const;
    juce::StringArray style_float_keys, style_string_keys;
};
}
