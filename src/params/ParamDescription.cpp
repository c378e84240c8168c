/*
 * Keeps one process-wide map from parameter id to description, guarded by one mutex and filled
 * first with the built-in entries. Each description registers itself when it is constructed, and
 * the first registration of an id stays; find, the snapshot and the count read the map under the
 * same lock. The host layout is built from a snapshot: each host description becomes a host
 * parameter whose range, skew and default come from its min, max, centre and default01.
 */
#include "params/ParamDescription.h"

#include "params/BuiltinParamDescriptions.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>

namespace vexa
{
namespace
{
struct DescriptionRegistry
{
    std::mutex mutex;
    juce::HashMap<juce::String, ParamDescription> map;
};

// Declared ahead because registry seeds the map with it before its definition.
ParamDescription make_builtin (const BuiltinParamEntry& entry);

// Created at first use with the built-ins already in it; never cleared, entries never replaced.
DescriptionRegistry& registry()
{
    static DescriptionRegistry instance;
    // The seeding runs in the initialisation of a function-local static, which runs once and lets
    // no other caller past until it ends, so the map is complete before the first lock is taken; a
    // built-in id listed twice keeps its first entry.
    static const bool seeded = []
    {
        for (const auto& entry : builtin_param_entries())
            if (! instance.map.contains (entry.id))
                instance.map.set (entry.id, make_builtin (entry));
        return true;
    }();
    juce::ignoreUnused (seeded);
    return instance;
}

void insert_unless_present (const ParamDescription& description)
{
    auto& reg = registry();
    const std::lock_guard<std::mutex> lock (reg.mutex);
    if (! reg.map.contains (description.id))
        reg.map.set (description.id, description);
}

// Sets every field, not only those passed in, so the built-in form never keeps earlier values; it
// is never a host parameter.
void fill_builtin (ParamDescription& d, const juce::String& id, const juce::String& short_name, const juce::String& name,
                   bool automatable, float min, float max, float default01, float centre,
                   const juce::String& label, const juce::String& group, const juce::String& instance_name)
{
    d.id = id;
    d.short_name = short_name;
    d.name = name;
    d.automatable = automatable;
    d.min = min;
    d.max = max;
    d.default01 = default01;
    d.centre = centre;
    d.label = label;
    d.group = group;
    d.instance_name = instance_name;
    d.description = {};
    d.decimals = -1;
    d.continuous = true;
    d.host_param = false;
    d.bipolar = false;
    d.choices.clear();
    d.version = 1;
    d.host_order = -666;
    d.mod_scale = 1.0f;
}

ParamDescription make_builtin (const BuiltinParamEntry& entry)
{
    ParamDescription d;
    fill_builtin (d, entry.id, entry.short_name, entry.name, entry.automatable, entry.min, entry.max,
                  entry.default01, entry.centre, {}, {}, {});
    return d;
}
}

const juce::String& invalid_param_id()
{
    static const juce::String text ("*** INVALID ***");
    return text;
}

// Only the id is set here; the header defaults give an unknown id range 0..1 and default01 0.5.
ParamDescription::ParamDescription() : id (invalid_param_id())
{
}

ParamDescription::ParamDescription (const ParamDecl& decl)
{
    id = decl.id;
    short_name = decl.short_name;
    name = decl.name;
    description = decl.description;
    group = decl.group;
    instance_name = decl.instance_name;
    host_param = decl.host_param;
    automatable = decl.automatable;
    host_order = decl.host_order;
    // version is 1 whatever the declaration sets.
    version = 1;

    if (decl.has_choices())
    {
        const int n = decl.choices.size();
        // A one-entry list has no second position: it gets a valid 0..1 range and default 0.
        jassert (n >= 2);
        // decl.max here is the last index that with_choices set, and the default index is
        // recovered as default01 times it. Three entries with default01 0.5 and max 2 give index
        // 1, and default01 1 / 2 again.
        const int last = std::max (n - 1, 1);
        // Truncation as declared, but a product like (7 / 23) * 23 lands just below 7 in float:
        // the small margin keeps the declared index instead of the one before it.
        const int default_index = (int) (decl.default01 * decl.max + 1.0e-4f);

        choices = decl.choices;
        label = {};
        decimals = -1;
        continuous = false;
        bipolar = false;
        min = 0.0f;
        max = (float) last;
        mod_scale = 1.0f;
        centre = (float) last * 0.5f;
        default01 = n >= 2 ? (float) default_index / (float) last : 0.0f;
    }
    else
    {
        label = decl.label;
        decimals = decl.decimals;
        continuous = decl.continuous;
        bipolar = decl.bipolar;
        min = decl.min;
        max = decl.max;
        mod_scale = decl.mod_scale;
        default01 = decl.default01;
        centre = decl.centre;
    }

    // Registration comes last, so the stored copy holds every field set above.
    _register();
}

ParamDescription::ParamDescription (const juce::String& id_, const juce::String& short_name_, const juce::String& name_,
                                    bool automatable_, float min_, float max_, float default01_, float centre_,
                                    const juce::String& label_, const juce::String& group_,
                                    const juce::String& instance_name_)
{
    fill_builtin (*this, id_, short_name_, name_, automatable_, min_, max_, default01_, centre_,
                  label_, group_, instance_name_);
    _register();
}

void ParamDescription::_register() const
{
    insert_unless_present (*this);
}

ParamDescription ParamDescription::find (const juce::String& id)
{
    auto& reg = registry();
    const std::lock_guard<std::mutex> lock (reg.mutex);
    // A copy leaves the lock, so callers never hold a reference into the map.
    if (reg.map.contains (id))
        return reg.map[id];
    return {};
}

float centre_skew (float min, float max, float centre) noexcept
{
    // Frequency 20..20000 with centre 1000: position 980 / 19980 ≈ 0.049, skew ≈ 0.23. When max
    // equals min the position is NaN or infinite, and the negated test also sends that to 1.
    const float position = (centre - min) / (max - min);
    if (! (position > 0.0f && position < 1.0f))
        return 1.0f;
    return std::log (0.5f) / std::log (position);
}

juce::NormalisableRange<float> ParamDescription::get_range() const
{
    // Interval 0 keeps the range continuous; the skew is not symmetric, so it runs from min, not
    // from the middle.
    return { min, max, 0.0f, get_skew(), false };
}

float ParamDescription::get_default_value() const
{
    const float skew = get_skew();
    float p = juce::jlimit (0.0f, 1.0f, default01);
    // This is the inverse of the skewed mapping, exp (ln p / skew); p = 0 stays at min because ln
    // 0 has no finite value. Decibel gain: skew ≈ 3.80, and p = 0.5 becomes 0.833, which gives
    // -120 + 144 × 0.833 = 0 dB.
    if (skew != 1.0f && p > 0.0f)
        p = std::exp (std::log (p) / skew);
    return min + (max - min) * p;
}

std::unique_ptr<juce::RangedAudioParameter> ParamDescription::_create_ranged_audio_parameter (Value2StringAccessor* accessor) const
{
    // The value function captures copies of id, decimals and label, so it does not depend on this
    // description living on; the accessor pointer is captured as it is and used on each text
    // request.
    auto to_text = [id_copy = id, accessor, decimals_copy = decimals, label_copy = label] (float value, int)
    {
        return format_param_value (id_copy, accessor, value, decimals_copy, label_copy);
    };
    auto from_text = [] (const juce::String& text) { return param_value_from_text (text); };

    using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;
    // The label is left empty because the value text already ends with it.
    const auto attributes = Attributes()
                                .withLabel ({})
                                .withStringFromValueFunction (to_text)
                                .withValueFromStringFunction (from_text)
                                .withAutomatable (automatable)
                                .withMeta (false)
                                .withCategory (juce::AudioProcessorParameter::genericParameter)
                                .withDiscrete (false)
                                .withBoolean (false);

    return std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID { id, version }, name, get_range(), get_default_value(), attributes);
}

void register_description (const ParamDecl& decl)
{
    // Constructing the description registers it; the object itself is dropped.
    const ParamDescription description (decl);
    juce::ignoreUnused (description);
}

void register_for_indices (int count, int digits, const ParamDecl& decl)
{
    for (int i = 1; i <= count; ++i)
        register_description (decl.with_index (i, digits));
}

std::vector<ParamDescription> get_param_descriptions()
{
    auto& reg = registry();
    const std::lock_guard<std::mutex> lock (reg.mutex);
    std::vector<ParamDescription> all;
    // The copies are taken under the lock, so a registration from another thread cannot change the
    // map during the walk.
    all.reserve ((size_t) reg.map.size());
    for (juce::HashMap<juce::String, ParamDescription>::Iterator it (reg.map); it.next();)
        all.push_back (it.getValue());
    return all;
}

int num_param_descriptions()
{
    auto& reg = registry();
    const std::lock_guard<std::mutex> lock (reg.mutex);
    return reg.map.size();
}

juce::AudioProcessorValueTreeState::ParameterLayout create_host_parameters (Value2StringAccessor* accessor)
{
    bool any_unset_order = false;
    std::vector<ParamDescription> hosts;
    for (auto& d : get_param_descriptions())
    {
        if (! d.host_param)
            continue;
        any_unset_order = any_unset_order || d.host_order == -666;
        hosts.push_back (std::move (d));
    }

    // The map order is arbitrary, so both branches sort; a single unset host_order (-666) is
    // enough to fall back to id order. std::sort is not stable, so host descriptions sharing a
    // host_order have no fixed order among themselves.
    if (any_unset_order)
        std::sort (hosts.begin(), hosts.end(), [] (const ParamDescription& a, const ParamDescription& b)
                   { return a.id.compare (b.id) < 0; });
    else
        std::sort (hosts.begin(), hosts.end(), [] (const ParamDescription& a, const ParamDescription& b)
                   { return a.host_order < b.host_order; });

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& d : hosts)
        layout.add (d._create_ranged_audio_parameter (accessor));
    return layout;
}

juce::String format_param_value (const juce::String& id, Value2StringAccessor* accessor, float value,
                                 int decimals, const juce::String& label)
{
    juce::String text;
    if (accessor != nullptr)
        text = accessor->value_to_string (id, value);

    if (text.isEmpty())
    {
        if (decimals == 0)
        {
            // 2.5 gives "3" and -2.5 gives "-3".
            text = juce::String ((juce::int64) std::lround ((double) value));
        }
        else if (decimals > 0)
        {
            text = juce::String ((double) value, decimals);
        }
        else
        {
            // A stream's default precision is six significant digits: 0.1234567 gives "0.123457".
            std::ostringstream stream;
            stream << (double) value;
            text = stream.str();
        }
    }

    // With label "dB", a value text "3" becomes "3 dB".
    if (label.isNotEmpty())
        text << " " << label;
    return text;
}

float param_value_from_text (const juce::String& text)
{
    return (float) text.getDoubleValue();
}
}
