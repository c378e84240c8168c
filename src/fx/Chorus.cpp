#include "fx/Chorus.h"

namespace vexa
{
namespace
{
    // Every chorus gets the same lines.
    constexpr juce::int64 line_seed = 271828165756LL;
}

ChorusDelayLine::ChorusDelayLine (std::shared_ptr<SineTable> sine_table, float centre_ms) : base_ms (centre_ms)
{
    ring.set_size (4);
    lfo.table = std::move (sine_table);
}

Chorus::Chorus()
    : sine_table (std::make_shared<SineTable> ([] (float x) { return std::sin (juce::MathConstants<float>::twoPi * x); },
                                               0.0f, 1.0f, 100))
{
    // Delay and rate draws alternate line by line.
    juce::Random random (line_seed);
    for (int j = 0; j < num_lines; ++j)
    {
        const float base_ms = random.nextFloat() * 5.0f + 0.2f;
        lines[(size_t) j] = std::make_shared<ChorusDelayLine> (sine_table, base_ms);
        line_pans[(size_t) j] = j % 2 == 0 ? 1.0f : 0.0f;
        line_rates[(size_t) j] = random.nextFloat() * 10.0f + 0.02f;
        line_gains[(size_t) j].setCurrentAndTargetValue (0.0f);
    }
}
}
