#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// One parameter as the code declares it: a plain value built by a constructor and a chain of
// builders, each returning a changed copy. "$" in id, short name, name and group stands for an
// index (with_index). Any thread; no shared state.
struct ParamDecl
{
    ParamDecl (const juce::String& id, const juce::String& short_name, const juce::String& name);

    juce::String id;
    juce::String short_name;
    juce::String name;
    juce::String label;
    juce::String description;
    juce::String group;
    juce::String instance_name;
    juce::String version_tag;
    int decimals = -1;
    bool continuous = true;
    bool host_param = true;
    bool automatable = true;
    bool bipolar = false;
    juce::StringArray choices;
    float min = 0.0f;
    float max = 1.0f;
    int version = 1;
    int host_order = -666;
    float default01 = 0.0f;
    float centre = 0.5f;
    float mod_scale = 1.0f;

    [[nodiscard]] ParamDecl with_id (const juce::String& text) const;
    [[nodiscard]] ParamDecl with_name (const juce::String& text) const;
    [[nodiscard]] ParamDecl with_label (const juce::String& text) const;
    [[nodiscard]] ParamDecl with_description (const juce::String& text) const;
    [[nodiscard]] ParamDecl with_group (const juce::String& text) const;
    [[nodiscard]] ParamDecl with_version_tag (const juce::String& text) const;
    [[nodiscard]] ParamDecl with_decimals (int count) const;
    // Also puts the centre in the middle: skewed parameters call with_centre after it.
    [[nodiscard]] ParamDecl with_range (float lo, float hi) const;
    [[nodiscard]] ParamDecl with_centre (float value) const;
    [[nodiscard]] ParamDecl with_default01 (float value) const;
    [[nodiscard]] ParamDecl with_mod_scale (float value) const;
    [[nodiscard]] ParamDecl with_bipolar() const;
    [[nodiscard]] ParamDecl as_bipolar() const;
    [[nodiscard]] ParamDecl as_decibel_gain() const;
    // A choice list needs two entries at least (the default position divides by n - 1).
    [[nodiscard]] ParamDecl with_choices (const juce::StringArray& texts, int default_index) const;
    // digits <= 0: plain index text; else padded with "0" to that many digits.
    [[nodiscard]] ParamDecl with_index (int index, int digits) const;

    bool has_choices() const noexcept { return ! choices.isEmpty(); }
};

// Version tag, chain prefix, instance id and parameter id joined by "_"; the tag and its "_" only
// when the tag is set; "" when the parameter id is empty. These are the stored host ids of block
// parameters: the catalogue registers them, a block maps a module preset's ids back to them.
juce::String make_host_param_id (const juce::String& version_tag, const juce::String& chain_prefix,
                                 const juce::String& instance_id, const juce::String& param_id);
}
