/*
 * Produces the text a labeled slider's label shows. The enable overloads show the converted value
 * while the slider is dragged and put back a resting text on mouse up. show_always keeps the value
 * in the label at all times. The two create_ functions build the value-to-text conversions those
 * handlers call, and SyncRateTable with _lfo_rate_text turn tempo-synced rates into names. Every
 * handler reads slider->param when it fires, so it follows whatever parameter is bound at that
 * moment.
 */
#include "ui/widgets/SliderValueDisplay.h"

#include "engine/Model.h"
#include "params/PluginParam.h"
#include "ui/framework/PluginUi.h"

#include <cmath>

namespace vexa
{
namespace
{
// Null param means the slider is unbound; the caller's fallback text is returned then.
juce::String short_name_of (const LabeledSlider* slider, const juce::String& unbound)
{
    return slider->param != nullptr ? slider->param->description.short_name : unbound;
}

// A value as its number: fixed point with decimals, else the nearest whole number.
juce::String number_text (float value, int decimals)
{
    // Zero decimals rounds to a whole number, so 2.6 gives "3" and -0.4 gives "0".
    return decimals != 0 ? juce::String (value, decimals) : juce::String ((juce::int64) std::round (value));
}
}

// The conversion is copied into the handler. An unbound slider leaves the label untouched while
// dragged.
void SliderValuesDisplayer::_connect_drag (Receiver* owner, LabeledSlider* slider, TextLabel* label, ValueConversion conversion)
{
    // The connection is tied to owner, so it ends when owner does.
    slider->observer._on_mouse_drag.add_connection (owner, [slider, label, conversion]
    {
        if (slider->param != nullptr)
            label->set_text (conversion (slider->param->get_value()));
    });
}

// Null owner or slider connects nothing. The slider's own label is used, and on release it shows
// the short name, or "unsynced" while no parameter is bound.
void SliderValuesDisplayer::enable (Receiver* owner, LabeledSlider* slider)
{
    if (owner == nullptr || slider == nullptr)
        return;
    // The text lambda is evaluated at each mouse up, not here, so a parameter bound later supplies
    // its own name.
    enable (owner, slider, slider->label.get(), [slider] { return short_name_of (slider, "unsynced"); },
            create_normal_conversion_function (slider));
}

// On drag the label shows the converted value; on mouse up it shows text() as evaluated at that
// moment.
void SliderValuesDisplayer::enable (Receiver* owner, LabeledSlider* slider, TextLabel* label, std::function<juce::String()> text,
                                    ValueConversion conversion)
{
    if (owner == nullptr || slider == nullptr || label == nullptr)
        return;
    _connect_drag (owner, slider, label, std::move (conversion));
    slider->observer._on_mouse_up.add_connection (owner, [label, text] { label->set_text (text()); });
}

// Wraps the fixed string in a lambda so it can share the std::function overload.
void SliderValuesDisplayer::enable (Receiver* owner, LabeledSlider* slider, TextLabel* label, const juce::String& text,
                                    ValueConversion conversion)
{
    enable (owner, slider, label, [text] { return text; }, std::move (conversion));
}

// The same drag handler as the other overloads, but the release text is the short name, or an
// empty string while unbound.
void SliderValuesDisplayer::enable (Receiver* owner, LabeledSlider* slider, ValueConversion conversion)
{
    if (owner == nullptr || slider == nullptr)
        return;
    auto* label = slider->label.get();
    _connect_drag (owner, slider, label, std::move (conversion));
    slider->observer._on_mouse_up.add_connection (owner, [slider, label] { label->set_text (short_name_of (slider, {})); });
}

// Connects the drag handler as well, so the label also refreshes while the mouse moves.
void SliderValuesDisplayer::show_always (Receiver* owner, LabeledSlider* slider, ValueConversion conversion)
{
    if (owner == nullptr || slider == nullptr)
        return;
    _connect_drag (owner, slider, slider->label.get(), conversion);
    const auto update = [slider, conversion]
    {
        if (slider->param != nullptr)
            slider->label->set_text (conversion (slider->param->get_value()));
    };
    // Only the parameter bound at this call is watched for value changes. Its changes arrive
    // asynchronously, and update() then reads whichever parameter the slider has.
    if (slider->param != nullptr)
        slider->param->float_value->_on_value01_changed.connect_async (owner, [update] (float) { update(); });
    // Fills the label at once rather than waiting for the first change.
    update();
}

void SliderValuesDisplayer::show_always (Receiver* owner, LabeledSlider* slider, const juce::String& prefix, const juce::String& suffix)
{
    show_always (owner, slider, create_prefix_suffix_conversion (slider, prefix, suffix));
}

// Bound: formats through format_param_value with the parameter's id, decimals and unit label. The
// model is null when the slider has no root. Unbound: the raw value with one decimal.
ValueConversion SliderValuesDisplayer::create_normal_conversion_function (LabeledSlider* slider)
{
    return [slider] (float v) -> juce::String
    {
        if (slider->param == nullptr)
            return juce::String (v, 1);
        const auto& d = slider->param->description;
        auto model = slider->root != nullptr ? slider->root->get_model() : nullptr;
        return format_param_value (d.id, model.get(), v, d.decimals, d.label);
    };
}

// The number gets no sign when the parameter's range cannot go below zero, and a lone zero
// disappears. With decimals 0: v = 3.4 on a range from -12 gives prefix + "+3" + suffix, and v =
// 0.2 gives prefix + suffix.
ValueConversion SliderValuesDisplayer::create_prefix_suffix_conversion (LabeledSlider* slider, const juce::String& prefix,
                                                                        const juce::String& suffix)
{
    return [slider, prefix, suffix] (float v) -> juce::String
    {
        if (slider->param == nullptr)
            return prefix;
        const auto& d = slider->param->description;
        auto number = number_text (v, d.decimals);
        // "+" only for positive values that do not print as zero; negative numbers already carry
        // their minus from the string conversion.
        juce::String sign = v > 0.0f && number != "0" ? "+" : "";
        if (number == "0")
            number = {};
        if (slider->param->float_value->get_range().start >= 0.0f)
            sign = {};
        return prefix + sign + number + suffix;
    };
}

// The table holds entries fastest first, from 48 down to 1/64 cycles per bar. All 27 menu slots
// start at -1, then each add fills its slot. Menu positions 0-11 are the bar lengths, 12-16 the
// straight notes, 17-21 the dotted and 22-26 the triplet notes.
SyncRateTable::SyncRateTable()
{
    order.insertMultiple (0, -1, 27);
    add (48.0, "1/32t", 26);
    add (32.0, "1/32", 16);
    add (24.0, "1/16t", 25);
    add (64.0 / 3.0, "1/32d", 21);
    add (16.0, "1/16", 15);
    add (12.0, "1/8t", 24);
    add (32.0 / 3.0, "1/16d", 20);
    add (8.0, "1/8", 14);
    add (6.0, "1/4t", 23);
    add (16.0 / 3.0, "1/8d", 19);
    add (4.0, "1/4", 13);
    add (3.0, "1/2t", 22);
    add (8.0 / 3.0, "1/4d", 18);
    add (2.0, "1/2", 12);
    add (4.0 / 3.0, "1/2d", 17);
    add (1.0, "1 bar", 0);
    add (2.0 / 3.0, "1.5 bars", 1);
    add (1.0 / 2.0, "2 bar", 2);
    add (1.0 / 3.0, "3 bars", 3);
    add (1.0 / 4.0, "4 bars", 4);
    add (1.0 / 6.0, "6 bars", 5);
    add (1.0 / 8.0, "8 bars", 6);
    add (1.0 / 12.0, "12 bars", 7);
    add (1.0 / 16.0, "16 bars", 8);
    add (1.0 / 24.0, "24 bars", 9);
    add (1.0 / 32.0, "32 bars", 10);
    add (1.0 / 64.0, "64 bars", 11);
}

// The entry is always appended. A menu position outside order's size records no slot, and a
// repeated position overwrites the earlier one.
void SyncRateTable::add (double rate, const juce::String& name, int menu_position)
{
    rates.add (rate);
    names.add (name);
    if (juce::isPositiveAndBelow (menu_position, order.size()))
        order.set (menu_position, names.size() - 1);
}

// Linear scan with a strict "<", so ties keep the earlier, faster entry. For x = 7, both 8 ("1/8")
// and 6 ("1/4t") are 1 away; index 7 ("1/8") wins.
int SyncRateTable::nearest_index (float x) const
{
    int best = -1;
    float best_distance = 100000.0f;
    for (int i = 0; i < rates.size(); ++i)
    {
        const float distance = (float) std::abs ((double) x - rates[i]);
        if (distance < best_distance)
        {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

// An empty table gives -1, an empty name and r = 0, so the empty name is returned.
juce::String SyncRateTable::name_for (float x) const
{
    const int i = nearest_index (x);
    const bool valid = juce::isPositiveAndBelow (i, names.size());
    const auto name = valid ? names[i] : juce::String();
    const double r = valid ? rates[i] : 0.0;
    if (r == 0.0)
        return name;
    // Relative deviation from the nearest rate; under 0.1% counts as exact. For x = 7.5, the
    // nearest is 8, d = -0.0625, and the result is "1/8 +".
    const double d = ((double) x - r) / r;
    if (std::abs (d) < 0.001)
        return name;
    return name + (d < 0.0 ? " +" : " -");
}

// Sync is on above half of its normalised range. The rate's normalised value then picks a name by
// even division. With 27 names, 1.0 is clamped to 0.999 and gives index 26, so the last name is
// reachable without overflowing.
juce::String _lfo_rate_text (const PluginParam& rate, const PluginParam& sync, int decimals, const juce::StringArray& sync_names)
{
    if (sync.get_value01() > 0.5f)
    {
        if (sync_names.isEmpty())
            return {};
        const int i = (int) ((float) sync_names.size() * juce::jlimit (0.0f, 0.999f, rate.get_value01()));
        return sync_names[i];
    }
    return number_text (rate.get_value(), decimals);
}
}
