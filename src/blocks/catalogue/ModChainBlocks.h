#pragma once

#include "blocks/catalogue/CatalogueBlock.h"
#include "blocks/dsp/ModChainSlots.h"
#include "modulation/ModSrcCFO.h"
#include "synth/Voice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexa
{
// The blocks of the expression and LFO chains. One object serves every voice: per-voice state
// lives in 25 entries made by _init, entry voice->id or entry 24 for evaluations without a voice.
// Blocks that clamp keep bipolar values within -0.5..0.5 and unipolar ones within 0..1.
// What the editor reads is kept in relaxed atomics. Each destructor first cuts the block's signal
// links, so that no signal reaches it while its members go.
// Message thread: construction and _init; audio thread: the modulation hooks.
constexpr int mod_block_slots = 25;

inline int mod_slot_of (const Voice* voice) noexcept
{
    return voice != nullptr && voice->id >= 0 && voice->id < mod_block_slots - 1 ? voice->id : mod_block_slots - 1;
}

inline float clamp_mod_value (float value, bool bipolar) noexcept
{
    return bipolar ? juce::jlimit (-0.5f, 0.5f, value) : juce::jlimit (0.0f, 1.0f, value);
}

// Passes values unchanged: the LFO reads its offset, mode and on switch to shift its phase.
class PhaserOffsetBlock : public CatalogueBlock<BlockType::PhaserOffset>, public ModSrcCFO::OffsetBlock
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~PhaserOffsetBlock() override { unlink_all(); }
    // Only the LFO source has a position to offset; it hands itself over when it is built.
    void attach_mod_source (IModSrc* source) override;
    void acquire_engine() override { in_sequence.store (true, std::memory_order_relaxed); }
    void release_engine() override { in_sequence.store (false, std::memory_order_relaxed); }
    bool offsets_phase() const noexcept override
    {
        return in_sequence.load (std::memory_order_relaxed) && is_switched_on();
    }
    // Not owning.
    ModSrcCFO* lfo_source = nullptr;
    // Set while the block is in its chain's active sequence.
    std::atomic<bool> in_sequence { false };
};

class ModSysAmtBlock : public CatalogueBlock<BlockType::ModSysAmt>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~ModSysAmtBlock() override { unlink_all(); }
    float transform_mod_value (Voice* for_voice, float value) noexcept override;
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    bool bipolar = false;
};

class ModSysCurveBlock : public CatalogueBlock<BlockType::ModSysCurve>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~ModSysCurveBlock() override { unlink_all(); }
    float transform_mod_value (Voice* for_voice, float value) noexcept override;
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    bool bipolar = false;
};

class ModSysSoftBlock : public CatalogueBlock<BlockType::ModSysSoft>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~ModSysSoftBlock() override { unlink_all(); }
    static constexpr double initial_rate = 44100.0;

    void _init() override
    {
        slots.assign (mod_block_slots, SoftFollower {});
        prepare (initial_rate);
    }
    void prepare (double rate) override
    {
        for (auto& slot : slots)
            slot.prepare (rate);
    }
    float transform_mod_value (Voice* for_voice, float value) noexcept override;
    // Between two transforms the follower keeps moving toward the last input in real time.
    void mod_pre (Voice* for_voice, int n) noexcept override;
    void mod_note_start (Voice* for_voice) noexcept override;

    std::vector<SoftFollower> slots;
};

class ModSysJitBlock : public CatalogueBlock<BlockType::ModSysJit>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~ModSysJitBlock() override { unlink_all(); }
    void _init() override { slots.assign (mod_block_slots, JitterSlot {}); }
    void prepare (double rate) override
    {
        for (auto& slot : slots)
            slot.prepare (rate);
    }
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    float transform_mod_value (Voice* for_voice, float value) noexcept override;
    void mod_pre (Voice* for_voice, int n) noexcept override;
    void mod_note_start (Voice* for_voice) noexcept override;
    std::vector<JitterSlot> slots;
    bool bipolar = false;
};

class ModSysRndTrigBlock : public CatalogueBlock<BlockType::ModSysRndTrig>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~ModSysRndTrigBlock() override { unlink_all(); }
    // 25 copies of one new draw.
    void _init() override
    {
        values.clearQuick();
        values.insertMultiple (0, juce::Random::getSystemRandom().nextFloat(), mod_block_slots);
        indicator_counter.store (0, std::memory_order_relaxed);
    }
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar = is_bipolar; }
    float transform_mod_value (Voice* for_voice, float value) noexcept override;
    void mod_note_start (Voice* for_voice) noexcept override;
    juce::Array<float> values;
    bool bipolar = false;
    // The value of evaluations without a voice.
    float last_random = 0.0f;
    // 0 idle; a new draw restarts the editor's short lighting of its indicator.
    std::atomic<std::int32_t> indicator_counter { 0 };
};

class ModSysVisBlock : public CatalogueBlock<BlockType::ModSysVis>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~ModSysVisBlock() override { unlink_all(); }
    using Values = std::array<std::atomic<float>, mod_block_slots>;

    void _init() override
    {
        auto fresh = std::make_unique<Values>();
        for (auto& v : *fresh)
            v.store (0.0f, std::memory_order_relaxed);
        values = std::move (fresh);
    }
    void set_mod_flag (bool is_bipolar) noexcept override { bipolar.store (is_bipolar, std::memory_order_relaxed); }
    float transform_mod_value (Voice* for_voice, float value) noexcept override;
    // Whether the editor shows the slot: the global one always, a voice's while it plays, and in
    // mono mode only the voice that owns the mono envelope.
    bool is_slot_active (int slot) const noexcept;

    // The last value of each voice slot, read by the editor; empty until _init.
    std::unique_ptr<Values> values;
    std::atomic<bool> bipolar { false };
};
}
