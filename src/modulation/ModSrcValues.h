#pragma once

#include "core/LinearCurve.h"
#include "core/SpinLockedSharedPtr.h"
#include "synth/SynthModulation.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vexa
{
class IModSrc;
class Synth;
class Voice;

// The raw value of a source per voice and globally (entry i for voice i, the global entry last),
// and the way a raw value becomes the value the offsets see: through the response curve, then
// through the active blocks of the source's modulation chain.
// Audio thread: the entry reads and writes, value, value_at, max_value, the note hooks (never
// allocating, never waiting). Message thread: set_chain, set_bipolar, set_curve, set_sample_rate
// (also from the processor's prepare), and the editor's reads of values.
class ModSrcValues
{
public:
    // Sized to the synthesiser's voices plus one; 25 entries without a synthesiser.
    ModSrcValues (const Synth* synth, IModSrc* owner);
    ~ModSrcValues();

    ModSrcValues (const ModSrcValues&) = delete;
    ModSrcValues& operator= (const ModSrcValues&) = delete;

    // Tells the chain which store drives it, passes the bipolar flag and, once the rate is known,
    // prepares it.
    void set_chain (std::shared_ptr<IModChain> new_chain);
    void set_bipolar (bool is_bipolar);
    void set_sample_rate (double rate);
    // The replaced curve stays alive in the release pool while the audio thread may still map
    // through it.
    void set_curve (std::shared_ptr<LinearCurve> new_curve);

    // A null voice (or one the store has no entry for) means the global entry.
    float get_raw (const Voice* voice) const noexcept { return get_raw_at (_index_of (voice)); }
    void set_raw (const Voice* voice, float value) noexcept { set_raw_at (_index_of (voice), value); }
    float get_raw_at (int index) const noexcept;
    void set_raw_at (int index, float value) noexcept;
    int global_index() const noexcept { return (int) values.size() - 1; }
    int size() const noexcept { return (int) values.size(); }

    // The modulation note hooks of every block of the chain, switched on or not.
    void note_started (Voice* voice) noexcept;
    void note_released (Voice* voice) noexcept;

    // The raw entry through the curve, then through the chain's blocks that are switched on.
    float value (Voice* voice) noexcept;
    // The last index and indices without a voice give the global value.
    float value_at (int index) noexcept;
    // The strongest value among the active voices: the greater for a unipolar store; for a
    // bipolar one the greater or the larger in magnitude, whichever comes. 0 when none plays.
    float max_value() noexcept;

    bool is_bipolar() const noexcept { return bipolar.load (std::memory_order_relaxed); }
    std::shared_ptr<IModChain> get_chain() const noexcept { return chain; }
    std::shared_ptr<LinearCurve> get_curve() const { return curve.get_latest(); }

    std::vector<std::atomic<float>> values;
    SpinLockedSharedPtr<LinearCurve> curve;
    std::shared_ptr<IModChain> chain;
    const Synth* synth;
    std::atomic<bool> bipolar { false };
    double sample_rate = -1.0;
    IModSrc* owner;

private:
    int _index_of (const Voice* voice) const noexcept;
};
}
