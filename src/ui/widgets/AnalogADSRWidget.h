#pragma once

#include "core/Signal.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The envelope editor: attack, decay, sustain, release and the two slews shown in one picture and
// changed by dragging its handles or the spaces between them, each drag one undo step. The
// parameters drive the picture: every change of one of them reaches update_shape on the message
// thread. Message thread only.
namespace vexa
{
class AnalogADSRShape;
class ParamRegistry;
class PluginParam;

// The base draws a rendered envelope run; its handle ids are sample indices of that run.
class AnalogADSRWidget : public juce::Component, public Layoutable
{
public:
    // The parameters are prefix + "_A", "_D", "_S", "_R", "_ratio_a", "_ratio_dr".
    AnalogADSRWidget (PluginUi* editor, std::shared_ptr<ParamRegistry> registry, const juce::String& prefix);
    ~AnalogADSRWidget() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    virtual void draw_handle (juce::Graphics& g, juce::Rectangle<float> inner, int handle_id);
    virtual void update_shape();
    virtual juce::Rectangle<float> get_handle_bounds (juce::Rectangle<float> area, int handle_id) const;

    void connect_params();
    float get_margin() const { return (float) getHeight() * (thick + dot_size); }
    // Where the curve and the handles' centres live.
    juce::Rectangle<float> get_inner() const;
    // The square a press must land in to grab a handle (left and top edges inside).
    juce::Rectangle<float> get_hit_box (int handle_id) const;

    // The time warp of the rendered picture.
    float warp (float t) const;

    NamedColour line_clr { "shade5" };
    NamedColour dot_clr { "shade5" };
    NamedColour gap_clr { "panel_back_clr" };
    float dot_size = 0.03f;
    float thick = 0.01f;
    float gap_fact = 1.0f;
    float skew = 0.001f;
    float skew_off = 0.01f;

    std::shared_ptr<PluginParam> attack, decay, sustain, release, ratio_a, ratio_dr;
    std::shared_ptr<AnalogADSRShape> curve;
    // Shown before the first update_shape: no handles.
    int attack_id = -1, decay_id = -1, release_id = -1, end_id = -1;
    // 0 none, 1 attack, 2 decay and sustain, 3 release and sustain, 4 attack slew,
    // 5 decay and release slew, 6 sustain.
    int drag_mode = 0;
    float drag_start = -1.0f;
    Signal<> _on_shape_changed { "AnalogADSRWidget::_on_shape_changed" };
    PluginUi* editor;

private:
    void _begin (int mode, const juce::String& name, const std::shared_ptr<PluginParam>& dragged,
                 std::initializer_list<std::shared_ptr<PluginParam>> gestures);
};

// The picture computed straight from the parameter values: handles 1 attack peak, 2 end of decay,
// 3 start of release; the sustain part keeps a share of the width set by skew.
class AnalogADSRWidget2 : public AnalogADSRWidget
{
public:
    AnalogADSRWidget2 (PluginUi* editor, std::shared_ptr<ParamRegistry> registry, const juce::String& prefix);

    void paint (juce::Graphics& g) override;
    void draw_handle (juce::Graphics& g, juce::Rectangle<float> inner, int handle_id) override;
    void update_shape() override;
    juce::Rectangle<float> get_handle_bounds (juce::Rectangle<float> area, int handle_id) const override;
    // The envelope line.
    juce::Path make_path() const;
};
}
