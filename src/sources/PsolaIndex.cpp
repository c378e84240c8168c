/*
 * Finds cycle boundaries, called marks, in a mono signal and indexes them for playback. The
 * segmenters walk from sample 0, choosing at each mark the lag in a search range whose next cycle
 * best matches the current one, with a penalty on sudden changes of cycle length. find_cycle_marks
 * and find_whole_period_marks each try several search ranges and keep the cheapest walk.
 * PsolaIndex stores such marks with one mark index per 32-sample block, which marks_around reads.
 */
#include "sources/PsolaIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa
{
namespace
{
    constexpr int block_shift = 5;   // lookup blocks of 32 samples

    // Keeps the leading run of non-negative, strictly rising marks: {0, 40, 80, 70, 120} becomes
    // {0, 40, 80}, and an empty input stays empty.
    std::vector<int> ascending_prefix (std::vector<int> m)
    {
        size_t keep = 0;
        while (keep < m.size() && m[keep] >= 0 && (keep == 0 || m[keep] > m[keep - 1]))
            ++keep;
        m.resize (keep);
        return m;
    }

    // A sudden change of cycle length is far less likely than a matching wrong lag.
    double continuity_weight (int lag, int previous) noexcept
    {
        if (previous <= 0)
            return 1.0;
        // Fourth power of the longer-to-shorter ratio: after a 100-sample cycle, lag 110 costs
        // 1.46 times its raw difference and lag 200 costs 16 times.
        const double ratio = (double) std::max (previous, lag) / (double) std::min (previous, lag);
        return ratio * ratio * ratio * ratio;
    }

    // The cycle at start against the next one scaled to its level, over the part of the next one
    // inside the signal, counted as if it were all inside. In a swell or a decay the plain
    // difference is smallest for the lag whose next cycle is closest in level, which is the
    // shortest one, not the one that repeats the waveform. levels[i] is the sum of |x| below i.
    double level_matched_cost (const std::vector<float>& x, const std::vector<double>& levels, int start, int lag, int previous) noexcept
    {
        // Only samples whose partner a lag later lies inside the signal are compared; walk_cycles
        // keeps t + max_lag below the length, so count is at least 1 there.
        const int count = std::min (lag, (int) x.size() - start - lag);
        if (lag <= 0 || start < 0 || count <= 0)
            return 0.0;
        const auto s = (size_t) start, l = (size_t) lag, c = (size_t) count;
        const double level_here = levels[s + c] - levels[s];
        const double level_next = levels[s + l + c] - levels[s + l];
        const double gain = level_next > 0.0 ? level_here / level_next : 1.0;
        const float* here = x.data() + start;
        const float* next = here + lag;
        double sum = 0.0;
        for (int k = 0; k < count; ++k)
            sum += std::abs ((double) here[k] - gain * (double) next[k]);
        // Scales the partial sum to a full cycle: 50 of 100 samples summing to 2 count as 4.
        return sum * (double) lag / (double) count * continuity_weight (lag, previous);
    }

    template <typename Cost>
    std::pair<int, double> cheapest_lag (const std::vector<float>& x, int start, int min_lag, int max_lag, int previous, Cost cost) noexcept
    {
        min_lag = std::max (1, min_lag);
        max_lag = std::max (min_lag, max_lag);
        int best = min_lag;
        // If no cost is below infinity, min_lag is returned with an infinite cost.
        double best_cost = std::numeric_limits<double>::infinity();
        for (int lag = min_lag; lag <= max_lag; ++lag)
        {
            const double c = cost (x, start, lag, previous);
            // Strict comparison keeps the shorter lag on ties.
            if (c < best_cost)
            {
                best_cost = c;
                best = lag;
            }
        }
        return { best, best_cost };
    }

    template <typename Cost>
    std::pair<std::vector<int>, double> walk_cycles (const std::vector<float>& x, int min_lag, int max_lag, Cost cost)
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
            const auto [lag, c] = cheapest_lag (x, t, min_lag, max_lag, previous, cost);
            previous = lag;
            total += c;
            t += lag;
            marks.push_back (t);
        }
        // Zero only when no step was taken, leaving marks {0}; otherwise one more mark repeats the
        // last lag and may lie past the signal's end.
        if (previous + marks.back() != 0)
            marks.push_back (marks.back() + previous);
        return { std::move (marks), total };
    }
}

PsolaIndex::PsolaIndex (std::vector<int> cycle_marks, int signal_length)
    : marks (ascending_prefix (std::move (cycle_marks))), length (std::max (0, signal_length))
{
    const int count = (int) marks.size();
    lookup.reserve ((size_t) ((length + 31) >> block_shift));
    // k moves on only when a block start reaches the next mark: marks {0, 10, 20, 100} give blocks
    // at 0, 32, 64, 96 and 128 the indices 0, 1, 2, 2 and 3.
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
        // The element at size / 2 is taken, so an even count gives the upper middle value:
        // distances {10, 20} give 20.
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

    // NaN fails both comparisons and also reads as the signal start.
    if (! (x >= -1.0f && x <= 1.0f))
        x = 0.0f;
    if (x < 0.0f)
        x += 1.0f;
    const int b = (int) ((float) length * x) >> block_shift;
    const int c = b >= 0 && b < (int) lookup.size() ? lookup[(size_t) b] : 0;
    // Capping at count - 3 keeps i + 2 valid: with 5 marks, index 4 becomes 2, giving marks 2, 3
    // and 4.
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
    return sum * continuity_weight (lag, previous);
}

std::pair<int, double> best_cycle_length (const std::vector<float>& x, int start, int min_lag, int max_lag, int previous) noexcept
{
    return cheapest_lag (x, start, min_lag, max_lag, previous, cycle_cost);
}

std::pair<std::vector<int>, double> segment_cycles (const std::vector<float>& x, int min_lag, int max_lag)
{
    return walk_cycles (x, min_lag, max_lag, cycle_cost);
}

std::pair<std::vector<int>, int> find_whole_period_marks (const std::vector<float>& x, double period, int max_cycle)
{
    // Also rejects NaN; the result is then the single mark 0 with 0 periods.
    if (! (period >= 1.0 && period < 1.0e9))
        return { { 0 }, 0 };
    std::vector<double> levels (x.size() + 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        levels[i + 1] = levels[i] + std::abs ((double) x[i]);
    const auto cost_of = [&levels] (const std::vector<float>& s, int start, int lag, int previous)
    {
        return level_matched_cost (s, levels, start, lag, previous);
    };

    std::vector<int> best;
    int best_periods = 0;
    double best_cost = std::numeric_limits<double>::infinity();
    // One period is always tried; period 100 with max_cycle 250 also tries 2 periods (lags 175 to
    // 225) and stops before 3.
    for (int periods = 1; periods == 1 || (double) periods * period <= (double) max_cycle; ++periods)
    {
        const double cycle = period * periods;
        const auto min_lag = (int) std::lround (cycle - 0.25 * period);
        const auto max_lag = (int) std::lround (cycle + 0.25 * period);
        auto [marks, cost] = walk_cycles (x, min_lag, max_lag, cost_of);
        // The first walk is taken whatever its cost; later ones only when strictly cheaper, so
        // fewer periods win ties.
        if (best_periods == 0 || cost < best_cost)
        {
            best = std::move (marks);
            best_cost = cost;
            best_periods = periods;
        }
    }
    return { std::move (best), best_periods };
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
