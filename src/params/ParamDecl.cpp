/*
 * Builds parameter declarations by copying: each builder copies the whole declaration, changes one
 * field or a few and returns the copy, so a chain never changes the declaration it started from.
 * make_host_param_id joins the parts of a stored host id.
 */
#include "params/ParamDecl.h"

#include "core/TextHelpers.h"

namespace vexa
{
ParamDecl::ParamDecl (const juce::String& id_, const juce::String& short_name_, const juce::String& name_)
    : id (id_), short_name (short_name_), name (name_)
{
}

ParamDecl ParamDecl::with_id (const juce::String& text) const { auto d = *this; d.id = text; return d; }
ParamDecl ParamDecl::with_name (const juce::String& text) const { auto d = *this; d.name = text; return d; }
ParamDecl ParamDecl::with_label (const juce::String& text) const { auto d = *this; d.label = text; return d; }
ParamDecl ParamDecl::with_description (const juce::String& text) const { auto d = *this; d.description = text; return d; }
ParamDecl ParamDecl::with_group (const juce::String& text) const { auto d = *this; d.group = text; return d; }
ParamDecl ParamDecl::with_version_tag (const juce::String& text) const { auto d = *this; d.version_tag = text; return d; }
ParamDecl ParamDecl::with_decimals (int count) const { auto d = *this; d.decimals = count; return d; }
ParamDecl ParamDecl::with_centre (float value) const { auto d = *this; d.centre = value; return d; }
ParamDecl ParamDecl::with_default01 (float value) const { auto d = *this; d.default01 = value; return d; }
ParamDecl ParamDecl::with_mod_scale (float value) const { auto d = *this; d.mod_scale = value; return d; }

// Because the centre is reset here, with_centre after with_range keeps its skew, while with_centre
// before it is lost.
ParamDecl ParamDecl::with_range (float lo, float hi) const
{
    auto d = *this;
    d.min = lo;
    d.max = hi;
    d.centre = (lo + hi) * 0.5f;
    return d;
}

ParamDecl ParamDecl::with_bipolar() const
{
    auto d = *this;
    d.bipolar = true;
    d.default01 = 0.5f;
    return d;
}

ParamDecl ParamDecl::as_bipolar() const
{
    auto d = with_range (-1.0f, 1.0f).with_bipolar();
    d.default01 = 0.5f;
    return d;
}

// Centre 0 in -120..24 sits at 120 / 144 ≈ 0.833 of the range; with default01 0.5 and the centre
// skew, the default lands on 0 dB.
ParamDecl ParamDecl::as_decibel_gain() const
{
    auto d = with_decimals (1).with_range (-120.0f, 24.0f);
    d.centre = 0.0f;
    d.default01 = 0.5f;
    return d;
}

ParamDecl ParamDecl::with_choices (const juce::StringArray& texts, int default_index) const
{
    // A one-entry list has no second position to divide by.
    jassert (texts.size() >= 2);

    // min is left as it is, and max is the last index; ParamDescription multiplies default01 by it
    // to get the index back. Three entries with default 1 give max 2, centre 1 and default01 0.5.
    auto d = *this;
    const int last = texts.size() - 1;
    d.choices = texts;
    d.continuous = false;
    d.automatable = false;
    d.max = (float) last;
    d.centre = (float) last * 0.5f;
    d.default01 = last > 0 ? (float) default_index / (float) last : 0.0f;
    return d;
}

ParamDecl ParamDecl::with_index (int index, int digits) const
{
    // Index 3 with 2 digits gives "03", so an id "LFO$_RATE" becomes "LFO03_RATE"; label and
    // description keep any "$".
    const auto text = digits <= 0 ? juce::String (index) : to_padded_string (index, digits);

    auto d = *this;
    d.id = id.replace ("$", text);
    d.short_name = short_name.replace ("$", text);
    d.name = name.replace ("$", text);
    d.group = group.replace ("$", text);
    return d;
}

juce::String make_host_param_id (const juce::String& version_tag, const juce::String& chain_prefix,
                                 const juce::String& instance_id, const juce::String& param_id)
{
    if (param_id.isEmpty())
        return {};

    // Tag "T", prefix "FX", instance "1" and id "MIX" give "T_FX_1_MIX"; without a tag the result
    // is "FX_1_MIX".
    const auto id = chain_prefix + "_" + instance_id + "_" + param_id;
    return version_tag.isEmpty() ? id : version_tag + "_" + id;
}
}
