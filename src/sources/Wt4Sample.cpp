#include "sources/Wt4Sample.h"

#include "core/ReleasePool.h"
#include "sources/Grain4Src.h"

namespace vexa
{
namespace
{
    // Member 0 holds all partials, member 7 only the strongest of each layer (a limit up to 1 is a
    // fraction of the partials, above 1 a count).
    constexpr float member_limits[] = { 1.0f, 0.2f, 0.1f, 0.05f, 4.0f, 3.0f, 2.0f, 1.0001f };

    // Valid, or valid but for a pitch of 0 or less, which plays as 220 Hz.
    bool _playable (const NMFSet& set)
    {
        if (set.is_valid())
            return true;
        if (! (set.pitch <= 0.0))
            return false;
        NMFSet probe (set);
        probe.pitch = 220.0;
        return probe.is_valid();
    }
}

Wt4Sample::Wt4Sample (std::shared_ptr<NMFSet> set)
{
    // A stored set whose layers failed to read would leave null layers behind.
    if (set != nullptr && _playable (*set))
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

    grain_src = nullptr;
    if (set.grain != nullptr)
    {
        grain_src = std::make_shared<Grain4Src> (set.grain->to_var(), set);
        // Voices keep the source beyond this sample's life; the pool makes sure the last of them
        // lets go on the message thread.
        ReleasePool::release (grain_src);
    }
}

double Wt4Sample::get_length() const noexcept
{
    return grain_src != nullptr && ! grain_src->is_empty() ? grain_src->duration : duration;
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
