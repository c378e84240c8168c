/*
 * Runs the envelope modulation sources. ModSrcADSR keeps one AnalogADSR per voice slot: voice
 * events restart, gate or kill it, voice_pre_render feeds it the voice-modulated parameters, and
 * voice_post_render advances it by the block. Each change is published into a per-voice atomic,
 * which get_value scales by the amount. ModSrcMainADSR drives each voice's own amp_env the same
 * way and publishes its output times level_param, which it sets to the amount. In mono mode every
 * voice reads the slot of the mono owner, and the global value is the owner's or the largest over
 * active voices.
 */
#include "modulation/ModSrcADSR.h"

#include "params/PluginParam.h"
#include "synth/ActiveVoices.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

namespace vexa
{
namespace
{
// A missing parameter gives the caller's fallback, so an envelope built without a registry keeps
// its own settings.
float voice_value (const std::shared_ptr<PluginParam>& param, const Voice* voice, float fallback) noexcept
{
    return param != nullptr ? param->get_voice_modulated_value (voice) : fallback;
}

// The values vector is sized once at construction, so this also rejects -1 and any voice id beyond
// the count chosen then.
bool valid_index (const std::vector<std::atomic<float>>& values, int index) noexcept
{
    return index >= 0 && index < (int) values.size();
}

// In mono mode every voice reads the voice that owns the mono envelope.
int source_index (const Synth* synth, const Voice* voice) noexcept
{
    // Callers must pass a non-null voice; an owner of -1 means no note owns the mono envelope, so
    // the voice reads its own slot.
    if (synth != nullptr && synth->book.mono && synth->book.owner_voice != -1)
        return synth->book.owner_voice;
    return voice->id;
}

int mono_owner (const Synth* synth) noexcept
{
    return synth != nullptr && synth->book.mono ? synth->book.owner_voice : -1;
}

// Without a synthesiser the per-voice arrays are sized for 24 voices.
int voice_count_of (const Synth* synth) noexcept
{
    return synth != nullptr ? synth->voice_count : 24;
}
}

AdsrParams AdsrParams::find (const Synth* synth, const std::function<juce::String (const juce::String&)>& id_of)
{
    // Without a synthesiser every parameter is null; id_of turns a suffix such as "A" into the
    // full parameter id.
    auto get = [synth, &id_of] (const char* suffix)
    { return synth != nullptr ? synth->get_param (id_of (suffix)) : std::shared_ptr<PluginParam>(); };
    return { get ("A"), get ("D"), get ("S"), get ("R"), get ("ratio_a"), get ("ratio_dr"), get ("adsr_amt") };
}

float AdsrParams::amount_for (const Voice* voice) const noexcept
{
    return voice_value (amount, voice, 0.0f);
}

void AdsrParams::apply (AnalogADSR& env, const Voice* voice, int n) const noexcept
{
    // Without its parameters (a synthesiser without registry) the envelope keeps its shape.
    // The amount does not shape the envelope: it is not read here.
    const auto seconds = [&env] (double rate) { return (float) (rate / env.sample_rate); };
    // A missing time parameter keeps the envelope's current value, converted from its stored rate
    // back into seconds by dividing by the sample rate.
    env.update (n, attack != nullptr ? attack->get_voice_modulated_value (voice) : seconds (env.attack_rate),
                decay != nullptr ? decay->get_voice_modulated_value (voice) : seconds (env.decay_rate),
                voice_value (sustain, voice, (float) env.sustain_level),
                release != nullptr ? release->get_voice_modulated_value (voice) : seconds (env.release_rate),
                voice_value (ratio_a, voice, (float) env.target_ratio_a),
                voice_value (ratio_dr, voice, (float) env.target_ratio_dr), 0.0f);
}

void AdsrParams::reset_to_defaults()
{
    // Null parameters are skipped, so this is harmless on a source built without a registry.
    for (auto* p : { &attack, &decay, &sustain, &release, &ratio_a, &ratio_dr, &amount })
        if (*p != nullptr)
            (*p)->reset_to_default();
}

ModSrcADSR::ModSrcADSR (juce::ValueTree tree, juce::String uuid_text, const Synth* owner)
    : IModSrc (std::move (uuid_text), owner), values ((size_t) voice_count_of (owner))
{
    init_number_from_tree (tree);
    // The ids depend on number, so init_number_from_tree must run first; slot 2's attack, for
    // example, is "z01_" plus the indexed id of "ADSR", 2 and "A".
    params = AdsrParams::find (owner, [this] (const juce::String& suffix)
                               { return "z01_" + make_indexed_param_id ("ADSR", number, suffix); });
    for (int i = 0; i < (int) values.size(); ++i)
    {
        auto env = std::make_shared<AnalogADSR>();
        adsr_reset (*env);
        // A sample rate of 0 or less is treated as unknown; the envelope keeps its default until
        // prepare sets one.
        if (owner != nullptr && owner->sample_rate > 0.0)
            env->sample_rate = owner->sample_rate;
        envelopes.add (env);
    }
}

AnalogADSR* ModSrcADSR::_env (const Voice* voice) const noexcept
{
    // A null voice or an id outside the envelope list gives null, which turns every event handler
    // into a no-op for that voice.
    return voice != nullptr && voice->id >= 0 && voice->id < envelopes.size() ? envelopes.getReference (voice->id).get()
                                                                            : nullptr;
}

void ModSrcADSR::_publish (const Voice* voice) noexcept
{
    // The release store pairs with the editor's loads of the same atomic.
    if (auto* env = _env (voice))
        values[(size_t) voice->id].store ((float) env->output, std::memory_order_release);
}

void ModSrcADSR::note_started (Voice* voice)
{
    if (auto* env = _env (voice))
        env->restart();
    // Published at once, so a value read before the first render of the note already shows the
    // restarted envelope.
    _publish (voice);
}

void ModSrcADSR::gate_on (Voice* voice)
{
    if (auto* env = _env (voice))
        env->gate_on();
    _publish (voice);
}

// Release does not publish; the next voice_post_render does.
void ModSrcADSR::note_released (Voice* voice)
{
    if (auto* env = _env (voice))
        env->gate_off();
}

void ModSrcADSR::voice_ended (Voice* voice)
{
    if (auto* env = _env (voice))
        env->kill();
}

void ModSrcADSR::voice_pre_render (Voice* voice, int n)
{
    // Parameters are applied before the block; voice_post_render advances the envelope by the same
    // n samples afterwards.
    if (auto* env = _env (voice))
        params.apply (*env, voice, n);
    _publish (voice);
}

void ModSrcADSR::voice_post_render (Voice* voice, int n)
{
    if (auto* env = _env (voice))
        env->process (n);
    _publish (voice);
}

void ModSrcADSR::prepare (double rate)
{
    for (auto& env : envelopes)
        env->sample_rate = rate;
}

float ModSrcADSR::get_value (Voice* voice)
{
    if (voice == nullptr)
        return get_global_value();
    // In mono mode the level comes from the owner's slot but the amount is modulated for the
    // asking voice; amount 0.5 and level 0.8 give 0.4.
    const int s = source_index (synth, voice);
    return valid_index (values, s) ? params.amount_for (voice) * values[(size_t) s].load() : 0.0f;
}

float ModSrcADSR::get_global_value()
{
    const int m = mono_owner (synth);
    if (m != -1)
    {
        // The owner voice is needed for its modulated amount; a null entry gives 0.
        const auto* owner = synth->voices[m];
        return valid_index (values, m) && owner != nullptr ? params.amount_for (owner) * values[(size_t) m].load() : 0.0f;
    }
    return vexa::max_over_active_voices (synth, [this] (const Voice* v)
    { return valid_index (values, v->id) ? params.amount_for (v) * values[(size_t) v->id].load() : 0.0f; });
}

void ModSrcADSR::init_new()
{
    params.reset_to_defaults();
}

// The tree is not read: there is a single main envelope, so its parameter ids carry no slot
// number.
ModSrcMainADSR::ModSrcMainADSR (juce::ValueTree, juce::String uuid_text, const Synth* owner)
    : IModSrc (std::move (uuid_text), owner), values ((size_t) voice_count_of (owner))
{
    // The main envelope's amount is declared as "z00_main_adsr_amt", without the slots' "adsr_".
    params = AdsrParams::find (owner, [] (const juce::String& suffix)
                               { return "z00_main_adsr_" + (suffix == "adsr_amt" ? juce::String ("amt") : suffix); });
}

void ModSrcMainADSR::_publish (const Voice* voice) noexcept
{
    // The stored level already includes the amount, e.g. output 0.6 with level_param 0.5 stores
    // 0.3.
    if (valid_index (values, voice->id))
        values[(size_t) voice->id].store ((float) voice->amp_env.output * voice->amp_env.level_param, std::memory_order_release);
}

void ModSrcMainADSR::note_started (Voice* voice)
{
    // Starting a note does not publish; the first voice_pre_render does.
    voice->amp_env.restart();
}

void ModSrcMainADSR::note_released (Voice* voice)
{
    voice->amp_env.gate_off();
}

void ModSrcMainADSR::voice_ended (Voice* voice)
{
    voice->amp_env.kill();
}

void ModSrcMainADSR::voice_pre_render (Voice* voice, int n)
{
    // Parameters first, then the level, so the value published below includes this block's amount.
    params.apply (voice->amp_env, voice, n);
    // The voice scales its output by this level.
    voice->amp_env.level_param = params.amount_for (voice);
    _publish (voice);
}

void ModSrcMainADSR::voice_post_render (Voice* voice, int)
{
    _publish (voice);
}

float ModSrcMainADSR::get_value (Voice* voice)
{
    if (voice == nullptr)
        return get_global_value();
    const int s = source_index (synth, voice);
    // No amount factor here, since the published level already holds it.
    return valid_index (values, s) ? values[(size_t) s].load() : 0.0f;
}

float ModSrcMainADSR::get_global_value()
{
    const int m = mono_owner (synth);
    if (m != -1)
        return valid_index (values, m) ? values[(size_t) m].load() : 0.0f;
    return vexa::max_over_active_voices (synth, [this] (const Voice* v)
    { return valid_index (values, v->id) ? values[(size_t) v->id].load() : 0.0f; });
}
}
