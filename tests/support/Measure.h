#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexa::test
{
// Frequency of a periodic signal from its first and last rising zero crossings, each placed
// between two samples by linear interpolation. Needs at least two crossings.
inline double measured_hz (const std::vector<float>& y, double sample_rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < y.size(); ++i)
    {
        if (y[i - 1] < 0.0f && y[i] >= 0.0f)
        {
            const double t = static_cast<double> (i - 1) + y[i - 1] / static_cast<double> (y[i - 1] - y[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return (crossings - 1) * sample_rate / (last - first);
}

// Rate of a slow periodic modulation of a sine carrier's phase (a swept delay or allpass): the
// timing error of the carrier's rising zero crossings against a steady carrier of
// `carrier_hz` swings at the modulation rate; its rising passes through the middle of its range,
// with hysteresis, give the rate. Needs at least two modulation cycles in `y`.
inline double phase_modulation_hz (const std::vector<float>& y, double sample_rate, double carrier_hz)
{
    std::vector<double> times, errors;
    for (size_t i = 1; i < y.size(); ++i)
        if (y[i - 1] < 0.0f && y[i] >= 0.0f)
            times.push_back (static_cast<double> (i - 1) + y[i - 1] / static_cast<double> (y[i - 1] - y[i]));
    const double period = sample_rate / carrier_hz;
    for (size_t k = 0; k < times.size(); ++k)
        errors.push_back (times[k] - times[0] - static_cast<double> (k) * period);
    if (errors.size() < 4)
        return 0.0;
    const auto [lo, hi] = std::minmax_element (errors.begin(), errors.end());
    const double middle = 0.5 * (*lo + *hi), band = 0.2 * (*hi - *lo);
    double first = -1.0, last = -1.0;
    int rises = 0;
    bool below = errors[0] < middle;
    for (size_t k = 1; k < errors.size(); ++k)
    {
        if (below && errors[k] > middle + band)
        {
            below = false;
            if (first < 0.0)
                first = times[k];
            last = times[k];
            ++rises;
        }
        else if (! below && errors[k] < middle - band)
            below = true;
    }
    return rises < 2 ? 0.0 : (rises - 1) * sample_rate / (last - first);
}

// Power of y at one frequency: a single DFT bin at any frequency, normalised by the length squared.
inline double power_at (const std::vector<float>& y, double rate, double hz)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    for (size_t i = 0; i < y.size(); ++i)
    {
        re += y[i] * std::cos (w * (double) i);
        im -= y[i] * std::sin (w * (double) i);
    }
    return (re * re + im * im) / ((double) y.size() * (double) y.size());
}
}
