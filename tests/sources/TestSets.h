#pragma once

#include "sources/NMFSet.h"
#include "sources/WtSpectrum.h"

#include <cmath>
#include <memory>

namespace vexa::test
{
// A set whose four layers hold the same harmonic series, partial p at 1/p: 56320 Hz = 256 x 220 Hz,
// so a partial at bin 8 of a 2048-sample table plays 220 Hz at speed 1, and the tables' inverse
// transform divides by their 2048 samples, so the first partial alone peaks near 0.5.
inline std::shared_ptr<NMFSet> harmonic_set (int partials = 1, float envelope = 1.0f)
{
    auto set = std::make_shared<NMFSet> (true);
    set->sample_rate = 56320.0;
    set->pitch = 220.0;
    set->name = "test";
    for (size_t k = 0; k < 4; ++k)
    {
        auto spec = std::make_shared<WtSpec> (1024);
        for (int p = 1; p <= partials; ++p)
            spec->set_partial (p * 8, 2048.0f / static_cast<float> (p), 0.0f);
        set->specs[k] = spec;
        auto env = std::make_shared<WtEnv>();
        env->values.assign (512, envelope);
        set->envs[k] = env;
    }
    return set;
}

// The harmonic set with a grain analysis: four layers of a 220.5 Hz sine at 44100 Hz (0.5 s),
// marked at every period of 200 samples.
inline std::shared_ptr<NMFSet> harmonic_set_with_grains()
{
    auto set = harmonic_set();
    auto g = std::make_shared<Grain4Set>();
    std::vector<float> tone (22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * static_cast<double> (i) / 200.0));
    g->layers.assign (4, tone);
    g->sample_rate = 44100.0;
    g->pitch = 220.5;
    g->duration = 0.5;
    g->name = "tone";
    for (int m = 0; m < 22050; m += 200)
        g->cycle_marks.push_back (m);
    set->grain = g;
    return set;
}
}
