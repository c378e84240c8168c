#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// Which voices' keys are down and the pitch each last reported. Sized once; never grows.
class HeldNotes
{
public:
    explicit HeldNotes (int n);

    // A voice already held keeps its flag, its note and the count.
    void hold (int voice, double note) noexcept;
    void release (int voice) noexcept;
    bool is_held (int voice) const noexcept;
    void set_note (int voice, double note) noexcept;
    void forget_note (int voice) noexcept;
    // Flags and count only; the notes stay.
    void clear() noexcept;
    // The held voice (other than `voice`) whose note is nearest to its note; the lower index wins
    // a tie; -1 when no other voice is held.
    int nearest_held (int voice) const noexcept;
    int get_num_held() const noexcept { return num_held; }
    bool any_held() const noexcept { return num_held != 0; }

    juce::Array<bool> flags;
    juce::Array<double> notes;   // semitones, -1 for none
    int num_held = 0;
};

// Mono mode's single line: every key still starts a voice, but only the owner voice sounds and
// keeps the amplitude envelope; its pitch follows the latest key (or, when that key goes up, the
// held key nearest to it), gliding linearly between keys played legato when porta is on.
// Pitches are semitones on the MIDI key scale (fractional with per-note bend); -1 means none.
// Threads: no lock and no atomics. The synthesiser and its voices call it from their own
// processing only (note events and rendering on the audio thread, the per-block parameter step,
// prepare and the reset of all voices); the modulation sources read mono, owner_voice and
// latest_voice while rendering. Never allocates after construction.
class MonoNoteStack
{
public:
    explicit MonoNoteStack (int voice_count);

    // The operations below up to advance_glide do nothing while mono is off.
    void note_on (int voice, double note) noexcept;
    void note_off (int voice) noexcept;
    // The voice was freed.
    void release_voice (int voice) noexcept;
    void set_voice_note (int voice, double note) noexcept;
    // One step of the glide; -1 when there is no latest voice.
    double next_glide_value() noexcept;
    void advance_glide (int n) noexcept;

    void set_glide_time (float seconds) noexcept;
    // The glide then stands at 60 with no ramp.
    void set_sample_rate (double rate) noexcept;
    void set_mono (bool on) noexcept;
    void set_porta (bool on) noexcept { porta = on; }
    // Clears owner, latest voice and held keys; mono, porta, notes and the glide stay.
    void reset() noexcept;

    bool is_mono() const noexcept { return mono; }
    bool is_porta() const noexcept { return porta; }
    bool may_sound (int voice) const noexcept { return ! mono || voice == owner_voice; }
    bool is_owner (int voice) const noexcept { return mono && voice == owner_voice; }
    int get_num_held() const noexcept { return held.get_num_held(); }
    bool no_key_held() const noexcept { return held.get_num_held() == 0; }
    bool any_key_held() const noexcept { return held.get_num_held() != 0; }

    int voice_count;
    bool mono = false;
    int owner_voice = -1;
    int latest_voice = -1;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> glide;
    double glide_time = 1.0;
    double sample_rate = 44100.0;
    bool porta = false;
    HeldNotes held;

private:
    void _jump_to (double note) noexcept;
    void _set_target (double note) noexcept;
};
}
