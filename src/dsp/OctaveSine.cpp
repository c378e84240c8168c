#include "dsp/OctaveSine.h"

#include <cmath>

namespace vexa
{
OctaveSine::OctaveSine (float ramp_seconds)
    : ramp_seconds_ (ramp_seconds)
{
}

void OctaveSine::prepare (double sample_rate) noexcept
{
    // SmoothedValue::reset takes floor(seconds x rate) steps and jumps to the target.
    ratio_.reset (sample_rate, static_cast<double> (ramp_seconds_));
    sample_rate_ = sample_rate;
}

void OctaveSine::reset() noexcept
{
    first_value_ = true;
    phase_a_ = phase_b_ = 0.0;
}

void OctaveSine::set_params (float ratio, float octave_offset, float base_hz, float offset_hz) noexcept
{
    octave_offset_ = octave_offset;
    offset_hz_ = offset_hz;
    base_per_sample_ = static_cast<double> (base_hz) / sample_rate_;

    if (first_value_)
    {
        ratio_.setCurrentAndTargetValue (ratio);
        first_value_ = false;
    }
    else
    {
        ratio_.setTargetValue (ratio);
    }

    _set_octave (ratio_.getCurrentValue());
}

void OctaveSine::_set_octave (float x) noexcept
{
    octave_ = static_cast<int> (std::floor (x));
    odd_ = (octave_ & 1) != 0;
    increment_ = std::exp2 (static_cast<double> (octave_) + static_cast<double> (octave_offset_)) * base_per_sample_
                 + static_cast<double> (offset_hz_) / sample_rate_;
    increment2_ = 2.0 * increment_;
}

float OctaveSine::sine (double phase) noexcept
{
    const double a = std::abs (phase - 0.25);
    const auto f = static_cast<float> (a - static_cast<double> (static_cast<long long> (a)));
    const float q = (f - 0.5f) * (f - 0.5f);
    return -(0.9975f + q * (-19.45375f + q * (59.87f - 55.9f * q)));
}

float OctaveSine::next() noexcept
{
    const float x = ratio_.getNextValue();
    float c = x - static_cast<float> (octave_);
    if (c < 0.0f || c >= 1.0f)
    {
        _set_octave (x);
        c = x - static_cast<float> (octave_);
    }

    double low, high;
    if (odd_)
    {
        phase_a_ += increment2_;
        phase_b_ += increment_;
        low = phase_b_;
        high = phase_a_;
    }
    else
    {
        phase_a_ += increment_;
        phase_b_ += increment2_;
        low = phase_a_;
        high = phase_b_;
    }

    return sine (low) * (1.0f - c) + sine (high) * c;
}

void OctaveSine::fill (float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = next();
}
}
