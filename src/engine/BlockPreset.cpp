#include "engine/BlockPreset.h"

#include "core/PluginLog.h"
#include "core/VarConverters.h"

namespace vexa
{
BlockPreset::BlockPreset (juce::String preset_name, juce::NamedValueSet params, juce::NamedValueSet props)
    : name (std::move (preset_name)), named_params (std::move (params)), properties (std::move (props))
{
}

juce::var BlockPreset::to_var() const
{
    return juce::Array<juce::var> { magic_id, name, named_value_set_to_var (named_params),
                                    named_value_set_to_var (properties) };
}

BlockPreset BlockPreset::from_var (const juce::var& value)
{
    static const juce::String failed = "cant create BlockPreset from var - ";
    BlockPreset result;

    const auto* arr = value.getArray();
    if (arr == nullptr)
    {
        log_static_error (failed + "var is not an array", concat ("block_preset", "=", value));
        return result;
    }
    if (arr->size() != 4)
    {
        log_static_error (failed + "size is not correct", concat ("arr->size()", "=", arr->size()));
        return result;
    }
    const int mid = (*arr)[0];
    if (mid != file_magic_id)
    {
        log_static_error (failed + "wrong magic_id", concat ("mid", "=", mid));
        return result;
    }
    const auto& preset_name_var = (*arr)[1];
    if (! preset_name_var.isString())
    {
        log_static_error (failed + "expected name", concat ("preset_name_var", "=", preset_name_var));
        return result;
    }

    bool ok = false;
    auto params = named_value_set_from_var ((*arr)[2], ok);
    if (! ok)
    {
        log_static_error (failed + "not a NamedValeuSet", concat ("named_params", "=", (*arr)[2]));
        return result;
    }
    // Parameter values are floats widened to double. The text form of a double may come back an
    // ulp or so away, which would break the comparison with a block's current settings; the
    // nearest float restores the value exactly.
    for (int i = 0; i < params.size(); ++i)
        if (auto* value = params.getVarPointerAt (i); value->isDouble())
            *value = (double) (float) (double) *value;
    result.named_params = std::move (params);

    auto props = named_value_set_from_var ((*arr)[3], ok);
    if (! ok)
    {
        log_static_error (failed + "not a NamedValeuSet", concat ("properties", "=", (*arr)[3]));
        return result;
    }
    result.properties = std::move (props);

    // Last, so that a preset that failed anywhere stays nameless, hence invalid.
    result.name = preset_name_var.toString();
    return result;
}

namespace
{
    // A preset reaches a parameter through its normalised value, and a skewed range maps back to
    // a value a few float steps away from the one stored; such values are the same setting.
    bool same_param_value (const juce::var& a, const juce::var& b)
    {
        if (a == b)
            return true;
        if (! (a.isDouble() || a.isInt() || a.isInt64()) || ! (b.isDouble() || b.isInt() || b.isInt64()))
            return false;
        const auto x = (double) a, y = (double) b;
        return std::abs (x - y) <= 1.0e-7 + 1.0e-5 * std::max (std::abs (x), std::abs (y));
    }
}

bool BlockPreset::matches (const BlockPreset& other) const
{
    if (properties != other.properties || named_params.size() != other.named_params.size())
        return false;
    for (const auto& entry : named_params)
    {
        const auto* theirs = other.named_params.getVarPointer (entry.name);
        if (theirs == nullptr || ! same_param_value (entry.value, *theirs))
            return false;
    }
    return true;
}
}
