#include "sources/Wt4Sample.h"

namespace vexa
{
namespace
{
    // Member 0 holds all partials, member 7 only the strongest of each layer (a limit up to 1 is a
    // fraction of the partials, above 1 a count).
    constexpr float member_limits[] = { 1.0f, 0.2f, 0.1f, 0.05f, 4.0f, 3.0f, 2.0f, 1.0001f };
}

Wt4Sample::Wt4Sample (std::shared_ptr<NMFSet> set)
{
    // A stored set whose layers failed to read would leave null layers behind.
    if (set != nullptr && set->is_valid())
        build (*set);
    else
        build (NMFSet (true));
}

void Wt4Sample::build (const NMFSet& set)
{
    sample_rate = set.sample_rate;
    pitch = set.pitch > 0.0 ? set.pitch : 220.0;
    duration = set.duration;
    name = set.name;

    std::array<const std::vector<float>*, 4> envelopes {};
    for (size_t k = 0; k < 4; ++k)
        envelopes[k] = set.envs[k] != nullptr ? &set.envs[k]->values : nullptr;
    env = std::make_shared<Wt4Env> (envelopes);

    // Sorted copies: the set itself stays untouched while voices may still play from it.
    std::array<WtSpec, 4> layers { WtSpec (0), WtSpec (0), WtSpec (0), WtSpec (0) };
    for (size_t k = 0; k < 4; ++k)
        if (set.specs[k] != nullptr)
            layers[k] = *set.specs[k];

    mips = std::make_shared<Wt4MipSet>();
    for (float limit : member_limits)
    {
        std::array<Spectrum, 4> spectra;
        for (size_t k = 0; k < 4; ++k)
            spectra[k] = layers[k].to_spectrum (limit);
        mips->add (std::make_shared<Wt4Mip> (spectra, 2));
    }

    // The grain source comes with the grain players; until then a set with a grain analysis plays
    // through the wavetable player.
    grain_src = nullptr;
}

double Wt4Sample::get_length() const noexcept
{
    // The grain source brings its own length once it exists; until then no sample carries one.
    return duration;
}

int Wt4Sample::get_mip_count() const noexcept
{
    return mips != nullptr ? static_cast<int> (mips->members.size()) : 0;
}

int Wt4Sample::get_table_length() const noexcept
{
    return mips != nullptr && ! mips->members.empty() ? mips->members.front()->length : 0;
}
}
