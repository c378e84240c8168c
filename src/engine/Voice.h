#pragma once

#include <atomic>

namespace vexa
{
class Synth;

// What the parameter machinery and the modulation sources read of a synthesiser voice: its
// fixed index, which indexes every per-voice array, its activity and its synthesiser. The
// engine's voice grows from this.
class Voice
{
public:
    enum State
    {
        idle = 0,
        playing = 1,
        released = 2   // sounding its tail
    };

    virtual ~Voice() = default;

    bool is_active() const noexcept { return state.load (std::memory_order_relaxed) != idle; }

    int id = -1;
    std::atomic<int> state { idle };
    Synth* synth = nullptr;
};
}
