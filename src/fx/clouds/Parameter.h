/*
 * Names each parameter's slot in ReverbChannel's scaled_parameters store and in its set_parameter
 * switch. An index outside 0..count - 1 is ignored there.
 */
#pragma once

namespace vexa::CloudsFX
{
// The indices of the clouds reverb's 29 parameters, in the order the controller stores them.
struct Parameter
{
    enum Index : int
    {
        tap_count = 0,
        tap_length,
        tap_gain,
        tap_decay,
        diffusion_stages,
        diffusion_delay,
        diffusion_feedback,
        line_count,
        line_delay,
        line_decay,
        late_diffusion_stages,
        late_diffusion_delay,
        late_diffusion_feedback,
        diffusion_mod_amount,
        diffusion_mod_rate,
        line_mod_amount,
        line_mod_rate,
        late_diffusion_mod_amount,
        late_diffusion_mod_rate,
        tap_seed,
        diffusion_seed,
        line_seed,
        late_diffusion_seed,
        cross_seed,
        // reserved_24 and reserved_25 have no case in ReverbChannel's switch. Their values are
        // stored and drive nothing.
        reserved_24,
        reserved_25,
        early_level,
        late_level,
        // A value of 0.5 or above puts each line's diffuser before its delay.
        late_diffusion_first,
    };
    static constexpr int count = 29;
};
}
