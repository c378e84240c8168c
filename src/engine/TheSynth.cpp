/*
 * Builds the engine's synthesiser on the model's voices and parameters and runs each block in a
 * fixed sequence. pre_render carries out a requested reset and applies the mono, glide and
 * portamento settings. render_voices runs the front half of each active voice, processes all their
 * section chains as one group, then finishes each voice. process_fx crossfades the fx bus, after
 * the fx chain, with the dry bus into the output. Voices with a pending warm-up are warmed up
 * together at several points. Voice stealing prefers old released or unheld voices and keeps the
 * lowest and highest held keys.
 */
#include "engine/TheSynth.h"

#include "core/PluginLog.h"
#include "engine/BlockChain.h"
#include "engine/Model.h"
#include "engine/TheOsc.h"
#include "engine/TheVoice.h"
#include "engine/VoiceBlock.h"
#include "modulation/ModSrcProvider.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "sources/NMFSet.h"
#include "sources/Wt4Sample.h"

#include <array>
#include <cmath>

namespace vexa
{
namespace
{
    bool is_on (const std::shared_ptr<PluginParam>& param) noexcept
    {
        return param != nullptr && param->get_value01() > 0.5f;
    }
}

TheSynth::TheSynth (Model& owner)
    : Synth (owner.num_voices, owner.mod_src_provider.get(), owner.param_registry),
      model (&owner),
      mono_mode (owner.get_param ("mono_mode")),
      porta_mode (owner.get_param ("porta_mode")),
      legato_time (owner.get_param ("legato_time")),
      poly (owner.get_param ("z04_Poly")),
      fx1_on (owner.get_param ("fx1_on")),
      fx1_mix (owner.get_param ("fx1_mix")),
      dry_bus (std::make_shared<StereoBuffer> (32)),
      fx_bus (std::make_shared<StereoBuffer> (32))
{
    // The model updates the tracker itself, before its MIDI chain changes the events.
    track_expression = false;
    // Both oscillators start with a sample built on a default NMFSet, so get_sample_length has a
    // sample before one is loaded.
    osc1_sample.set (std::make_shared<Wt4Sample> (std::make_shared<NMFSet> (true)));
    osc2_sample.set (std::make_shared<Wt4Sample> (std::make_shared<NMFSet> (true)));
}

TheSynth::~TheSynth()
{
    unlink_all();
}

TheVoice* TheSynth::get_voice (int i) const noexcept
{
    // No bounds check, and every voice is assumed to be a TheVoice: i must be a valid index.
    return static_cast<TheVoice*> (voices[i]);
}

void TheSynth::create_osc_chains (const ChainMaker& make_chain)
{
    // make_chain is called once per voice, so each voice gets its own chain.
    for (auto* v : voices)
        static_cast<TheVoice*> (v)->set_osc_chain (make_chain (v));
}

void TheSynth::create_fil_chains (const ChainMaker& make_chain)
{
    for (auto* v : voices)
        static_cast<TheVoice*> (v)->set_fil_chain (make_chain (v));
}

std::shared_ptr<BlockChain> TheSynth::get_osc_chain() const
{
    // Voice 0's chain is returned for all voices; with no voices the result is null.
    return voices.isEmpty() ? nullptr : get_voice (0)->get_osc_chain();
}

std::shared_ptr<BlockChain> TheSynth::get_fil_chain() const
{
    return voices.isEmpty() ? nullptr : get_voice (0)->get_fil_chain();
}

juce::Array<float> TheSynth::get_voice_positions() const
{
    juce::Array<float> positions;
    // One entry per voice in index order, with -1 for each voice that is not playing.
    for (int i = 0; i < voices.size(); ++i)
        positions.add (voices[i]->is_playing() ? get_voice (i)->get_osc_position() : -1.0f);
    return positions;
}

double TheSynth::get_sample_length (int osc) const
{
    // Any osc value other than 1 reads oscillator 2's sample.
    const auto sample = (osc == 1 ? osc1_sample : osc2_sample).get_latest();
    if (sample == nullptr)
    {
        log_static_error ("Cant determine length of sample", osc, "as it does not exist");
        return 1.0;
    }
    return sample->get_length();
}

void TheSynth::set_sample (std::shared_ptr<NMFSet> set)
{
    // Only oscillator 1 takes the new set; a null set is replaced by a default one.
    if (set == nullptr)
        set = std::make_shared<NMFSet> (true);
    osc1_sample.publish (std::make_shared<Wt4Sample> (set));
}

void TheSynth::set_cpu_mode (int mode)
{
    cpu_mode = mode;
    for (auto* v : voices)
        static_cast<TheVoice*> (v)->set_cpu_mode (mode);
    // Before the first prepare only the mode is stored; each voice applies it once it is prepared.
    if (sample_rate <= 0.0)
        return;
    // The modules re-prepare here, on the message thread, never at a note start on the audio
    // thread; the voice lock keeps the voice loop out meanwhile. Sounding notes switch at once.
    const juce::ScopedLock lock (voicesLock);
    for (auto* v : voices)
        static_cast<TheVoice*> (v)->apply_cpu_mode();
}

void TheSynth::stop_all_voices()
{
    for (auto* v : voices)
        v->kill();
}

bool TheSynth::is_voice_active (int i) const noexcept
{
    return voices[i]->is_playing();
}

bool TheSynth::is_voice_sounding (int i) const noexcept
{
    if (book.mono)
        return voices[i]->is_playing() && i == book.owner_voice;
    return is_voice_active (i);
}

int TheSynth::polyphony_limit() const noexcept
{
    if (poly == nullptr)
        return max_sounding_voices;
    static constexpr int choices[] = { 4, 8, 12, 16, 24 };
    // The parameter is rounded and clamped to 0..4: 2.6 gives index 3, which means 16 voices,
    // capped at max_sounding_voices.
    const int index = juce::jlimit (0, 4, (int) std::lround (poly->get_value()));
    return juce::jmin (max_sounding_voices, choices[index]);
}

void TheSynth::on_prepare (double rate)
{
    arp = nullptr;
    if (midi_chain != nullptr)
    {
        // The first "MidiArp" block in the MIDI chain is cached for is_arp_running; without a
        // chain or such a block, arp stays null.
        const auto arps = midi_chain->blocks_of_type ("MidiArp");
        if (! arps.isEmpty())
            arp = arps.getFirst().get();
    }
    for (auto* v : voices)
        v->amp_env.sample_rate = rate;

    // The book's rate and glide (standing at key 60) are set by Synth::prepare.
    push_reference_pitch();

    // Stands at its target; the first block after a prepare jumps to the new one.
    fx_mix.set_sample_rate (rate);
    fx_mix.snap_next = true;

    if (fx_chain != nullptr)
        fx_chain->reset();
}

void TheSynth::_reset_now() noexcept
{
    // The note book forgets its notes too, so that it and the voices agree on what sounds: a
    // note it kept would start the next note of its channel without that channel's expression.
    note_tracker.release_all();
    for (auto* v : voices)
        v->kill();
    book.reset();
    if (auto chain = get_osc_chain())
        chain->reset();
    if (auto chain = get_fil_chain())
        chain->reset();
}

void TheSynth::reset_all()
{
    // The book and the voices belong to the audio thread: it carries the reset out.
    _reset_requested.store (true);
}

void TheSynth::pre_render (StereoBuffer&, juce::MidiBuffer&, int) noexcept
{
    if (_reset_requested.exchange (false))
        _reset_now();

    const bool m = is_on (mono_mode);
    // On a mono or poly switch every voice is killed before the book changes mode, so that no
    // voice carries over into the other mode.
    if (m != book.mono)
    {
        for (auto* v : voices)
            v->kill();
        book.set_mono (m);
    }
    if (legato_time != nullptr)
        book.set_glide_time (legato_time->get_modulated_value());
    book.set_porta (is_on (porta_mode));
}

void TheSynth::render_voices (juce::AudioBuffer<float>&, int, int n) noexcept
{
    // The group call takes at most VoiceBlock::max_group chains, and this assert ensures
    // max_voices always fits.
    static_assert (max_voices <= VoiceBlock::max_group);
    std::array<TheVoice*, max_voices> rendering;
    std::array<BlockChain*, max_voices> chains {};
    std::array<StereoBuffer*, max_voices> chain_buffers {};
    size_t count = 0, chain_count = 0;
    for (int i = 0; i < voices.size() && count < rendering.size(); ++i)
    {
        if (! voices.getUnchecked (i)->isActive())
            continue;
        auto* voice = get_voice (i);
        voice->begin_block (n);
        // Only voices whose front half returns a chain join the group. render_back runs after
        // process_group, because it uses the chain's output in section_buffer.
        if (auto* chain = voice->render_front (n))
        {
            chains[chain_count] = chain;
            chain_buffers[chain_count] = voice->section_buffer;
            ++chain_count;
        }
        rendering[count++] = voice;
    }

    BlockChain::process_group (chains.data(), chain_buffers.data(), (int) chain_count, n, 1.0f);

    for (size_t i = 0; i < count; ++i)
    {
        rendering[i]->render_back (n);
        rendering[i]->end_block (n);
    }
}

void TheSynth::post_render (StereoBuffer&, juce::MidiBuffer&, int) noexcept
{
    // Catches voices that were started during this block's events.
    _warm_up_started_voices();
}

void TheSynth::handleMidiEvent (const juce::MidiMessage& message)
{
    // A note-on reaches other voices only through noteAdded and noteReleased.
    if (! message.isNoteOn())
        _warm_up_started_voices();
    Synth::handleMidiEvent (message);
}

void TheSynth::noteAdded (juce::MPENote note)
{
    // Without an idle voice the note takes over a sounding one, which may be still to settle.
    bool idle_voice = false;
    // When every voice is active, the new note steals one of them, so pending warm-ups must finish
    // first.
    for (auto* v : voices)
        idle_voice = idle_voice || ! v->isActive();
    if (! idle_voice)
        _warm_up_started_voices();
    Synth::noteAdded (note);
}

void TheSynth::noteReleased (juce::MPENote note)
{
    _warm_up_started_voices();
    Synth::noteReleased (note);
}

void TheSynth::renderNextSubBlock (juce::AudioBuffer<float>& buffer, int start, int n)
{
    _warm_up_started_voices();
    Synth::renderNextSubBlock (buffer, start, n);
}

void TheSynth::_warm_up_started_voices() noexcept
{
    std::array<TheVoice*, max_voices> starting;
    int count = 0;
    // Up to max_voices pending voices are collected and warmed up in one call.
    for (int i = 0; i < voices.size() && count < max_voices; ++i)
        if (auto* v = get_voice (i); v->is_warmup_pending())
            starting[(size_t) count++] = v;
    if (count > 0)
        TheVoice::warm_up (starting.data(), count);
}

void TheSynth::clear_buses (StereoBuffer&, int n) noexcept
{
    if (n <= 0)
        return;
    juce::FloatVectorOperations::clear (dry_bus->left.data, n);
    juce::FloatVectorOperations::clear (dry_bus->right.data, n);
    juce::FloatVectorOperations::clear (fx_bus->left.data, n);
    juce::FloatVectorOperations::clear (fx_bus->right.data, n);
}

void TheSynth::process_fx (StereoBuffer& view, int n) noexcept
{
    // The fx chain processes the fx bus in place at full mix; the wet/dry balance comes from
    // fx_mix below.
    if (auto chain = fx_chain)
        chain->process (*fx_bus, n, 1.0f);

    const float on = fx1_on != nullptr ? fx1_on->get_value01() : 0.0f;
    const float mix = fx1_mix != nullptr ? fx1_mix->get_modulated_value() : 0.0f;
    // fx1_on's normalised value multiplies the mix rather than acting as a switch. With g = 0.25
    // the output is 0.25 x fx + 0.75 x dry.
    fx_mix.set_target (on * mix);

    const float* dl = dry_bus->left.data;
    const float* dr = dry_bus->right.data;
    const float* fl = fx_bus->left.data;
    const float* fr = fx_bus->right.data;
    for (int i = 0; i < n; ++i)
    {
        const float g = fx_mix.next();
        view.left.data[i] = g * fl[i] + (1.0f - g) * dl[i];
        view.right.data[i] = g * fr[i] + (1.0f - g) * dr[i];
    }

    // The glide moves on by this block's length, after the block has been rendered.
    book.advance_glide (n);
}

void TheSynth::push_reference_pitch()
{
    for (auto* v : voices)
        static_cast<TheVoice*> (v)->update_reference_pitch();
}

bool TheSynth::is_arp_running() const noexcept
{
    if (arp == nullptr || midi_chain == nullptr || midi_chain->chain_on == nullptr)
        return false;
    // True only when the MIDI chain is switched on and the cached arp reports itself active.
    return midi_chain->chain_on->get_value01() > 0.5f && arp->is_active();
}

bool TheSynth::too_many_voices() const noexcept
{
    int fading = 0;
    for (auto* v : voices)
        if (v->is_fading_out())
            ++fading;
    // Fading voices are not counted: 18 active voices with 3 fading and a limit of 16 gives 15 >
    // 16, which is false.
    return active_voices.load() - fading > polyphony_limit();
}

Voice* TheSynth::choose_voice_to_kill (Voice* exclude) noexcept
{
    // Oldest first; a fixed array, since this runs on the audio thread.
    std::array<Voice*, max_voices> candidates {};
    int count = 0;
    Voice* low = nullptr;
    Voice* top = nullptr;

    for (auto* v : voices)
    {
        if (count == max_voices)
            break;
        // Inactive voices, the excluded voice and voices already in fast release are never chosen.
        if (! v->isActive() || v == exclude || v->amp_env.fast_release)
            continue;

        int pos = count++;
        // Insertion by noteOnTime keeps the candidates oldest first.
        while (pos > 0 && v->noteOnTime < candidates[(size_t) pos - 1]->noteOnTime)
        {
            candidates[(size_t) pos] = candidates[(size_t) pos - 1];
            --pos;
        }
        candidates[(size_t) pos] = v;

        // Only voices whose key is still held can be the lowest or highest key; these two are
        // protected from stealing.
        if (! v->isPlayingButReleased())
        {
            const int key = v->getCurrentlyPlayingNote().initialNote;
            if (low == nullptr || key < low->getCurrentlyPlayingNote().initialNote)
                low = v;
            if (top == nullptr || key > top->getCurrentlyPlayingNote().initialNote)
                top = v;
        }
    }
    // With a single held key, low and top are the same voice, so only that voice stays protected.
    if (low == top)
        top = nullptr;
    if (count == 0)
        return nullptr;

    auto unprotected = [&] (Voice* v) { return v != low && v != top; };
    // Preference order: the oldest unprotected released voice, then the oldest unprotected voice
    // whose key is not down (not down and not down-and-sustained), then the oldest unprotected
    // voice of any kind.
    for (int i = 0; i < count; ++i)
        if (unprotected (candidates[(size_t) i]) && candidates[(size_t) i]->isPlayingButReleased())
            return candidates[(size_t) i];
    for (int i = 0; i < count; ++i)
    {
        const auto key_state = candidates[(size_t) i]->getCurrentlyPlayingNote().keyState;
        if (unprotected (candidates[(size_t) i]) && key_state != juce::MPENote::keyDown
            && key_state != juce::MPENote::keyDownAndSustained)
            return candidates[(size_t) i];
    }
    for (int i = 0; i < count; ++i)
        if (unprotected (candidates[(size_t) i]))
            return candidates[(size_t) i];
    // Every candidate is protected only when at most the lowest and highest held voices remain;
    // the highest goes before the lowest.
    return top != nullptr ? top : low;
}
}
