/*
 * Links a JUCE MPE voice to the engine. The note callbacks keep the voice's state and the
 * synthesiser's active-voice count, feed the mono book and notify the modulation provider and
 * parameter registry. Each block runs begin_block, the subclass's render and end_block, where an
 * idle envelope ends the note. end_note may be reached several times, but only the first call
 * after a note starts does the work.
 */
#include "synth/Voice.h"

#include "synth/MonoNoteStack.h"
#include "synth/Synth.h"

namespace vexa
{
Voice::Voice (Synth* owner) : synth (owner), book (owner != nullptr ? &owner->book : nullptr)
{
    adsr_reset (amp_env);
}

Voice::~Voice() = default;

void Voice::set_id (int index) noexcept
{
    id = index;
    amp_env.voice_index = index;
}

bool Voice::_mono() const noexcept
{
    return book != nullptr && book->mono;
}

bool Voice::is_fading_out() const noexcept
{
    // A normal release does not count; only one with fast_release set does.
    return is_active() && amp_env.stage == AnalogADSR::release && amp_env.fast_release;
}

float Voice::get_note_bend() const noexcept
{
    return synth != nullptr ? synth->get_channel_bend (channel) : 0.0f;
}

void Voice::noteStarted()
{
    auto* provider = synth->mod_src_provider;
    state.exchange (playing);
    synth->count_voice_on();
    channel = currentlyPlayingNote.midiChannel;

    // Arpeggiated notes carry no expression of their own.
    if (synth->is_arp_running())
    {
        // Pressure 0 and timbre 64, the 7-bit centre, count as no expression of the note's own and
        // are replaced by the channel's initial values.
        if (currentlyPlayingNote.pressure.as14BitInt() == 0)
            currentlyPlayingNote.pressure = juce::MPEValue::from14BitInt (synth->expression.initial_pressure (channel));
        if (currentlyPlayingNote.timbre.as7BitInt() == 64)
            currentlyPlayingNote.timbre = juce::MPEValue::from14BitInt (synth->expression.initial_timbre (channel));
    }

    if (_mono())
    {
        book->note_on (id, (double) currentlyPlayingNote.initialNote);
        if (book->owner_voice != -1)
        {
            auto* sounding = synth->voices[book->owner_voice];
            // The sounding voice restarts its envelope unless portamento is on. With portamento it
            // restarts only from its release with just this key held; for example, portamento on
            // with two keys held gives no restart.
            const bool retrigger = ! book->porta
                                   || (sounding->amp_env.stage == AnalogADSR::release && book->get_num_held() == 1);
            if (retrigger)
            {
                sounding->amp_env.gate_on();
                if (provider != nullptr)
                    provider->gate_on (sounding);
            }
        }
    }

    if (provider != nullptr)
    {
        provider->note_started (this);
        // One short source pass so that the first offsets already see the new note.
        provider->start_voice (this, 10);
        provider->process_voice (this, 10);
    }
    if (auto* registry = synth->param_registry.get())
    {
        registry->update_voice_modulation (this);
        registry->update_voice_modulation (this);
    }
    on_note_start();
}

void Voice::noteStopped (bool allow_tail_off)
{
    // A repeated stop of an already released note does nothing.
    if (state.load() == released)
        return;
    if (allow_tail_off)
        state.exchange (released);
    else
        end_note();

    if (_mono())
    {
        book->note_off (id);
        // With the key off the book, only the owner voice keeps sounding, so any other voice ends
        // at once.
        if (id != book->owner_voice)
            end_note();
    }

    on_note_stop (allow_tail_off);

    const bool mono = _mono();
    // A release is announced for poly voices, for mono voices other than the owner, and for the
    // owner once no key is held.
    if (! mono || id != book->owner_voice || book->no_key_held())
        broadcast_note_released (this);
    // The last key going up on another voice also announces the owner's release, since the owner
    // carries the sound.
    if (mono && book->no_key_held() && id != book->owner_voice && book->owner_voice != -1)
        broadcast_note_released (synth->voices[book->owner_voice]);
}

void Voice::notePressureChanged()
{
    if (auto* provider = synth->mod_src_provider)
        provider->pressure_changed (this);
}

void Voice::notePitchbendChanged()
{
    if (auto* provider = synth->mod_src_provider)
        provider->pitch_bend_changed (this);
    on_pitch_bend();
}

void Voice::noteTimbreChanged()
{
    if (auto* provider = synth->mod_src_provider)
        provider->timbre_changed (this);
}

void Voice::noteKeyStateChanged()
{
    if (auto* provider = synth->mod_src_provider)
        provider->key_state_changed (this);
}

void Voice::begin_block (int n) noexcept
{
    if (auto* provider = synth->mod_src_provider)
        provider->start_voice (this, n);
    if (auto* registry = synth->param_registry.get())
        registry->advance_voice_modulation (this, n);
}

void Voice::end_block (int n) noexcept
{
    if (auto* provider = synth->mod_src_provider)
        provider->process_voice (this, n);
    // A finished envelope ends the note after the sources have processed the block.
    if (amp_env.stage == AnalogADSR::idle)
        end_note();
}

void Voice::renderNextBlock (juce::AudioBuffer<float>& output, int start, int n)
{
    begin_block (n);
    auto view = StereoBuffer::view (output.getWritePointer (0, start), output.getWritePointer (1, start), n);
    render (view, n);
    end_block (n);
}

void Voice::end_note() noexcept
{
    // A cleared note means end_note already ran, so repeated calls return here.
    if (! currentlyPlayingNote.isValid())
        return;
    clearCurrentNote();
    const bool mono = _mono();
    // An idle poly voice has nothing left to end; a mono voice goes on so that the book hears the
    // voice is free.
    if (state.load() == idle && ! mono)
        return;

    on_note_end();
    // A voice already idle (possible in mono mode) was counted off before.
    if (state.exchange (idle) != idle)
        synth->count_voice_off();
    if (auto* provider = synth->mod_src_provider)
        provider->voice_ended (this);

    if (mono)
        book->release_voice (id);
    on_voice_end();
}

void broadcast_note_released (Voice* voice) noexcept
{
    jassert (voice != nullptr);
    // Debug builds stop at the assertion on a null voice; otherwise a missing voice, synthesiser
    // or provider delivers nothing.
    if (voice == nullptr || voice->synth == nullptr || voice->synth->mod_src_provider == nullptr)
        return;
    voice->synth->mod_src_provider->note_released (voice);
}
}
