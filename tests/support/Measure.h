#pragma once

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
}
