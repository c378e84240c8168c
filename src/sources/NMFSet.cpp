/*
 * Holds and serialises a re-synthesis result. The constructor either leaves an invalid set for
 * filling or builds the fixed empty set. to_var writes a 13-element array, or 14 with a grain
 * analysis, and from_var reads either length back. is_valid requires all four layers and envelopes
 * with matching sizes plus positive, finite rate, pitch and duration. make_iris_info derives
 * display data only from valid sets.
 */
#include "sources/NMFSet.h"

#include <cmath>

namespace vexa
{
namespace
{
    bool positive_and_finite (double x) noexcept
    {
        // Rejects zero, negative values and infinities; NaN fails the comparison, so it is
        // rejected too.
        return x > 0.0 && std::isfinite (x);
    }
}

NMFSet::NMFSet (bool make_empty)
{
    if (! make_empty)
        return;

    sample_rate = 44100.0;
    pitch = 110.0;
    duration = 0.2;
    name = "empty";
    for (auto& s : specs)
        s = std::make_shared<WtSpec> (1024);
    for (auto& e : envs)
        e = std::make_shared<WtEnv>();
}

bool NMFSet::is_valid() const
{
    for (int k = 0; k < 4; ++k)
    {
        if (specs[static_cast<size_t> (k)] == nullptr || envs[static_cast<size_t> (k)] == nullptr)
            return false;
        if (specs[static_cast<size_t> (k)]->size != specs[0]->size
            || envs[static_cast<size_t> (k)]->values.size() != envs[0]->values.size())
            return false;
    }
    // Infinite stored values would hang the pitch folding and the players.
    return positive_and_finite (sample_rate) && positive_and_finite (pitch) && positive_and_finite (duration);
}

double NMFSet::get_duration() const noexcept
{
    // When a grain analysis exists, its duration wins; set_pitch writes both pitches so the two
    // stay equal.
    return grain != nullptr ? grain->duration : duration;
}

void NMFSet::set_pitch (double hz) noexcept
{
    pitch = hz;
    if (grain != nullptr)
        grain->pitch = hz;
}

juce::var NMFSet::to_var() const
{
    juce::Array<juce::var> a;
    a.add (magic, sample_rate, pitch, duration, name);
    for (const auto& s : specs)
        a.add (s != nullptr ? s->to_var() : juce::var());
    for (const auto& e : envs)
        a.add (e != nullptr ? e->to_var() : juce::var());
    if (grain != nullptr)
        a.add (grain->to_var());
    return a;
}

std::shared_ptr<NMFSet> NMFSet::from_var (const juce::var& v)
{
    const auto* a = v.getArray();
    // A 14th element makes grain non-null even if it decodes to the default, invalid Grain4Set, so
    // get_mode then reports 2.
    if (a == nullptr || (a->size() != 13 && a->size() != 14) || static_cast<int> (a->getReference (0)) != magic)
        return nullptr;

    auto set = std::make_shared<NMFSet>();
    set->sample_rate = a->getReference (1);
    set->pitch = a->getReference (2);
    set->duration = a->getReference (3);
    set->name = a->getReference (4).toString();
    for (int k = 0; k < 4; ++k)
    {
        set->specs[static_cast<size_t> (k)] = WtSpec::from_var (a->getReference (5 + k));
        set->envs[static_cast<size_t> (k)] = WtEnv::from_var (a->getReference (9 + k));
    }
    if (a->size() == 14)
        set->grain = std::make_shared<Grain4Set> (Grain4Set::from_var (a->getReference (13)));
    return set;
}

juce::var NMFSet::empty_as_var()
{
    return NMFSet (true).to_var();
}

std::shared_ptr<IrisInfo> NMFSet::make_iris_info() const
{
    if (! is_valid())
        return nullptr;

    auto info = std::make_shared<IrisInfo>();
    info->name = name;
    info->mode = get_mode();
    for (size_t k = 0; k < 4; ++k)
    {
        auto& layer = info->layers[k];
        layer.colour = specs[k]->colour;
        layer.env = envs[k]->values;

        const auto& values = layer.env;
        const auto n = values.size();
        layer.smooth_env.resize (n);
        for (size_t j = 0; j < n; ++j)
        {
            // Interpolates linearly between every 32nd envelope value, and the far end wraps
            // modulo n. For example, with n 100 and j 99, it blends values[96] and values[28] with
            // weight 3/32.
            const size_t a = j - j % 32;
            const float b = values[a];
            const float c = values[(a + 32) % n];
            const float d = static_cast<float> (j % 32) / 32.0f;
            layer.smooth_env[j] = (1.0f - d) * b + d * c;
        }
    }
    return info;
}
}
