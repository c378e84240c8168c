#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace vexa
{
// The MPE note book of JUCE's MPE instrument (zones or legacy channels, key states with sustain
// and sostenuto, per-note pitch bend, pressure and timbre with their tracking modes), announced
// to one listener in the same order and form, but over storage reserved at construction: JUCE's
// instrument grows and shrinks its note array as notes come and go, which allocates on the audio
// thread. Holds every channel-and-key pair at once, so no note is ever refused.
// Unlike JUCE's instrument it never strands a note: a zone change by MIDI ends the notes of
// the channels no zone uses any more, and All Notes Off and All Sound Off end the notes of
// the channel they arrive on (a master channel's the whole zone's, as in JUCE's).
// Threads: construction and the settings before rendering (message thread); process and
// release_all on the audio thread, no allocation, no lock.
class MpeNoteTracker
{
public:
    using TrackingMode = juce::MPEInstrument::TrackingMode;

    static constexpr int max_notes = 16 * 128;

    // The listener must outlive the tracker. Starts with JUCE's default lower zone.
    explicit MpeNoteTracker (juce::MPEInstrument::Listener& listener);

    // Both end every note first (announced), as JUCE's instrument does.
    void set_zone_layout (const juce::MPEZoneLayout& layout);
    void enable_legacy_mode (int pitchbend_range, juce::Range<int> channel_range);
    void set_tracking_modes (TrackingMode pitchbend, TrackingMode pressure, TrackingMode timbre);

    void process (const juce::MidiMessage& message) noexcept;
    // Forgets every note and announces the release of each.
    void release_all() noexcept;

    int num_notes() const noexcept { return (int) _notes.size(); }
    const juce::MPENote& note (int index) const noexcept { return _notes[(size_t) index]; }
    juce::MPEZoneLayout get_zone_layout() const noexcept { return _layout; }

private:
    struct Dimension
    {
        TrackingMode tracking = juce::MPEInstrument::lastNotePlayedOnChannel;
        std::array<juce::MPEValue, 16> last_value {};
        juce::MPEValue juce::MPENote::*value = nullptr;
    };

    void _reset_last_values() noexcept;
    void _note_on (int channel, int key, juce::MPEValue velocity) noexcept;
    void _note_off (int channel, int key, juce::MPEValue velocity) noexcept;
    void _end_notes_of (int channel, bool off_channel_too) noexcept;
    void _end_notes_outside_zones() noexcept;
    void _end_note (size_t index) noexcept;
    void _update (int channel, Dimension& dimension, juce::MPEValue value) noexcept;
    void _update_master (bool lower, Dimension& dimension, juce::MPEValue value) noexcept;
    void _update_note (juce::MPENote& note, Dimension& dimension, juce::MPEValue value) noexcept;
    void _announce_change (const juce::MPENote& note, const Dimension& dimension) noexcept;
    void _update_total_pitchbend (juce::MPENote& note) const noexcept;
    void _pedal (int channel, bool down, bool sostenuto) noexcept;
    void _poly_aftertouch (int channel, int key, juce::MPEValue value) noexcept;
    juce::MPEValue _initial_value (int channel, const Dimension& dimension) const noexcept;
    juce::MPENote* _find (int channel, int key) noexcept;
    juce::MPENote* _tracked (int channel, TrackingMode mode) noexcept;
    const juce::MPENote* _last_played (int channel) const noexcept;
    void _remove (size_t index) noexcept;
    bool _is_member (int channel) const noexcept;
    bool _is_master (int channel) const noexcept;
    bool _is_using (int channel) const noexcept;

    juce::MPEInstrument::Listener& _listener;
    // Reserved once; erasing and appending within the capacity never allocates.
    std::vector<juce::MPENote> _notes;
    juce::MPEZoneLayout _layout;
    bool _legacy = false;
    int _legacy_pitchbend_range = 2;
    juce::Range<int> _legacy_channels { 1, 17 };
    Dimension _pitchbend, _pressure, _timbre;
    std::array<juce::uint8, 16> _pressure_lsb {}, _timbre_lsb {};
    std::array<bool, 16> _sustained {};
};
}
