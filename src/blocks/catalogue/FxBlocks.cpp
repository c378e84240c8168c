/*
 * Runs the effect blocks of the effects chain. Each block either builds an FxHolder around its
 * engine once in _init, or places holder and engine in EngineSlots in acquire_engine and clears
 * them in release_engine. The shared _wire helper links the holder's mix and on inputs, and the
 * engine's plain inputs, to the block's parameters. Values that need a formula (shimmer cutoff,
 * grain settings, delay time and low cut, looper settings) are computed in process from
 * get_param_value and written just before the holder or engine runs. The looper alone has no
 * holder and keeps its own reset flag.
 */
#include "blocks/catalogue/FxBlocks.h"

#include "engine/Model.h"
#include "params/PluginParam.h"

#include <initializer_list>
#include <utility>

namespace vexa
{
namespace
{
    constexpr float flush_below = 1.0e-7f;
    constexpr double default_holder_tail = 2.0;

    // Binds the holder's mix to the block's "Wet" and its on to the block's on switch, each
    // engine input to its parameter, and turns silence skipping and flushing on.
    void _wire (FxHolder& holder, const VoiceBlock& block, int wet_index, double tail_seconds,
                std::initializer_list<std::pair<float*, int>> engine_inputs)
    {
        // Both get_connections and get_params are dereferenced at once, so every holder passed
        // here has to return both. Parameter indices go through the block's param_ptr; the on link
        // uses the block's is_on_param instead of an index.
        auto& connections = *holder.get_connections();
        auto& settings = *holder.get_params();
        connections.add_connection (&settings.mix, block.param_ptr (wet_index));
        connections.add_connection (&settings.on, block.is_on_param);
        // Each pair links one engine field to the parameter at that index. An empty list, as the
        // grains pass, leaves only mix and on linked.
        for (const auto& [target, index] : engine_inputs)
            connections.add_connection (target, block.param_ptr (index));
        holder.set_tail (tail_seconds);
        holder.set_flush_threshold (flush_below);
    }

    // Prepared at once when the block's rate is known.
    void _prepare_if_known (FxHolder& holder, double sample_rate)
    {
        // A rate of zero or below means none is known yet. The holder then stays unprepared until
        // the block's prepare reaches it while it is placed.
        if (sample_rate > 0.0)
            holder.prepare (sample_rate);
    }

    // Nothing happens while no holder is placed; otherwise the holder is only asked to reset.
    void _reset_placed (const EngineSlot<FxHolder>& holder) noexcept
    {
        if (const auto h = holder.try_get())
            h->request_reset();
    }

    // Only a placed holder is prepared here; an engine placed later is prepared by acquire_engine
    // through _prepare_if_known with the stored rate.
    void _prepare_placed (const EngineSlot<FxHolder>& holder, double rate)
    {
        if (const auto h = holder.get())
            h->prepare (rate);
    }
}

// ---- shimmer ----

namespace
{
namespace shimmer
{
    enum { size, shift, dark, drunk, wet };
    // The feedback low-pass sits at this frequency minus "Dark".
    constexpr float brightest_hz = 20000.0f;
}
}

void FxShimmerBlock::reset() noexcept { _reset_placed (holder); }
void FxShimmerBlock::prepare (double rate) { _prepare_placed (holder, rate); }

void FxShimmerBlock::process (StereoBuffer& buffer, int n) noexcept
{
    const auto shim = engine.try_get();
    const auto h = holder.try_get();
    if (shim == nullptr || h == nullptr)
        return;

    // Dark is not linked in _wire. It is turned into the feedback cutoff here on every call; for
    // example, Dark 5000 gives 20000 - 5000 = 15000 Hz.
    shim->cutoff = shimmer::brightest_hz - get_param_value (shimmer::dark);
    // Scaling down before the holder and back up by the reciprocal after it leaves any dry share
    // of the mix at its own level, while the engine works on the lowered signal.
    buffer.left.apply_gain (engine_level, n);
    buffer.right.apply_gain (engine_level, n);
    h->process_in_place (buffer, n);
    buffer.left.apply_gain (1.0f / engine_level, n);
    buffer.right.apply_gain (1.0f / engine_level, n);
}

void FxShimmerBlock::acquire_engine()
{
    auto shim = std::make_shared<Shimmer2>();
    // The holder gets one reference to the engine and the block keeps another in engine, because
    // cutoff is written by process rather than through a connection.
    auto new_holder = std::make_shared<FxHolder> (shim);
    _wire (*new_holder, *this, shimmer::wet, default_holder_tail,
           { { &shim->size, shimmer::size }, { &shim->shift, shimmer::shift }, { &shim->drunk, shimmer::drunk } });
    _prepare_if_known (*new_holder, sample_rate);
    // Process needs both slots filled and release_engine clears both, so an engine is never
    // processed without its holder, nor a holder without its engine.
    engine.set (std::move (shim));
    holder.set (std::move (new_holder));
}

void FxShimmerBlock::release_engine()
{
    holder.clear();
    engine.clear();
}

// ---- clouds ----

namespace
{
namespace clouds
{
    enum { size, space, early, lush, wet };
}
}

void FxCloudsBlock::reset() noexcept { _reset_placed (holder); }
void FxCloudsBlock::prepare (double rate) { _prepare_placed (holder, rate); }

void FxCloudsBlock::process (StereoBuffer& buffer, int n) noexcept
{
    if (const auto h = holder.try_get())
        h->process_in_place (buffer, n);
}

void FxCloudsBlock::acquire_engine()
{
    // All four Clouds inputs are linked, so process only runs the holder and no engine slot is
    // kept.
    auto reverb = std::make_shared<CloudsReverb>();
    auto new_holder = std::make_shared<FxHolder> (reverb);
    _wire (*new_holder, *this, clouds::wet, default_holder_tail,
           { { &reverb->size, clouds::size },
             { &reverb->space, clouds::space },
             { &reverb->early, clouds::early },
             { &reverb->lush, clouds::lush } });
    _prepare_if_known (*new_holder, sample_rate);
    holder.set (std::move (new_holder));
}

void FxCloudsBlock::release_engine()
{
    holder.clear();
}

// ---- grains ----

namespace
{
namespace grains
{
    enum { glitter, detune, jitter, calm, wet };
}
}

FxGrainsBlock::GrainSettings FxGrainsBlock::map_params (float glitter, float detune, float jitter, float calm) noexcept
{
    // Glitter -2..2 morphs from every grain an octave down, through none shifted at 0, to every
    // grain an octave up: beyond +-1 the octave is fixed and the rest is the chance of a jump back.
    float octave = 0.0f;
    float chance = glitter;
    // Worked values: glitter -1.5 gives octave -12 and chance 0.5; glitter 0.5 gives octave 0 and
    // chance 0.5; glitter 1.5 gives octave 12 and chance -0.5; glitter 2 gives octave 12 and
    // chance 0.
    if (glitter < -1.0f)
    {
        octave = -12.0f;
        chance = glitter + 2.0f;
    }
    else if (glitter >= 1.0f)
    {
        octave = 12.0f;
        chance = glitter - 2.0f;
    }

    GrainSettings s;
    // Calm drives both density and size. Calm 0 gives density 2 and size 0.02, and Calm 1 gives
    // density 12 and size 9.02. The cube keeps size small until Calm is high: Calm 0.5 gives
    // 1.145.
    s.density = juce::jlimit (0.001f, 20.0f, 10.0f * calm + 2.0f);
    s.size = juce::jlimit (0.01f, 20.0f, 9.0f * calm * calm * calm + 0.02f);
    // Jitter is cubed as well, so 0.5 gives a spread of 0.375 and 1 gives 3. Pitch is only ever
    // -12, 0 or 12 here, so its clamp to ±24 never changes it, and octave_chance is passed on
    // unclamped.
    s.spread = juce::jlimit (0.0f, 3.0f, 3.0f * jitter * jitter * jitter);
    s.pitch = juce::jlimit (-24.0f, 24.0f, octave);
    s.octave_chance = chance;
    s.detune = juce::jlimit (0.0f, 1.0f, detune);
    return s;
}

void FxGrainsBlock::reset() noexcept
{
    _reset_placed (holder);
    // The recording is cleared at the engine's next pass; the request is only a flag.
    if (const auto g = engine.try_get())
        g->impl->reset();
}

void FxGrainsBlock::prepare (double rate) { _prepare_placed (holder, rate); }

void FxGrainsBlock::process (StereoBuffer& buffer, int n) noexcept
{
    const auto g = engine.try_get();
    const auto h = holder.try_get();
    if (g == nullptr || h == nullptr)
        return;

    // The settings are rebuilt from the current parameter values on every call, before the holder
    // runs the engine; the last two set_params arguments are constants.
    const auto s = map_params (get_param_value (grains::glitter), get_param_value (grains::detune),
                               get_param_value (grains::jitter), get_param_value (grains::calm));
    g->set_params (s.density, s.size, s.spread, s.pitch, s.octave_chance, s.detune, 1.0f, 0.0f);
    h->process_in_place (buffer, n);
}

void FxGrainsBlock::acquire_engine()
{
    auto grain_fx = std::make_shared<GrainFx> (max_grains, max_seconds);
    auto new_holder = std::make_shared<FxHolder> (grain_fx);
    // The empty input list links only Wet and on; the four grain parameters reach the engine
    // through map_params in process.
    _wire (*new_holder, *this, grains::wet, default_holder_tail, {});
    _prepare_if_known (*new_holder, sample_rate);
    engine.set (std::move (grain_fx));
    holder.set (std::move (new_holder));
}

void FxGrainsBlock::release_engine()
{
    holder.clear();
    engine.clear();
}

// ---- looper ----

namespace
{
namespace looper
{
    enum { dense, decay, wet };
    enum { reverse_choice };
}
}

void FxLoophole::prepare (double rate)
{
    if (const auto l = engine.get())
        l->prepare (rate);
}

void FxLoophole::process (StereoBuffer& buffer, int n) noexcept
{
    const auto l = engine.try_get();
    if (l == nullptr)
        return;

    // exchange reads and clears the flag in one step, so a reset asked for during this call is
    // kept for the next one. The engine is reset before set_params and process run.
    if (reset_pending.exchange (false))
    {
        l->reset();
        snap_smoother (looper::decay);
    }

    // Dense, scaled by 0.94, sets two engine values that move in opposite directions. Dense 0
    // gives 100 and 7500; Dense 1 gives d = 0.94, so 946 and 638.
    const float d = 0.94f * get_param_value (looper::dense);
    const float w = get_param_value (looper::wet);
    // Reverse is on only for the choice at index 1.
    const bool reverse = get_choice (looper::reverse_choice) == 1;
    // Decay is the only smoothed input. Its smoother is updated, one value is taken for the whole
    // block, and after processing the smoother is advanced by n samples.
    update_param_smoother (looper::decay);
    const float decay = next_smoothed_value (looper::decay);

    // Wet goes straight to the engine, since the looper has no holder to do the mixing.
    l->set_params (decay, 100.0f + 900.0f * d, 7500.0f - 7300.0f * d, w, reverse);
    l->process (buffer, n);
    skip_smoother (looper::decay, n);
}

void FxLoophole::acquire_engine()
{
    // The engine is prepared at once only when the block already knows its rate; otherwise prepare
    // does it later.
    auto l = std::make_shared<MicroLooper> (loop_slots, spread_ms, base_ms);
    if (sample_rate > 0.0)
        l->prepare (sample_rate);
    engine.set (std::move (l));
}

void FxLoophole::release_engine()
{
    engine.clear();
}

// ---- engines held from initialisation on ----

namespace
{
    // These null checks cover the time before _init has made the holder, when reset, prepare and
    // process do nothing.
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

namespace
{
namespace reverb
{
    enum { width, damping, size, wet };
}
}

void FxReverbBlock::reset() noexcept { _reset_held (holder); }
void FxReverbBlock::prepare (double rate) { _prepare_held (holder, rate); }
void FxReverbBlock::process (StereoBuffer& buffer, int n) noexcept { _process_held (holder, buffer, n); }

void FxReverbBlock::_init()
{
    auto room = std::make_shared<SimpleReverb>();
    // A fixed trim of the wet output, not a parameter.
    room->output_gain = 0.7f;
    holder = std::make_shared<FxHolder> (room);
    // Width, damping and size are linked as engine inputs; the fixed output trim is not.
    _wire (*holder, *this, reverb::wet, default_holder_tail,
           { { &room->width, reverb::width }, { &room->damping, reverb::damping }, { &room->size, reverb::size } });
}

namespace
{
namespace chorus
{
    enum { rate, depth, feedback, thick, wet };
}
}

void FxChorusBlock::reset() noexcept { _reset_held (holder); }
void FxChorusBlock::prepare (double rate) { _prepare_held (holder, rate); }
void FxChorusBlock::process (StereoBuffer& buffer, int n) noexcept { _process_held (holder, buffer, n); }

void FxChorusBlock::_init()
{
    auto lines = std::make_shared<Chorus>();
    holder = std::make_shared<FxHolder> (lines);
    _wire (*holder, *this, chorus::wet, default_holder_tail,
           { { &lines->rate, chorus::rate },
             { &lines->depth, chorus::depth },
             { &lines->feedback, chorus::feedback },
             { &lines->thick, chorus::thick } });
}

namespace
{
namespace phaser
{
    enum { rate, depth, feedback, centre, wet };
}
}

void FxPhaserBlock::reset() noexcept { _reset_held (holder); }
void FxPhaserBlock::prepare (double rate) { _prepare_held (holder, rate); }
void FxPhaserBlock::process (StereoBuffer& buffer, int n) noexcept { _process_held (holder, buffer, n); }

void FxPhaserBlock::_init()
{
    auto sweep = std::make_shared<Phaser>();
    holder = std::make_shared<FxHolder> (sweep);
    _wire (*holder, *this, phaser::wet, default_holder_tail,
           { { &sweep->rate, phaser::rate },
             { &sweep->depth, phaser::depth },
             { &sweep->feedback, phaser::feedback },
             { &sweep->centre_hz, phaser::centre } });
}

// ---- delay ----

namespace
{
namespace delay
{
    enum { rate, low, high, feedback, wet, bpm };
    enum { ping_pong, sync, ping_pong_sym };
    // "Low" 20..1000 runs the feedback's low cut the other way: 1000 Hz down to 20 Hz.
    constexpr float low_cut_mirror_hz = 1020.0f;
}
}

void FxDelayBlock::reset() noexcept { _reset_held (holder); }

void FxDelayBlock::prepare (double rate)
{
    _prepare_held (holder, rate);
    // bpm_sync is null until _init runs; once it exists, it learns each new rate together with the
    // holder.
    if (bpm_sync != nullptr)
        bpm_sync->set_sample_rate (rate);
}

void FxDelayBlock::process (StereoBuffer& buffer, int n) noexcept
{
    // _init makes bpm_sync and engine before holder, so a non-null holder means both of them are
    // in place as well.
    if (holder == nullptr)
        return;
    // The host's tempo is read at every call, so a tempo change moves the repeats at once.
    engine->time_ms = StereoDelay2::delay_ms_for_hz (bpm_sync->get_hz (voice));
    // Low 200, for example, gives a low cut of 1020 - 200 = 820 Hz.
    engine->low_cut_hz = delay::low_cut_mirror_hz - get_param_value (delay::low);
    holder->process_in_place (buffer, n);
}

void FxDelayBlock::_init()
{
    // An index at or beyond num_params yields null instead of a parameter pointer, so BpmSync
    // receives null for a Bpm or Rate that the block does not declare as an ordinary parameter.
    auto ordinary = [this] (int i) { return i < num_params ? param_ptr (i) : nullptr; };
    // Without a model, BpmSync gets no playhead.
    bpm_sync = std::make_shared<BpmSync> (ordinary (delay::bpm), ordinary (delay::rate), get_extra_param (delay::sync),
                                          model != nullptr ? model->get_playhead() : nullptr);
    engine = std::make_shared<StereoDelay2> (max_delay_ms);
    holder = std::make_shared<FxHolder> (engine);
    // Rate, Bpm and Low are not linked here; process writes the delay time and the low cut from
    // them on every call.
    _wire (*holder, *this, delay::wet, FxDelayBlock::holder_tail_seconds, { { &engine->feedback, delay::feedback }, { &engine->high_cut_hz, delay::high } });
    auto& connections = *holder->get_connections();
    // The ping-pong switches are extra parameters and are linked directly to the engine's fields.
    connections.add_connection (&engine->ping_pong, get_extra_param (delay::ping_pong));
    connections.add_connection (&engine->ping_pong_sym, get_extra_param (delay::ping_pong_sym));
}

void FxDelayBlock::on_added_by_user()
{
    const auto symmetry = get_extra_param (delay::ping_pong_sym);
    if (symmetry == nullptr)
        return;
    // The value is set in 0..1 form. With three choices, 1 / (3 - 1) = 0.5 picks the middle one;
    // with two choices, one or none, it is 1.
    const int choices = symmetry->description.choices.size();
    symmetry->set_value01 (choices > 1 ? 1.0f / (float) (choices - 1) : 1.0f);
}
}
