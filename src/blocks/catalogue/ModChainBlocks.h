#pragma once

#include "blocks/catalogue/CatalogueBlock.h"
#include "engine/Voice.h"

#include <vector>

namespace vexa
{
class IModSrc;

// The blocks of the expression and LFO chains. One object serves every voice: per-voice state
// lives in 25 entries, entry voice->id or entry 24 for evaluations without a voice. Their value
// transforms come with the modulation DSP; until then every value passes unchanged.
// Message thread: construction and _init; audio thread: the modulation hooks.
constexpr int mod_block_slots = 25;

inline int mod_slot_of (const Voice* voice) noexcept
{
    return voice != nullptr && voice->id >= 0 && voice->id < mod_block_slots - 1 ? voice->id : mod_block_slots - 1;
}

class PhaserOffsetBlock : public CatalogueBlock<BlockType::PhaserOffset>
{
public:
    using CatalogueBlock::CatalogueBlock;
    // Not owning: the LFO source of the chain, attached when the source is built.
    IModSrc* lfo_source = nullptr;
    void attach_mod_source (IModSrc* source) override { lfo_source = source; }
};

class ModSysAmtBlock : public CatalogueBlock<BlockType::ModSysAmt>
{
public:
    using CatalogueBlock::CatalogueBlock;
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    bool bipolar = false;
};

class ModSysCurveBlock : public CatalogueBlock<BlockType::ModSysCurve>
{
public:
    using CatalogueBlock::CatalogueBlock;
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    bool bipolar = false;
};

class ModSysSoftBlock : public CatalogueBlock<BlockType::ModSysSoft>
{
public:
    using CatalogueBlock::CatalogueBlock;
    struct Slot
    {
        float value = 0.0f;
        double sample_rate = -1.0;
    };
    void _init() override { slots.assign (mod_block_slots, Slot { 0.0f, 44100.0 }); }
    std::vector<Slot> slots;
};

class ModSysJitBlock : public CatalogueBlock<BlockType::ModSysJit>
{
public:
    using CatalogueBlock::CatalogueBlock;
    struct Slot
    {
        float value = 0.0f;
        float phase = 0.0f;
    };
    void _init() override { slots.assign (mod_block_slots, Slot {}); }
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    std::vector<Slot> slots;
    bool bipolar = false;
};

class ModSysRndTrigBlock : public CatalogueBlock<BlockType::ModSysRndTrig>
{
public:
    using CatalogueBlock::CatalogueBlock;
    // 25 copies of one new random value.
    void _init() override
    {
        values.assign (mod_block_slots, juce::Random::getSystemRandom().nextFloat());
    }
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    std::vector<float> values;
    bool bipolar = false;
    float last_random = 0.0f;
    int indicator_counter = 0;
};

class ModSysVisBlock : public CatalogueBlock<BlockType::ModSysVis>
{
public:
    using CatalogueBlock::CatalogueBlock;
    void _init() override { last_values.assign (mod_block_slots, 0.0f); }
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    std::vector<float> last_values;
    bool bipolar = false;
};
}
