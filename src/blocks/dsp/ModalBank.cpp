/*
 * Fills a bank's mode ratios and weights, either harmonic defaults or taken-over arrays. It then
 * sizes one mode filter per ratio and sums the weights.
 */
#include "blocks/dsp/ModalBank.h"

#include <cmath>

namespace vexa
{
ModalBank::ModalBank() : name ("OVERTONES")
{
    for (int k = 0; k < default_mode_count; ++k)
    {
        ratios.add ((float) ((k + 1) * 100) / 100.0f);
        // Weights fall from 1 for the fundamental to about 0.633 for the sixteenth mode.
        gains.add (std::pow (0.97f, (float) k));
    }
    _build_modes();
}

ModalBank::ModalBank (juce::Array<float>& mode_ratios, juce::Array<float>& mode_gains, juce::String bank_name)
    : name (std::move (bank_name))
{
    ratios.swapWith (mode_ratios);
    gains.swapWith (mode_gains);
    mode_ratios.clear();
    mode_gains.clear();
    gains.resize (ratios.size());
    _build_modes();
}

void ModalBank::_build_modes()
{
    out_hp.frequency = 10.0f;
    modes.resize (ratios.size());
    gain_sum = 0.0f;
    for (auto g : gains)
        gain_sum += g;
}
}
