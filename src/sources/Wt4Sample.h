#pragma once

#include "sources/NMFSet.h"
#include "sources/Wt4Env.h"
#include "sources/Wt4Mip.h"

namespace vexa
{
class Grain4Src;

// The playable form of an oscillator's NMF set: interleaved envelopes, eight wavetable members from
// ever fewer partials, and the grain source when the set carries a grain analysis.
// Threads: built on the message thread; immutable afterwards and shared by the synth and all voices.
class Wt4Sample
{
public:
    // A null or unplayable set gives the empty set's sample (silent).
    explicit Wt4Sample (std::shared_ptr<NMFSet> set);

    void build (const NMFSet& set);

    // Seconds: the grain source's length when there is one, else the set's own duration.
    double get_length() const noexcept;
    // Eight once built.
    int get_mip_count() const noexcept;
    // The table length of the first member's wavetables; 0 without members.
    int get_table_length() const noexcept;

    std::shared_ptr<Wt4Env> env;
    std::shared_ptr<Wt4MipSet> mips;
    std::shared_ptr<Grain4Src> grain_src;
    double sample_rate = -1.0;
    double pitch = 220.0;
    double duration = -1.0;
    juce::String name;
};
}
