#pragma once

#include "ui/widgets/LabeledSlider.h"

#include <functional>

// What a labeled slider's label shows besides the parameter's name: its value while dragged or
// always, and the names of tempo-synced rates. Message thread only.
namespace vexa
{
using ValueConversion = std::function<juce::String (float)>;

// The connections belong to owner: they end with owner or with the slider. The handlers read the
// slider's parameter each time, so a slider bound later shows its value.
struct SliderValuesDisplayer
{
    // The value while dragged; the short name (or "unsynced" unbound) on release.
    static void enable (Receiver* owner, LabeledSlider* slider);
    static void enable (Receiver* owner, LabeledSlider* slider, TextLabel* label, std::function<juce::String()> text,
                        ValueConversion conversion);
    static void enable (Receiver* owner, LabeledSlider* slider, TextLabel* label, const juce::String& text, ValueConversion conversion);
    // The value while dragged; the short name (empty unbound) on release.
    static void enable (Receiver* owner, LabeledSlider* slider, ValueConversion conversion);
    // The value at all times; follows the parameter the slider has now.
    static void show_always (Receiver* owner, LabeledSlider* slider, ValueConversion conversion);
    static void show_always (Receiver* owner, LabeledSlider* slider, const juce::String& prefix, const juce::String& suffix);
    static ValueConversion create_normal_conversion_function (LabeledSlider* slider);
    static ValueConversion create_prefix_suffix_conversion (LabeledSlider* slider, const juce::String& prefix, const juce::String& suffix);

private:
    static void _connect_drag (Receiver* owner, LabeledSlider* slider, TextLabel* label, ValueConversion conversion);
};

// Tempo-synced rates in cycles per bar, fastest first, with the place each has in a rate menu.
class SyncRateTable
{
public:
    SyncRateTable();

    void add (double rate, const juce::String& name, int menu_position);
    // The nearest entry; the earlier of two equally near ones; -1 for an empty table.
    int nearest_index (float x) const;
    // The nearest entry's name, with " +" for a slower and " -" for a faster rate than it.
    juce::String name_for (float x) const;

    juce::StringArray names;
    juce::Array<double> rates;
    // order[menu position] = table index.
    juce::Array<int> order;
};

// A rate parameter's text: one of the sync names while the sync switch is on, else its number.
juce::String _lfo_rate_text (const PluginParam& rate, const PluginParam& sync, int decimals, const juce::StringArray& sync_names);
}
