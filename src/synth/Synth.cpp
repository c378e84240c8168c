/*
 * Runs JUCE's MPE synthesiser with the engine's pieces around it. handleMidiEvent records channel
 * pitch bend and forwards controllers before the allocation-free note tracker turns each message
 * into voice callbacks. The base class splits each rendered block at its MIDI events. Each
 * sub-block advances the global sources and parameter modulation, applies the voice limit, renders
 * the voices under the voice lock and runs the effects hook.
 */
#include "synth/Synth.h"

#include "synth/Voice.h"

#include <cmath>

namespace vexa
{
Synth::Synth (int count, IModSrcProvider* provider, std::shared_ptr<IParamRegistry> registry)
    : voice_count (count), mod_src_provider (provider), param_registry (std::move (registry)), book (count)
{
    // One entry per MIDI channel, so channels 1..16 index it directly; entry 0 stays unused.
    channel_bend.insertMultiple (0, 0.0f, channel_entries);
    voices.ensureStorageAllocated (count);
    instrument.setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    instrument.setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    // The base's instrument only keeps its settings; the tracker's modes are the ones that take
    // effect. Pitch bend follows a channel's last note, and pressure and timbre follow all its
    // notes.
    note_tracker.set_tracking_modes (juce::MPEInstrument::lastNotePlayedOnChannel, juce::MPEInstrument::allNotesOnChannel,
                                     juce::MPEInstrument::allNotesOnChannel);
}

Synth::~Synth() = default;

int Synth::get_mod_src_index (const juce::String& type_name) const
{
    return mod_src_provider != nullptr ? mod_src_provider->next_free_number (type_name) : 1;
}

void Synth::add_voice (Voice* voice)
{
    addVoice (voice);
    // Read before adding, so the first voice gets 0 and each id matches its slot.
    voice->set_id (voices.size());
    voices.add (voice);
    on_voice_added (voice);
}

void Synth::prepare (double rate)
{
    // sample_rate starts at -1, so the first call always gets through.
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    setCurrentPlaybackSampleRate (rate);
    // What the base does to its instrument at a new rate.
    note_tracker.release_all();
    book.set_sample_rate (rate);
    on_prepare (rate);
    if (mod_src_provider != nullptr)
        mod_src_provider->prepare (rate);
    for (auto* voice : voices)
    {
        voice->amp_env.sample_rate = rate;
        voice->set_sample_rate (rate);
    }
}

void Synth::render (StereoBuffer& output, juce::MidiBuffer& midi, int n) noexcept
{
    if (n <= 0)
        return;
    juce::FloatVectorOperations::clear (output.left.data, n);
    juce::FloatVectorOperations::clear (output.right.data, n);
    if (track_expression)
        expression.update (midi);
    pre_render (output, midi, n);

    // Refers to the output's channels; up to 32 channels JUCE keeps the pointer table inside.
    juce::AudioBuffer<float> buffer (output.channels, 2, n);
    // The base splits the block at each MIDI event's time, handing events to handleMidiEvent and
    // the stretches between them to renderNextSubBlock.
    renderNextBlock (buffer, midi, 0, n);

    post_render (output, midi, n);
}

void Synth::renderNextSubBlock (juce::AudioBuffer<float>& buffer, int start, int n)
{
    if (mod_src_provider != nullptr)
        mod_src_provider->global_pre_render (n);
    if (param_registry != nullptr)
        param_registry->advance_modulation (n);

    auto view = StereoBuffer::view (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n);
    clear_buses (view, n);

    // The voice limit acts before the voices render, so a note of this very block can already
    // push another voice out; the chosen voice fades over the envelope's quick release.
    if (too_many_voices())
        if (auto* victim = choose_voice_to_kill (nullptr))
            victim->amp_env.gate_off_fast();

    {
        const juce::ScopedLock lock (voicesLock);
        render_voices (buffer, start, n);
    }

    process_fx (view, n);
    // Also advances the provider's running sample counter.
    if (mod_src_provider != nullptr)
        mod_src_provider->global_post_render (n);
}

void Synth::render_voices (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    for (auto* voice : juce::MPESynthesiser::voices)
        if (voice->isActive())
            voice->renderNextBlock (buffer, start, n);
}

void Synth::handleMidiEvent (const juce::MidiMessage& message)
{
    if (message.isPitchWheel())
    {
        // The 14-bit wheel, centred on 8192, maps to -1..1: 0 gives -1, 8192 gives 0, and 16383
        // gives just under 1.
        const float bend = juce::jlimit (-1.0f, 1.0f, (float) (message.getPitchWheelValue() - 8192) * (1.0f / 8192.0f));
        const int channel = message.getChannel();
        // Stored before the tracker sees the message, so voices it tells of the bend already read
        // the new value.
        channel_bend.set (channel, bend);
        if (channel == 1 && mod_src_provider != nullptr)
            mod_src_provider->master_pitch_bend (bend);
    }
    if (message.isController())
        handleController (message.getChannel(), message.getControllerNumber(), message.getControllerValue());
    else if (message.isProgramChange())
        handleProgramChange (message.getChannel(), message.getProgramChangeNumber());
    // Every message, pitch wheels and controllers included, reaches the tracker last.
    note_tracker.process (message);
}

void Synth::handleController (int channel, int controller, int value)
{
    if (mod_src_provider != nullptr)
        mod_src_provider->controller (channel, controller, value);
}

void Synth::set_reference_pitch (float hz)
{
    if (hz == reference_pitch && ! std::isnan (hz))
        return;
    reference_pitch = hz;
    push_reference_pitch();
}

float Synth::get_channel_bend (int channel) const noexcept
{
    // Channel 1's stored bend is kept from the voices; it drives the global sources instead.
    return channel == 1 ? 0.0f : channel_bend[channel];
}

std::shared_ptr<PluginParam> Synth::get_param (const juce::String& id) const
{
    return param_registry != nullptr ? param_registry->get_param (id) : nullptr;
}
}
