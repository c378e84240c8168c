#pragma once

#include <array>
#include <utility>
#include <vector>

namespace vexa
{
// The cycle boundaries of a signal with fast lookup of the marks around a playback position.
// Threads: built on the message thread, read only afterwards (marks_around on the audio thread).
class PsolaIndex
{
public:
    // Marks are kept up to the first one that is negative or not above its predecessor, so every
    // walk over them stays bounded whatever a stored analysis held.
    PsolaIndex (std::vector<int> cycle_marks, int signal_length);

    // x in -1..1, negative x counting from the end; three consecutive marks, zeros with fewer than
    // three marks.
    std::array<int, 3> marks_around (float x) const noexcept;

    std::vector<int> marks;
    float median = 0.0f;
    int length = 0;
    std::vector<int> lookup;   // one entry per 32 samples: a mark at or before the block start
};

// Cycle segmentation shared by the grain analysis. Values beyond the signal read as 0.
double cycle_cost (const std::vector<float>& x, int start, int lag, int previous) noexcept;
// The cheapest lag in min_lag..max_lag (min_lag at least 1), the shorter one on equal cost.
std::pair<int, double> best_cycle_length (const std::vector<float>& x, int start, int min_lag, int max_lag, int previous) noexcept;
// Marks from 0, one cycle at a time, plus one mark a cycle beyond the last; total cost.
std::pair<std::vector<int>, double> segment_cycles (const std::vector<float>& x, int min_lag, int max_lag);
// The marks of the first candidate shortest lag, unless a later candidate is strictly cheaper.
std::vector<int> find_cycle_marks (const std::vector<float>& x, std::vector<int> candidates);
// Cycles of whole periods of `period` samples. For each number of periods per cycle whose cycle
// fits in max_cycle samples (one period always), the signal is cut into cycles of that many
// periods, give or take a quarter period, each matched with the next at equal level, so that a
// swell or a decay is cut at whole periods as the steady part is. The cheapest cut wins, the
// fewer periods on equal cost: its marks as segment_cycles gives them, and its periods per cycle
// (0 for a period below one sample).
std::pair<std::vector<int>, int> find_whole_period_marks (const std::vector<float>& x, double period, int max_cycle);
}
