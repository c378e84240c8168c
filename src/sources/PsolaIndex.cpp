#include "sources/PsolaIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa
{
namespace
{
    constexpr int block_shift = 5;   // lookup blocks of 32 samples

    std::vector<int> ascending_prefix (std::vector<int> m)
    {
        size_t keep = 0;
        while (keep < m.size() && m[keep] >= 0 && (keep == 0 || m[keep] > m[keep - 1]))
            ++keep;
        m.resize (keep);
        return m;
    }
}

PsolaIndex::PsolaIndex (std::vector<int> cycle_marks, int signal_length)
    : marks (ascending_prefix (std::move (cycle_marks))), length (std::max (0, signal_length))
{
    const int count = (int) marks.size();
    lookup.reserve ((size_t) ((length + 31) >> block_shift));
    int k = 0;
    for (int s = 0; s < length; s += 32)
    {
        // At most one step per block: marks closer than 32 samples are passed over gradually.
        if (k + 1 < count && s >= marks[(size_t) (k + 1)])
            ++k;
        lookup.push_back (k);
    }

    if (count >= 2)
    {
        std::vector<float> distances;
        distances.reserve ((size_t) count - 1);
        for (int i = 1; i < count; ++i)
            distances.push_back ((float) (marks[(size_t) i] - marks[(size_t) i - 1]));
        auto middle = distances.begin() + (std::ptrdiff_t) (distances.size() / 2);
        std::nth_element (distances.begin(), middle, distances.end());
        median = *middle;
    }
}

std::array<int, 3> PsolaIndex::marks_around (float x) const noexcept
{
    const int count = (int) marks.size();
    if (count < 3)
        return { 0, 0, 0 };

    if (! (x >= -1.0f && x <= 1.0f))
        x = 0.0f;
    if (x < 0.0f)
        x += 1.0f;
    const int b = (int) ((float) length * x) >> block_shift;
    const int c = b >= 0 && b < (int) lookup.size() ? lookup[(size_t) b] : 0;
    const int i = std::min (c, count - 3);
    return { marks[(size_t) i], marks[(size_t) i + 1], marks[(size_t) i + 2] };
}

double cycle_cost (const std::vector<float>& x, int start, int lag, int previous) noexcept
{
    if (lag <= 0)
        return 0.0;

    const int n = (int) x.size();
    auto at = [&] (int i) { return i >= 0 && i < n ? (double) x[(size_t) i] : 0.0; };
    double sum = 0.0;
    for (int k = 0; k < lag; ++k)
        sum += std::abs (at (start + k) - at (start + lag + k));

    // A sudden change of cycle length is far less likely than a matching wrong lag.
    if (previous > 0)
    {
        const double ratio = (double) std::max (previous, lag) / (double) std::min (previous, lag);
        sum *= ratio * ratio * ratio * ratio;
    }
    return sum;
}

std::pair<int, double> best_cycle_length (const std::vector<float>& x, int start, int min_lag, int max_lag, int previous) noexcept
{
    min_lag = std::max (1, min_lag);
    max_lag = std::max (min_lag, max_lag);
    int best = min_lag;
    double best_cost = std::numeric_limits<double>::infinity();
    for (int lag = min_lag; lag <= max_lag; ++lag)
    {
        const double c = cycle_cost (x, start, lag, previous);
        if (c < best_cost)
        {
            best_cost = c;
            best = lag;
        }
    }
    return { best, best_cost };
}

std::pair<std::vector<int>, double> segment_cycles (const std::vector<float>& x, int min_lag, int max_lag)
{
    min_lag = std::max (1, min_lag);
    max_lag = std::max (min_lag, max_lag);
    const int n = (int) x.size();

    std::vector<int> marks { 0 };
    int t = 0, previous = 0;
    double total = 0.0;
    // Every step advances by at least one sample, so the walk ends.
    while (t + max_lag < n)
    {
        const auto [lag, cost] = best_cycle_length (x, t, min_lag, max_lag, previous);
        previous = lag;
        total += cost;
        t += lag;
        marks.push_back (t);
    }
    if (previous + marks.back() != 0)
        marks.push_back (marks.back() + previous);
    return { std::move (marks), total };
}

std::vector<int> find_cycle_marks (const std::vector<float>& x, std::vector<int> candidates)
{
    std::vector<int> best;
    double best_cost = std::numeric_limits<double>::infinity();
    bool first = true;
    for (int c : candidates)
    {
        if (c < 1)
            continue;
        auto [marks, cost] = segment_cycles (x, c, 2 * c);
        if (first || cost < best_cost)
        {
            best = std::move (marks);
            best_cost = cost;
            first = false;
        }
    }
    return best;
}
}
