#pragma once

#include "sources/MultiMonoSample.h"
#include "sources/NMFSet.h"
#include "sources/PsolaIndex.h"
#include "sources/Pv4Src.h"

#include <array>
#include <memory>
#include <vector>

namespace vexa
{
// What the grain and phase-vocoder players read of a grain analysis: eight purity variants of each
// layer signal at ten octave decimations, the cycle index and the layers' short-time spectra.
// Threads: built on the message thread as part of a Wt4Sample; read only afterwards.
class Grain4Src
{
public:
    static constexpr int variant_count = 8;
    static constexpr int octave_count = 10;

    // Empty (no variants, no index, no spectra) unless the stored analysis is usable: four equal
    // layers, positive rate, pitch and duration, at least three marks.
    Grain4Src (const juce::var& grain_form, const NMFSet& set);

    bool is_empty() const noexcept { return variants.empty(); }

    std::vector<std::array<std::shared_ptr<MultiMonoSample>, 4>> variants;
    std::shared_ptr<PsolaIndex> psola;
    std::shared_ptr<Pv4Src> pv;
    double sample_rate = -1.0;
    double pitch = -1.0;
    double duration = -1.0;
    juce::String name;
};
}
