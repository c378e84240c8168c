#pragma once

#include "sources/NMFSet.h"
#include "sources/WtSpectrum.h"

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
}
