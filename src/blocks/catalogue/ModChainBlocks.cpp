/*
 * These are the hooks of the modulation-chain blocks. transform_mod_value maps one incoming value,
 * mod_pre advances time-driven state by n samples, and mod_note_start resets a voice's state when
 * its note starts. Per-voice state is chosen through mod_slot_of, so each voice and the voiceless
 * evaluation keep their own follower, jitter slot or draw. Blocks whose slot storage is still
 * empty, before _init, pass values through unchanged. The visualiser block only records values for
 * the editor and decides which slots it shows.
 */
#include "blocks/catalogue/ModChainBlocks.h"

#include "engine/Model.h"
#include "params/IModSys.h"
#include "params/PluginParam.h"
#include "synth/MonoNoteStack.h"

#include <cmath>

namespace vexa
{
namespace
{
    float draw() noexcept
    {
        // Shared system generator, uniform in 0..1.
        return juce::Random::getSystemRandom().nextFloat();
    }

    float coefficient (double k, float ms) noexcept
    {
        // Per-sample multiplier of the one-pole follower; times under 0.001 ms give 0, so the
        // follower lands on its target at once.
        return ms < 0.001f ? 0.0f : static_cast<float> (std::exp (k / ms));
    }

    // A zero rate holds the draw for ever.
    void follow_rate (JitterSlot& slot, float rate) noexcept
    {
        // An unchanged rate keeps the running period.
        if (rate == slot.rate_hz)
            return;
        slot.rate_hz = rate;
        // Samples between draws, e.g. 48000 Hz at 4 Hz gives 12000; -1 marks hold.
        slot.period = rate != 0.0f ? static_cast<std::int32_t> (slot.sample_rate / rate) : -1;
    }
}

void PhaserOffsetBlock::attach_mod_source (IModSrc* source)
{
    // A block not in a chain attaches to nothing; sources other than the LFO are ignored.
    if (chain == nullptr)
        return;
    if (auto* lfo = dynamic_cast<ModSrcCFO*> (source))
    {
        lfo_source = lfo;
        lfo->attach_offset (this, param_ptr (0), get_extra_param (0), is_on_param);
    }
}

float ModSysAmtBlock::transform_mod_value (Voice* for_voice, float value) noexcept
{
    return clamp_mod_value (get_param_value_for (0, for_voice) * value, bipolar);
}

float ModSysCurveBlock::transform_mod_value (Voice* for_voice, float value) noexcept
{
    // A positive curve bends up: the power drops below 1.
    const float power = std::exp2 (-get_param_value_for (0, for_voice));
    // Bipolar values are doubled to -1..1 for the power and halved after, so the bend is symmetric
    // about 0 and ±0.5 map to themselves.
    const float v = bipolar ? 2.0f * value : value;
    const float y = std::copysign (std::pow (std::abs (v), power), v);
    return bipolar ? 0.5f * y : y;
}

float ModSysSoftBlock::transform_mod_value (Voice* for_voice, float value) noexcept
{
    if (slots.empty())
        return value;
    auto& s = slots[(size_t) mod_slot_of (for_voice)];
    // Values run shifted by +1 so that the follower never works across 0.
    if (s.needs_reset)
    {
        // Restart at the shifted zero, so a new note's output starts at 0.
        s.state = 1.0f;
        s.needs_reset = false;
    }
    const float fall = get_param_value_for (0, for_voice);
    const float rise = get_param_value_for (1, for_voice);
    // Coefficients are recomputed only when a time changes, sparing an exp on every call.
    if (rise != s.last_rise_param)
    {
        s.last_rise_param = rise;
        s.rise_ms = rise;
        s.rise_coef = coefficient (s.k, rise);
    }
    if (fall != s.last_fall_param)
    {
        s.last_fall_param = fall;
        s.fall_ms = fall;
        s.fall_coef = coefficient (s.k, fall);
    }
    const float in = value + 1.0f;
    s.target = in;
    // One one-pole step toward the input, rising or falling by its own coefficient; a zero
    // coefficient lands on the input at once.
    s.state = (s.state - in) * (in > s.state ? s.rise_coef : s.fall_coef) + in;
    return s.state - 1.0f;
}

void ModSysSoftBlock::mod_pre (Voice* for_voice, int n) noexcept
{
    if (slots.empty())
        return;
    auto& s = slots[(size_t) mod_slot_of (for_voice)];
    for (int i = 0; i < n; ++i)
        s.state = (s.state - s.target) * (s.state < s.target ? s.rise_coef : s.fall_coef) + s.target;
}

void ModSysSoftBlock::mod_note_start (Voice* for_voice) noexcept
{
    if (! slots.empty())
        slots[(size_t) mod_slot_of (for_voice)].needs_reset = true;
}

float ModSysJitBlock::transform_mod_value (Voice* for_voice, float value) noexcept
{
    if (slots.empty())
        return value;
    const auto& s = slots[(size_t) mod_slot_of (for_voice)];
    // The draw is mapped from 0..1 to -1..1 and scaled by the amount: draw 0.75 with amount 0.2
    // adds 0.1 before the clamp.
    return clamp_mod_value (value + (s.value - 0.5f) * 2.0f * get_param_value_for (0, for_voice), bipolar);
}

void ModSysJitBlock::mod_pre (Voice* for_voice, int n) noexcept
{
    if (slots.empty())
        return;
    auto& s = slots[(size_t) mod_slot_of (for_voice)];
    follow_rate (s, get_param_value_for (1, for_voice));
    // Holds when the rate is 0 or so high that the period truncates below 1.
    if (s.period < 1)
        return;
    s.accumulator += n;
    // The remainder stays in the accumulator so draws stay evenly spaced across blocks; a block
    // longer than the period draws several times and keeps the last.
    while (s.accumulator >= s.period)
    {
        s.accumulator -= s.period;
        s.value = draw();
    }
}

void ModSysJitBlock::mod_note_start (Voice* for_voice) noexcept
{
    if (slots.empty())
        return;
    auto& s = slots[(size_t) mod_slot_of (for_voice)];
    s.accumulator = 0;
    s.value = draw();
    follow_rate (s, get_param_value_for (1, for_voice));
}

float ModSysRndTrigBlock::transform_mod_value (Voice* for_voice, float value) noexcept
{
    if (values.isEmpty())
        return value;
    // The voiceless value is the latest draw of any note start, not the entry of slot 24.
    const float d = for_voice != nullptr ? values.getUnchecked (mod_slot_of (for_voice)) : last_random;
    return clamp_mod_value (value + (d - 0.5f) * 2.0f * get_param_value_for (0, for_voice), bipolar);
}

void ModSysRndTrigBlock::mod_note_start (Voice* for_voice) noexcept
{
    if (values.isEmpty())
        return;
    const float r = draw();
    last_random = r;
    values.setUnchecked (mod_slot_of (for_voice), r);
    // Tells the editor a new draw happened.
    indicator_counter.store (1, std::memory_order_relaxed);
}

float ModSysVisBlock::transform_mod_value (Voice* for_voice, float value) noexcept
{
    // Nothing is recorded before _init.
    if (values != nullptr)
        (*values)[(size_t) mod_slot_of (for_voice)].store (value, std::memory_order_relaxed);
    return value;
}

bool ModSysVisBlock::is_slot_active (int slot) const noexcept
{
    if (slot == mod_block_slots - 1)
        return true;
    if (model == nullptr || model->mod_sys == nullptr || model->mod_sys->voices == nullptr)
        return false;
    const auto& voices = *model->mod_sys->voices;
    if (! juce::isPositiveAndBelow (slot, voices.size()))
        return false;
    const auto* v = voices.getUnchecked (slot);
    if (v == nullptr || ! v->is_playing())
        return false;
    // A voice without a book, or outside mono mode, counts while playing; in mono mode only the
    // owning voice counts.
    return v->book == nullptr || ! v->book->is_mono() || v->book->is_owner (slot);
}
}
