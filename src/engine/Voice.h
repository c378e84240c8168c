#pragma once

namespace vexa
{
// What the parameter machinery reads of a synthesiser voice: its fixed index, which indexes
// every per-voice array. The engine's voice grows from this.
class Voice
{
public:
    virtual ~Voice() = default;

    int id = -1;
};
}
