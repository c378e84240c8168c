#pragma once

#include "params/ParamDecl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vexa
{
// The one operation through which host parameters ask for a custom value text; an empty
// answer means "no custom text". Called on whatever thread the host asks for a text.
struct Value2StringAccessor
{
    virtual ~Value2StringAccessor() = default;
    virtual juce::String value_to_string (const juce::String& id, float value) = 0;
};

// ln 0.5 / ln ((centre - min) / (max - min)): the skew that puts centre at the normalised 0.5;
// 1 (linear) where that has no finite positive value, with centre not strictly inside the range.
float centre_skew (float min, float max, float centre) noexcept;

// A parameter as registered once per process under its id, for host and state-tree parameters
// alike. The registry keeps the first registration of an id; later ones change nothing.
// Registering and finding are safe from any thread (one mutex); the audio thread does neither.
struct ParamDescription
{
    // The description handed out for ids that are not registered; not registered itself.
    ParamDescription();

    // From a declaration: its choice form when it has choices, else its float form.
    // Registers the new description (first registration of an id wins).
    explicit ParamDescription (const ParamDecl& decl);

    // The built-in form: continuous, never a host parameter. Registers it.
    ParamDescription (const juce::String& id, const juce::String& short_name, const juce::String& name,
                      bool automatable, float min, float max, float default01, float centre,
                      const juce::String& label = {}, const juce::String& group = {},
                      const juce::String& instance_name = {});

    juce::String id;
    juce::String short_name;
    juce::String name;
    juce::String label;
    juce::String description;
    juce::String group;
    juce::String instance_name;
    int decimals = -1;
    bool continuous = false;
    bool host_param = false;
    bool automatable = false;
    bool bipolar = false;
    juce::StringArray choices;
    float min = 0.0f;
    float max = 1.0f;
    int version = 1;
    int host_order = -666;
    float mod_scale = 1.0f;
    float default01 = 0.5f;
    float centre = 0.5f;

    // A copy of the registered description of id (exact, case-sensitive), or the default one.
    static ParamDescription find (const juce::String& id);

    float get_skew() const noexcept { return centre_skew (min, max, centre); }
    juce::NormalisableRange<float> get_range() const;
    // default01 clamped to 0..1 and mapped through the skewed range, in real units.
    float get_default_value() const;

    // A new host parameter (owned by the caller) in real units; accessor may be null.
    std::unique_ptr<juce::RangedAudioParameter> _create_ranged_audio_parameter (Value2StringAccessor* accessor) const;

private:
    void _register() const;
};

// Text of the description id "*** INVALID ***" that unregistered ids get.
const juce::String& invalid_param_id();

void register_description (const ParamDecl& decl);
// For index 1..count in this order: register_description of decl.with_index (index, digits).
void register_for_indices (int count, int digits, const ParamDecl& decl);

// Snapshot of every registered description, in no meaningful order.
std::vector<ParamDescription> get_param_descriptions();
int num_param_descriptions();

// Every registered description with host_param set, as host parameters: by id in code-point
// order, or by host_order when every host description sets one.
juce::AudioProcessorValueTreeState::ParameterLayout create_host_parameters (Value2StringAccessor* accessor);

// The value text of a host parameter: the accessor's custom text when it gives one, else the
// number with decimals (0: nearest whole number, halves away from zero; > 0: fixed point;
// < 0: six significant digits), then a blank and the label when there is one.
juce::String format_param_value (const juce::String& id, Value2StringAccessor* accessor, float value,
                                 int decimals, const juce::String& label);

// The number at the start of text (leading blanks skipped, the rest ignored), 0 when there is none.
float param_value_from_text (const juce::String& text);
}
