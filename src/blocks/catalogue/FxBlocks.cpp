#include "blocks/catalogue/FxBlocks.h"

#include "engine/Model.h"

namespace vexa
{
namespace
{
    // A holder around a new engine, prepared at once when the block's rate is known.
    std::shared_ptr<FxHolder> _make_holder (std::shared_ptr<IFx> engine, double sample_rate)
    {
        auto holder = std::make_shared<FxHolder> (std::move (engine));
        if (sample_rate > 0.0)
            holder->prepare (sample_rate);
        return holder;
    }

    // Audio thread: nothing happens while either reference is missing.
    template <typename Engine>
    void _process_placed (const EngineSlot<FxHolder>& holder, const EngineSlot<Engine>* engine, StereoBuffer& buffer,
                          int n) noexcept
    {
        const auto h = holder.try_get();
        if (h == nullptr)
            return;
        if (engine != nullptr && engine->try_get() == nullptr)
            return;
        h->process_in_place (buffer, n);
    }

    void _reset_placed (const EngineSlot<FxHolder>& holder) noexcept
    {
        if (const auto h = holder.try_get())
            h->request_reset();
    }

    void _prepare_placed (const EngineSlot<FxHolder>& holder, double rate)
    {
        if (const auto h = holder.get())
            h->prepare (rate);
    }
}

// ---- shimmer ----

void FxShimmerBlock::reset() noexcept { _reset_placed (holder); }
void FxShimmerBlock::prepare (double rate) { _prepare_placed (holder, rate); }

void FxShimmerBlock::process (StereoBuffer& buffer, int n) noexcept
{
    _process_placed (holder, &engine, buffer, n);
}

void FxShimmerBlock::acquire_engine()
{
    auto shimmer = std::make_shared<Shimmer2>();
    auto new_holder = _make_holder (shimmer, sample_rate);
    engine.set (std::move (shimmer));
    holder.set (std::move (new_holder));
}

void FxShimmerBlock::release_engine()
{
    holder.clear();
    engine.clear();
}

// ---- clouds ----

void FxCloudsBlock::reset() noexcept { _reset_placed (holder); }
void FxCloudsBlock::prepare (double rate) { _prepare_placed (holder, rate); }

void FxCloudsBlock::process (StereoBuffer& buffer, int n) noexcept
{
    _process_placed<FxHolder> (holder, nullptr, buffer, n);
}

void FxCloudsBlock::acquire_engine()
{
    holder.set (_make_holder (std::make_shared<CloudsReverb>(), sample_rate));
}

void FxCloudsBlock::release_engine()
{
    holder.clear();
}

// ---- grains ----

void FxGrainsBlock::reset() noexcept { _reset_placed (holder); }
void FxGrainsBlock::prepare (double rate) { _prepare_placed (holder, rate); }

void FxGrainsBlock::process (StereoBuffer& buffer, int n) noexcept
{
    _process_placed (holder, &engine, buffer, n);
}

void FxGrainsBlock::acquire_engine()
{
    auto grains = std::make_shared<GrainFx> (max_grains, max_seconds);
    auto new_holder = _make_holder (grains, sample_rate);
    engine.set (std::move (grains));
    holder.set (std::move (new_holder));
}

void FxGrainsBlock::release_engine()
{
    holder.clear();
    engine.clear();
}

// ---- looper ----

void FxLoophole::prepare (double rate)
{
    if (const auto looper = engine.get())
        looper->prepare (rate);
}

void FxLoophole::process (StereoBuffer& buffer, int n) noexcept
{
    if (const auto looper = engine.try_get())
        looper->process (buffer, n);
}

void FxLoophole::acquire_engine()
{
    auto looper = std::make_shared<MicroLooper> (loop_slots, spread_ms, base_ms);
    if (sample_rate > 0.0)
        looper->prepare (sample_rate);
    engine.set (std::move (looper));
}

void FxLoophole::release_engine()
{
    engine.clear();
}

// ---- engines held from initialisation on ----

namespace
{
    void _reset_held (const std::shared_ptr<FxHolder>& holder) noexcept
    {
        if (holder != nullptr)
            holder->request_reset();
    }

    void _prepare_held (const std::shared_ptr<FxHolder>& holder, double rate)
    {
        if (holder != nullptr)
            holder->prepare (rate);
    }

    void _process_held (const std::shared_ptr<FxHolder>& holder, StereoBuffer& buffer, int n) noexcept
    {
        if (holder != nullptr)
            holder->process_in_place (buffer, n);
    }
}

void FxReverbBlock::reset() noexcept { _reset_held (holder); }
void FxReverbBlock::prepare (double rate) { _prepare_held (holder, rate); }
void FxReverbBlock::process (StereoBuffer& buffer, int n) noexcept { _process_held (holder, buffer, n); }

void FxReverbBlock::_init()
{
    auto reverb = std::make_shared<SimpleReverb>();
    // A fixed trim of the wet output, not a parameter.
    reverb->output_gain = 0.7f;
    holder = std::make_shared<FxHolder> (std::move (reverb));
}

void FxChorusBlock::reset() noexcept { _reset_held (holder); }
void FxChorusBlock::prepare (double rate) { _prepare_held (holder, rate); }
void FxChorusBlock::process (StereoBuffer& buffer, int n) noexcept { _process_held (holder, buffer, n); }

void FxChorusBlock::_init()
{
    holder = std::make_shared<FxHolder> (std::make_shared<Chorus>());
}

void FxPhaserBlock::reset() noexcept { _reset_held (holder); }
void FxPhaserBlock::prepare (double rate) { _prepare_held (holder, rate); }
void FxPhaserBlock::process (StereoBuffer& buffer, int n) noexcept { _process_held (holder, buffer, n); }

void FxPhaserBlock::_init()
{
    holder = std::make_shared<FxHolder> (std::make_shared<Phaser>());
}

void FxDelayBlock::reset() noexcept { _reset_held (holder); }

void FxDelayBlock::prepare (double rate)
{
    _prepare_held (holder, rate);
    if (bpm_sync != nullptr)
        bpm_sync->set_sample_rate (rate);
}

void FxDelayBlock::process (StereoBuffer& buffer, int n) noexcept { _process_held (holder, buffer, n); }

void FxDelayBlock::_init()
{
    // Parameters: Rate 0, Bpm 5; the Sync switch is the second choice.
    auto ordinary = [this] (int i) { return i < num_params ? param_ptr (i) : nullptr; };
    bpm_sync = std::make_shared<BpmSync> (ordinary (5), ordinary (0), get_extra_param (1),
                                          model != nullptr ? model->get_playhead() : nullptr);
    engine = std::make_shared<StereoDelay2> (max_delay_ms);
    holder = std::make_shared<FxHolder> (engine);
}
}
