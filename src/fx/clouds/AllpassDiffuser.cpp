/*
 * Runs the first stage_count of eight ModulatedAllpass stages in series, each stage reading the
 * previous stage's output buffer. Twenty-four seeded values drive every stage setting.
 * update_seeds draws them and calls update, which sets the stage lengths. set_mod_amount and
 * set_mod_rate scale their targets per stage by factors between 0.85 and 1.15.
 */
#include "fx/clouds/AllpassDiffuser.h"

#include "fx/clouds/AudioLib/ShaRandom.h"

#include <cmath>

namespace vexa::CloudsFX
{
AllpassDiffuser::AllpassDiffuser (int rate) : sample_rate (rate)
{
    for (auto& stage : stages)
        stage = std::make_unique<ModulatedAllpass> (rate);
    // update_seeds must run before set_mod_rate, because set_mod_rate reads entries 16..23 of
    // seeds.
    update_seeds();
    set_mod_rate (mod_rate);
}

void AllpassDiffuser::update() noexcept
{
    for (int i = 0; i < max_stages; ++i)
        stages[(size_t) i]->sample_delay = (std::int32_t) (std::pow (10.0, seeds[(size_t) i]) * 0.1 * delay);
}

void AllpassDiffuser::update_seeds()
{
    seeds = ShaRandom::generate_crossed ((std::uint64_t) (std::int64_t) seed, 3 * max_stages, cross_seed);
    update();
}

void AllpassDiffuser::set_mod_amount (double samples) noexcept
{
    for (int i = 0; i < max_stages; ++i)
        stages[(size_t) i]->mod_amount = (seeds[(size_t) (8 + i)] * 0.3 + 0.85) * samples;
}

void AllpassDiffuser::set_mod_rate (double hertz) noexcept
{
    mod_rate = hertz;
    for (int i = 0; i < max_stages; ++i)
        stages[(size_t) i]->mod_rate = (seeds[(size_t) (16 + i)] * 0.3 + 0.85) * hertz / sample_rate;
}

void AllpassDiffuser::process (const double* in, int n) noexcept
{
    const double* source = in;
    for (int k = 0; k < stage_count; ++k)
    {
        auto& stage = *stages[(size_t) k];
        if (stage.modulated)
            stage.process_modulated (source, n);
        else
            stage.process_fixed (source, n);
        source = stage.output.data();
    }
}

void AllpassDiffuser::clear() noexcept
{
    for (auto& stage : stages)
        stage->clear();
}
}
