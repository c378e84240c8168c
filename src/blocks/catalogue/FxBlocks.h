#pragma once

#include "blocks/catalogue/CatalogueBlock.h"
#include "fx/BpmSync.h"
#include "fx/Chorus.h"
#include "fx/CloudsReverb.h"
#include "fx/EngineSlot.h"
#include "fx/FxHolder.h"
#include "fx/GrainFx.h"
#include "fx/MicroLooper.h"
#include "fx/Phaser.h"
#include "fx/Shimmer2.h"
#include "fx/SimpleReverb.h"
#include "fx/StereoDelay2.h"

#include <atomic>
#include <memory>

namespace vexa
{
// The effect blocks of the effects chain. The light engines (reverb, chorus, phaser, delay) are
// made by _init and live as long as their block, placed or not. The heavy ones (shimmer, clouds,
// grains, looper) exist only while the block is placed: acquire_engine makes them (prepared at
// once when the block's rate is known), release_engine hands them to the release pool. Their
// process takes its own reference first and leaves the buffer unchanged without an engine.
// Every holder's mix follows the block's "Wet", its on the block's on switch, and the engine's
// inputs the block's parameters (global values, written at the start of every holder call); the
// holder skips its engine after 2 s of silence in and out (6 s for the delay) and flushes wet
// values below 1e-7. A reset only asks: the holder (or the looper block) carries it out at the
// start of the next process, so a reset from the message thread never meets a running engine.
// Each destructor first cuts the block's signal links, so that no signal reaches it while its
// members go. Message thread: construction, _init, prepare, acquire_engine, release_engine,
// on_added_by_user; audio thread: process and reset.

class FxShimmerBlock : public CatalogueBlock<BlockType::FxShimmer>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FxShimmerBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void acquire_engine() override;
    void release_engine() override;

    // The engine runs at an eighth of the level and its output is brought back up by 8.
    static constexpr float engine_level = 0.125f;

    EngineSlot<FxHolder> holder;
    EngineSlot<Shimmer2> engine;
};

class FxCloudsBlock : public CatalogueBlock<BlockType::FxClouds>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FxCloudsBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void acquire_engine() override;
    void release_engine() override;

    // The engine is reached through the holder only.
    EngineSlot<FxHolder> holder;
};

class FxReverbBlock : public CatalogueBlock<BlockType::FxReverb>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FxReverbBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void _init() override;

    // Around a SimpleReverb.
    std::shared_ptr<FxHolder> holder;
};

class FxGrainsBlock : public CatalogueBlock<BlockType::FxGrains>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FxGrainsBlock() override { unlink_all(); }

    static constexpr int max_grains = 20;
    static constexpr float max_seconds = 10.0f;

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void acquire_engine() override;
    void release_engine() override;

    // Glitter, Calm, Jit and Detune as the engine's grain settings.
    struct GrainSettings
    {
        float density, size, spread, pitch, octave_chance, detune;
    };
    static GrainSettings map_params (float glitter, float detune, float jitter, float calm) noexcept;

    EngineSlot<FxHolder> holder;
    EngineSlot<GrainFx> engine;
};

class FxDelayBlock : public CatalogueBlock<BlockType::FxDelay>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FxDelayBlock() override { unlink_all(); }

    static constexpr int max_delay_ms = 5000;
    static constexpr double holder_tail_seconds = 6.0;

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void _init() override;
    // A delay added from the menu starts with balanced ping-pong; a restored one keeps its value.
    void on_added_by_user() override;

    std::shared_ptr<StereoDelay2> engine;
    std::shared_ptr<FxHolder> holder;
    std::shared_ptr<BpmSync> bpm_sync;
    // Label caches of the editor; nothing shown yet.
    float last_shown_bpm = -1.0f;
    float last_shown_rate = -1.0f;
};

class FxLoophole : public CatalogueBlock<BlockType::FxLoophole>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FxLoophole() override { unlink_all(); }

    static constexpr int loop_slots = 6;
    static constexpr float spread_ms = 1000.0f;
    static constexpr float base_ms = 1000.0f;

    // Asks; the next process resets the engine before it runs.
    void reset() noexcept override { reset_pending.store (true); }
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void acquire_engine() override;
    void release_engine() override;

    // Driven directly, without a holder.
    EngineSlot<MicroLooper> engine;
    std::atomic<bool> reset_pending { false };
};

class FxPhaserBlock : public CatalogueBlock<BlockType::FxPhaser>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FxPhaserBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void _init() override;

    // Around a Phaser.
    std::shared_ptr<FxHolder> holder;
};

class FxChorusBlock : public CatalogueBlock<BlockType::FxChorus>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FxChorusBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void _init() override;

    // Around a Chorus.
    std::shared_ptr<FxHolder> holder;
};
}
