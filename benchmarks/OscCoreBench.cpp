#include "sources/OscCore.h"

#include "../tests/sources/OscCoreParams.h"
#include "../tests/sources/TestSets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
// One voice's oscillator core on 32-sample host blocks at 48 kHz for quality mode k: the core runs
// at 2^k x 48 kHz on blocks of 32 x 2^k samples, as the oscillator module drives it. Items are
// host-rate samples, so the time per item is the cost of one output sample of one voice.
void run_core (benchmark::State& state, std::initializer_list<std::pair<const char*, float>> values)
{
    const juce::ScopedJuceInitialiser_GUI juce_runtime;
    const int mode = static_cast<int> (state.range (0));
    const int block = 32 << mode;

    auto sample = std::make_shared<vexa::Wt4Sample> (vexa::test::harmonic_set (40, 0.8f));

    {
        vexa::test::OscCoreParams params;
        for (const auto& [suffix, value] : values)
            params.set (suffix, value);

        vexa::OscCore core ("osc1_", nullptr, params.registry);
        core.prepare (48000.0 * static_cast<double> (1 << mode));
        core.start_note (sample, 440.0f);
        vexa::StereoBuffer buffer (block);
        // The processor renders with denormals flushed.
        const juce::ScopedNoDenormals no_denormals;
        for (auto _ : state)
        {
            core.render (buffer, block, 440.0f);
            benchmark::DoNotOptimize (buffer.left.data);
            benchmark::DoNotOptimize (buffer.right.data);
        }
    }
    state.SetItemsProcessed (state.iterations() * 32);
    state.SetLabel ("quality " + std::to_string (mode) + ", " + std::to_string (block) + " core samples per block");
}

// Every transformer in use, so that no path is skipped.
void BM_OscCore32 (benchmark::State& state)
{
    run_core (state, { { "p0", 0.3f }, { "p1", 0.2f }, { "p2", 0.1f }, { "p3", 0.2f }, { "p4", 0.1f }, { "p5", 1.5f }, { "p6", 0.1f },
                       { "p7", 0.2f }, { "p8", 0.3f }, { "pA", 0.3f }, { "pB", 1.0f }, { "brass", 0.2f }, { "wtf", 0.5f }, { "smooth", 0.5f } });
}
BENCHMARK (BM_OscCore32)->DenseRange (0, 4);

// The start-up sound's oscillator: every transformer at rest but a trace of inharmonicity (so the
// modulator runs at a vanishing depth), full spread, the middle layers.
void BM_OscCoreStartup32 (benchmark::State& state)
{
    run_core (state, { { "p0", 0.0f }, { "p1", 0.0f }, { "p2", 0.0f }, { "p3", 0.0f }, { "p4", 0.0f }, { "p5", 0.0f }, { "p6", 2.9802322e-8f },
                       { "p7", 0.0f }, { "p8", 0.0f }, { "pA", 0.0f }, { "pB", 1.0f }, { "brass", 0.0f }, { "wtf", 0.5f }, { "smooth", 0.0f } });
}
BENCHMARK (BM_OscCoreStartup32)->DenseRange (0, 1);
}
