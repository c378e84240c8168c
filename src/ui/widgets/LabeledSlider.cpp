/*
 * Joins a slider and its name label in one vertical layout driven by layout parameters. The
 * constructor binds parameter keys straight to fields of the slider, the label and this widget.
 * on_params_applied then attaches the look named by style and tracks that look's own keys, so they
 * can be dropped when the look changes. resized splits the height between label and slider, and
 * the selection and the bound plugin parameter set the label's colour, text and tooltip.
 */
#include "ui/widgets/LabeledSlider.h"

#include "params/PluginParam.h"
#include "ui/framework/PluginUi.h"
#include "ui/widgets/styles/SliderStyles.h"

#include <map>

namespace vexa
{
LabeledSlider::LabeledSlider (PluginUi* root_ui, bool selectable)
    : SelectableLayout<V_Layout> (root_ui, LayoutGeometry {}),
      Syncable (static_cast<Layoutable&> (*this)),
      slider (std::make_shared<SliderWidget> (root_ui, nullptr)),
      label (std::make_shared<TextLabel> (root_ui, juce::String()))
{
    sel_indicator_clr.name = "slider_sel_indicator";
    label->shrink_to_width = true;
    add_child (slider.get(), true);
    add_child (label.get(), true);

    add_float_param ("hide_label", &hide_label);
    add_float_param ("label_h", &label_h);
    add_float_param ("text_h", &label->text_h);
    add_string_param ("text_clr", &text_clr.name);
    // The bar margins write straight into the slider's geometry, so layout data places the bar
    // within the slider.
    add_float_param ("bar_margin_w", &slider->geometry.S);
    add_float_param ("bar_margin_h", &slider->geometry.V);
    add_float_param ("bar_margin_t", &slider->geometry.T);
    add_float_param ("bar_margin_b", &slider->geometry.B);
    add_string_param ("name", &label->text);
    add_string_param ("style", &style_key);
    add_string_param ("grab_clr", &slider->grab_clr.name);
    add_string_param ("slider_back_clr", &slider->slider_back_clr.name);
    add_string_param ("bar_clr", &slider->bar_clr.name);
    add_string_param ("selected_clr", &slider->selected_clr.name);
    add_string_param ("selected_txt_clr", &slider->selected_txt_clr.name);
    add_float_param ("grab_size", &slider->grab_size);
    add_float_param ("with_frame", &slider->with_frame);
    add_float_param ("h_just", &label->h_just);
    add_float_param ("v_just", &label->v_just);
    add_float_param ("ignore_sel", &ignore_sel);

    if (selectable && root_ui != nullptr)
        root_ui->add_to_selection_group ("slider", this);
}

LabeledSlider::~LabeledSlider()
{
    // The children hold connections to this widget's receiver side; they go first.
    removeAllChildren();
    label.reset();
    slider.reset();
    param.reset();
    unlink_all();
}

void LabeledSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::ignoreUnused (e);
    // A click that reaches this widget itself goes to the editor's on_empty_hook.
    if (root != nullptr)
        root->on_empty_hook();
}

void LabeledSlider::_attach_style()
{
    // With no style, or with the same look already attached, the current look and its bound keys
    // stay.
    if (style_key.isEmpty() || (slider->style != nullptr && slider->style->get_key() == style_key))
        return;

    // The keys only the old look bound would point into freed memory once it is gone.
    for (const auto& key : style_float_keys)
        float_params.remove (key);
    for (const auto& key : style_string_keys)
        string_params.remove (key);
    style_float_keys.clear();
    style_string_keys.clear();

    // A null look leaves the slider with no look, and its keys are already removed.
    slider->style = create_slider_style (style_key);
    if (slider->style == nullptr)
    {
        slider->repaint();
        return;
    }
    slider->style->setup_slider (*slider);

    // Any key the look binds (new, or pointing somewhere new) belongs to the look.
    std::map<juce::String, float*> floats_before;
    // Records every key's target before the look adds its own.
    std::map<juce::String, juce::String*> strings_before;
    for (juce::HashMap<juce::String, float*>::Iterator it (float_params); it.next();)
        floats_before[it.getKey()] = it.getValue();
    for (juce::HashMap<juce::String, juce::String*>::Iterator it (string_params); it.next();)
        strings_before[it.getKey()] = it.getValue();
    slider->style->add_properties (*this);
    for (juce::HashMap<juce::String, float*>::Iterator it (float_params); it.next();)
        if (floats_before[it.getKey()] != it.getValue())
            style_float_keys.add (it.getKey());
    for (juce::HashMap<juce::String, juce::String*>::Iterator it (string_params); it.next();)
        if (strings_before[it.getKey()] != it.getValue())
            style_string_keys.add (it.getKey());
    // The look is sized to the slider's current bounds at once instead of at the next resize.
    slider->style->resized (*slider, slider->getLocalBounds().toFloat());
    slider->repaint();
}

void LabeledSlider::on_params_applied()
{
    // The look is attached first, so load_resources reaches the look just attached.
    _attach_style();
    if (slider->style != nullptr)
        slider->style->load_resources();
    slider->set_tooltip (get_tooltip());
    label->set_tooltip (get_tooltip());
    // apply_params runs last, so the label picks up the text_h, justification and other values the
    // parameters have just set.
    label->apply_params();
}

void LabeledSlider::resized()
{
    // A resize keeps the selection colour of a selected slider.
    label->text_clr = _label_colour();
    // Only exactly 1 hides the label. With label_h 0.25 the label gets a quarter of the height and
    // the slider three quarters.
    if (hide_label != 1.0f)
    {
        label->geometry.H = label_h;
        slider->geometry.H = 1.0f - label_h;
        label->setVisible (true);
    }
    else
    {
        // The hidden label takes no room, and the slider takes the whole widget.
        label->geometry.W = label->geometry.H = 0.0f;
        slider->geometry.W = slider->geometry.H = 1.0f;
        label->setVisible (false);
    }
    V_Layout::resized();

    // The slider's look knows only after its own resize whether it stands upright; a horizontal
    // bar's name lines up with the bar.
    const float margin_before = label->geometry.S;
    const bool upright = slider->style != nullptr && slider->style->vertical;
    if (style_key == "bar")
        label->h_just = upright ? 0.0f : -1.0f;
    label->geometry.S = upright ? 0.0f : slider->geometry.S;
    // A second layout runs only when the margin moved.
    if (label->geometry.S != margin_before)
        V_Layout::resized();
    label->apply_params();
}

const NamedColour& LabeledSlider::_label_colour() const
{
    // An ignore_sel of 0.5 or more keeps the label in the bar colour whatever the selection.
    if (ignore_sel >= 0.5f)
        return slider->bar_clr;
    // A greyed-out slider shows the normal text colour even when it is selected.
    return slider->selected && ! is_greyed_out() ? slider->selected_txt_clr : text_clr;
}

void LabeledSlider::on_selection_changed (bool now_selected)
{
    slider->selected = now_selected;
    const NamedColour& colour = _label_colour();
    // Copied only when the name differs.
    if (colour.name != label->text_clr.name)
        label->text_clr = colour;
    label->repaint();
    repaint();
    slider->repaint();
}

void LabeledSlider::sync_to (std::shared_ptr<PluginParam> new_param, VexaUndoManager* undo)
{
    // For the same parameter nothing happens, so the slider is not synced again.
    if (new_param == param)
        return;
    slider->sync_to (new_param, undo);
    param = std::move (new_param);
    // A null parameter unbinds the slider but leaves the label text, bound id and tooltip as they
    // were.
    if (param == nullptr)
        return;
    bound_id = param->description.id;
    bound_name = param->float_value->undo_name;
    // The label shows the short name registered for the id.
    label->set_text (ParamDescription::find (bound_id).short_name);
    // An empty description keeps whatever tooltip was set before.
    if (param->description.description.isNotEmpty())
        set_tooltip (param->description.description);
}
}
