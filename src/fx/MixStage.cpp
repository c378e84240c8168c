#include "fx/MixStage.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
MixStage::MixStage()
    : dry (max_block)
{
}

void MixStage::set_processor (Processor p)
{
    processor = std::move (p);
}

void MixStage::prepare (double rate) noexcept
{
    sample_rate = rate;
    ramp.reset (static_cast<int> (std::floor (static_cast<double> (0.05f) * rate)));
}

void MixStage::set_on (bool on) noexcept
{
    ramp.setTargetValue (on ? 1.0f : 0.0f);
}

void MixStage::process (float* left, float* right, int n) noexcept
{
    for (int start = 0; start < n; start += max_block)
        _process_piece (left + start, right + start, std::min (max_block, n - start));
}

void MixStage::_process_piece (float* left, float* right, int n) noexcept
{
    const float current = ramp.getCurrentValue();
    const float target = ramp.getTargetValue();
    if (current == 0.0f && target == 0.0f)
        return;

    // A stage without processor passes its input on, rather than throwing on the audio thread.
    if (current == 1.0f && target == 1.0f)
    {
        if (processor)
            processor (left, right, n);
        return;
    }

    dry.left.copy_from_raw (left, n);
    dry.right.copy_from_raw (right, n);
    if (processor)
        processor (left, right, n);

    const float* dry_left = dry.left.data;
    const float* dry_right = dry.right.data;
    for (int i = 0; i < n; ++i)
    {
        const float g = ramp.getNextValue();
        left[i] = g * left[i] + (1.0f - g) * dry_left[i];
        right[i] = g * right[i] + (1.0f - g) * dry_right[i];
    }
}

void apply_gain_stereo (const Gainer& gainer, float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    // Scaling is per element, so a left block that overlaps the right one gets the same result
    // in any order of the two passes.
    juce::FloatVectorOperations::multiply (left, gainer.gain, n);
    juce::FloatVectorOperations::multiply (right, gainer.gain, n);
}
}
