/*
 * Binds a slider to a FloatValue in both directions and draws it through a cloned look.
 * SliderSyncer maps the slider's range through the value's own range and writes snapped user moves
 * into the value. It also pushes value changes back into the slider, guarding with updating so
 * they do not echo. SliderWidget owns one syncer per bound value and keeps the bound parameter. It
 * polls that parameter every 33 ms and repaints when the plain or modulated value differs from
 * what was last drawn.
 */
#include "ui/widgets/SliderWidget.h"

#include "ui/framework/PaintBackground.h"

#include <cmath>

namespace vexa
{
// Listens to the value's changes before init so nothing set during init is missed.
SliderSyncer::SliderSyncer (std::shared_ptr<FloatValue> value, SliderWidget* s, VexaUndoManager* undo)
    : slider (s), syncer (value, undo)
{
    syncer._on_float_value_changed.connect (this, &SliderSyncer::_on_value);
    init (std::move (value), undo);
}

// Detaching the listener here keeps a destroyed syncer from receiving slider callbacks.
SliderSyncer::~SliderSyncer()
{
    unlink_all();
    slider->removeListener (this);
}

// The slider's text and range lambdas hold only a weak pointer. Once the value is gone they fall
// back to plain number parsing, plain formatting and identity mapping.
void SliderSyncer::init (std::shared_ptr<FloatValue> value, VexaUndoManager*)
{
    std::weak_ptr<FloatValue> weak = value;
    slider->valueFromTextFunction = [weak] (const juce::String& text) -> double
    {
        auto v = weak.lock();
        return v != nullptr && v->text_to_value ? (double) v->text_to_value (text) : text.getDoubleValue();
    };
    slider->textFromValueFunction = [weak] (double x) -> juce::String
    {
        auto v = weak.lock();
        return v != nullptr && v->value_to_text ? v->value_to_text ((float) x) : juce::String (x);
    };

    const auto& range = value->get_range();
    // Alt plus double-click returns to the value's default, clamped to 0..1, mapped into the range
    // and snapped to a legal step.
    slider->setDoubleClickReturnValue (
        true, (double) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value->get_default_value01()))),
        juce::ModifierKeys::altModifier);

    // The value's own range does the mapping, so a slider and its parameter never disagree on a step.
    juce::NormalisableRange<double> slider_range (
        (double) range.start, (double) range.end,
        [weak] (double, double, double x01) { auto v = weak.lock(); return v ? (double) v->get_range().convertFrom0to1 ((float) x01) : x01; },
        [weak] (double, double, double x) { auto v = weak.lock(); return v ? (double) v->get_range().convertTo0to1 ((float) x) : x; },
        [weak] (double, double, double x) { auto v = weak.lock(); return v ? (double) v->get_range().snapToLegalValue ((float) x) : x; });
    // Interval, skew and symmetricSkew are copied as well, so the slider's own range fields match
    // the value's range.
    slider_range.interval = (double) range.interval;
    slider_range.skew = (double) range.skew;
    slider_range.symmetricSkew = range.symmetricSkew;
    slider->setNormalisableRange (slider_range);

    slider->valueChanged();
    // Set without notification so binding does not write the value back.
    slider->setValue ((double) value->get_value(), juce::dontSendNotification);
    // Removing first keeps a second init from registering this listener twice.
    slider->removeListener (this);
    slider->addListener (this);
}

// While updating is set, sliderValueChanged ignores the slider's callback, so a value change is
// not written back into itself. The previous flag is restored to allow nesting.
void SliderSyncer::_on_value (float x)
{
    const bool was_updating = updating;
    updating = true;
    slider->setValue ((double) x, juce::sendNotificationSync);
    updating = was_updating;
}

// Right-button drags are ignored because right clicks go to the parent's menu. The slider position
// is snapped and normalised, and it is written only when it differs, so an unchanged position
// emits no value change.
void SliderSyncer::sliderValueChanged (juce::Slider*)
{
    if (updating || juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;
    const auto& range = syncer.value->get_range();
    const float u = range.convertTo0to1 (range.snapToLegalValue ((float) slider->getValue()));
    if (u != syncer.value->get_value01())
        syncer.value->set_value01 (u);
}

// Each drag is bracketed by begin_edit and end_edit on the syncer.
void SliderSyncer::sliderDragStarted (juce::Slider*)
{
    syncer.begin_edit();
}

void SliderSyncer::sliderDragEnded (juce::Slider*)
{
    syncer.end_edit();
}

// Colours are resolved once. Each slider clones the prototype so no look is shared. The
// velocity-mode settings let shift, ctrl or alt swap into velocity dragging.
SliderWidget::SliderWidget (PluginUi* root_ui, std::shared_ptr<ISliderStyle> prototype)
    : Layoutable (root_ui, *this, LayoutGeometry {}), Syncable (static_cast<Layoutable&> (*this))
{
    for (auto* c : { &grab_clr, &slider_back_clr, &bar_clr, &selected_clr, &selected_txt_clr })
        c->resolve();
    if (prototype != nullptr)
    {
        style = prototype->clone();
        style->setup_slider (*this);
    }
    setVelocityModeParameters (1.0, 1, 0.0, true,
                               (juce::ModifierKeys::Flags) (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
}

// The timer stops before the parameter is released, so no poll reads a reset param. The syncer's
// destructor detaches its listener.
SliderWidget::~SliderWidget()
{
    stopTimer();
    syncer.reset();
    param.reset();
    unlink_all();
}

// Right clicks skip the slider and go to the parent in the parent's coordinates.
void SliderWidget::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));
        return;
    }
    juce::Slider::mouseDown (e);
}

// Any of shift, ctrl or alt makes the wheel ten times finer.
void SliderWidget::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto w = wheel;
    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown())
    {
        w.deltaX *= 0.1f;
        w.deltaY *= 0.1f;
    }
    juce::Slider::mouseWheelMove (e, w);
}

// Requires a bound param. Example: value01 0.5, offset 0.3 and mod_scale 2 give 1.1, which is
// clamped to 1.
float SliderWidget::_modulated01 (float value01) const
{
    return juce::jlimit (0.0f, 1.0f, value01 + param->modulation.get_offset() * param->description.mod_scale);
}

// No look paints the whole slider red. With a parameter, the drawn values are stored for
// has_unpainted_change. Otherwise the look gets the slider's own proportion. The background is
// painted after the look.
void SliderWidget::paint (juce::Graphics& g)
{
    if (style == nullptr)
        g.fillAll (juce::Colour (0xFFFF0000u));
    else if (param != nullptr)
    {
        last_value01 = param->get_value01();
        last_modulated01 = _modulated01 (last_value01);
        style->draw (g, last_value01, last_modulated01, *this);
    }
    else
        style->draw_value (g, (float) valueToProportionOfLength (getValue()), *this);
    paint_background (*this, g, *this);
}

void SliderWidget::resized()
{
    juce::Slider::resized();
    if (style != nullptr)
        style->resized (*this, getLocalBounds().toFloat());
}

// Null unbinds and repaints without a value. Otherwise the float value is bound first and the
// tooltip is replaced only by a non-empty description. Polling then starts at 33 ms.
void SliderWidget::sync_to (std::shared_ptr<PluginParam> new_param, VexaUndoManager* undo)
{
    if (new_param == nullptr)
    {
        stopTimer();
        syncer.reset();
        param.reset();
        repaint();
        return;
    }
    sync_to (new_param->float_value, undo);
    if (new_param->description.description.isNotEmpty())
        set_tooltip (new_param->description.description);
    param = std::move (new_param);
    startTimer (33);
}

// The old syncer is destroyed before the new one is built, so its listener is gone before the new
// one attaches.
void SliderWidget::sync_to (std::shared_ptr<FloatValue> value, VexaUndoManager* undo)
{
    if (syncer != nullptr && syncer->syncer.value == value)
        return;
    syncer.reset();
    syncer = std::make_shared<SliderSyncer> (std::move (value), this, undo);
}

// Empty while no value is bound.
juce::String SliderWidget::get_synced_name() const
{
    return syncer != nullptr ? syncer->syncer.value->type_id : juce::String();
}

// last_value01 starts at -1, outside 0..1, so the first poll after binding always reports a
// change.
bool SliderWidget::has_unpainted_change() const
{
    if (param == nullptr)
        return false;
    const float v = param->get_value01();
    const float m = _modulated01 (v);
    return ! (v == last_value01 && m == last_modulated01);
}

// Polls instead of listening, so host automation and modulation appear without user input.
void SliderWidget::timerCallback()
{
    if (has_unpainted_change())
        repaint();
}
}
