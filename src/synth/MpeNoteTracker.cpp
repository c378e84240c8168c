/*
 * Follows MPE MIDI, or plain per-channel MIDI in legacy mode, into a list of sounding
 * juce::MPENote values, and reports each note added, released or changed to a
 * juce::MPEInstrument::Listener. process first feeds the zone layout, then dispatches notes,
 * pedals, pitch wheel, pressure, timbre and aftertouch to helpers that find notes by channel and
 * key, update one expression dimension and announce the change. Three Dimension records each hold
 * a pointer to the MPENote member they drive, a tracking mode and the last value per channel.
 * _notes keeps notes in the order played, stays within the room reserved at construction, and most
 * scans run from the newest. set_zone_layout and enable_legacy_mode release every note first.
 */
#include "synth/MpeNoteTracker.h"

namespace vexa
{
namespace
{
    // Controller values are 7-bit, so 0xff can never be a received LSB.
    constexpr juce::uint8 no_lsb_received = 0xff;

    // The release velocity JUCE's instrument gives notes that end without a note-off of their own.
    juce::MPEValue assumed_release_velocity() noexcept { return juce::MPEValue::from7BitInt (64); }

    // A key that is physically down, with or without the sustain pedal; a note held only by the
    // pedal does not count.
    bool is_held (const juce::MPENote& note) noexcept
    {
        return note.keyState == juce::MPENote::keyDown || note.keyState == juce::MPENote::keyDownAndSustained;
    }
}

MpeNoteTracker::MpeNoteTracker (juce::MPEInstrument::Listener& listener)
    : _listener (listener), _layout (juce::MPEZone (juce::MPEZone::Type::lower, 15))
{
    _notes.reserve ((size_t) max_notes);
    // Member pointers let one update path serve all three dimensions; their addresses also tell
    // the dimensions apart.
    _pitchbend.value = &juce::MPENote::pitchbend;
    _pressure.value = &juce::MPENote::pressure;
    _timbre.value = &juce::MPENote::timbre;
    // Until CC 102 or 106 arrives on a channel, CC 70 and 74 there are read as 7-bit values.
    _pressure_lsb.fill (no_lsb_received);
    _timbre_lsb.fill (no_lsb_received);
    _reset_last_values();
}

void MpeNoteTracker::_reset_last_values() noexcept
{
    _pressure.last_value.fill (juce::MPEValue::minValue());
    _pitchbend.last_value.fill (juce::MPEValue::centreValue());
    _timbre.last_value.fill (juce::MPEValue::centreValue());
}

void MpeNoteTracker::set_zone_layout (const juce::MPEZoneLayout& layout)
{
    // Notes are released under the old layout, so the listener hears the end of every note before
    // the layout changes.
    release_all();
    _legacy = false;
    // The listener is told only when the layout actually differs.
    if (_layout != layout)
    {
        _layout = layout;
        _listener.zoneLayoutChanged();
    }
}

void MpeNoteTracker::enable_legacy_mode (int pitchbend_range, juce::Range<int> channel_range)
{
    // A call made while already in legacy mode changes nothing, including the bend range and
    // channels.
    if (_legacy)
        return;
    release_all();
    _legacy = true;
    _legacy_pitchbend_range = pitchbend_range;
    _legacy_channels = channel_range;
    // With no zones, no channel counts as a master, so only the legacy range is used.
    _layout.clearAllZones();
    _listener.zoneLayoutChanged();
}

void MpeNoteTracker::set_tracking_modes (TrackingMode pitchbend, TrackingMode pressure, TrackingMode timbre)
{
    _pitchbend.tracking = pitchbend;
    _pressure.tracking = pressure;
    _timbre.tracking = timbre;
}

void MpeNoteTracker::release_all() noexcept
{
    // Backwards, so the listener hears the newest notes first.
    for (auto i = _notes.size(); i-- > 0;)
    {
        auto& note = _notes[i];
        note.keyState = juce::MPENote::off;
        note.noteOffVelocity = assumed_release_velocity();
        _listener.noteReleased (note);
    }
    _notes.clear();
}

void MpeNoteTracker::process (const juce::MidiMessage& message) noexcept
{
    // The zones are copied before the layout takes the message, so a change it makes can be
    // detected.
    const auto lower = _layout.getLowerZone();
    const auto upper = _layout.getUpperZone();
    _layout.processNextMidiEvent (message);
    // JUCE's instrument keeps the notes of a channel that leaves every zone, and then takes
    // neither their note-offs nor any reset on that channel: they would sound for ever.
    if (! _legacy && (_layout.getLowerZone() != lower || _layout.getUpperZone() != upper))
        _end_notes_outside_zones();
    const int channel = message.getChannel();

    // isNoteOn(true) also accepts velocity 0, which is handled here, so isNoteOff(false) below
    // takes only true note-off messages.
    if (message.isNoteOn (true))
    {
        // A note-on of velocity 0 is a note-off whose velocity is not known.
        if (message.getVelocity() == 0)
            _note_off (channel, message.getNoteNumber(), assumed_release_velocity());
        else
            _note_on (channel, message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getVelocity()));
    }
    else if (message.isNoteOff (false))
    {
        _note_off (channel, message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getVelocity()));
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        _end_notes_of (channel, true);
    }
    else if (message.isResetAllControllers())
    {
        _end_notes_of (channel, false);
    }
    else if (message.isPitchWheel())
    {
        // The pitch wheel is 14-bit already, so it needs no LSB.
        _update (channel, _pitchbend, juce::MPEValue::from14BitInt (message.getPitchWheelValue()));
    }
    else if (message.isChannelPressure())
    {
        _update (channel, _pressure, juce::MPEValue::from7BitInt (message.getChannelPressureValue()));
    }
    else if (message.isController())
    {
        const int value = message.getControllerValue();
        // Example: after CC 106 sends 32, CC 74 with 100 gives 32 + 100 * 128 = 12832 as a 14-bit
        // value. The stored LSB stays and is reused for later MSBs until a new one arrives.
        auto msb = [&] (Dimension& dimension, juce::uint8 lsb)
        {
            _update (channel, dimension, lsb == no_lsb_received ? juce::MPEValue::from7BitInt (value)
                                                                : juce::MPEValue::from14BitInt (lsb + (value << 7)));
        };
        switch (message.getControllerNumber())
        {
            case 64: _pedal (channel, message.isSustainPedalOn(), false); break;
            case 66: _pedal (channel, message.isSostenutoPedalOn(), true); break;
            case 70: msb (_pressure, _pressure_lsb[(size_t) channel - 1]); break;
            case 74: msb (_timbre, _timbre_lsb[(size_t) channel - 1]); break;
            // An LSB alone changes no note; it takes effect with the next MSB on that channel.
            case 102: _pressure_lsb[(size_t) channel - 1] = (juce::uint8) value; break;
            case 106: _timbre_lsb[(size_t) channel - 1] = (juce::uint8) value; break;
            default: break;
        }
    }
    else if (message.isAftertouch())
    {
        // Taken on a zone's master channel only, as JUCE's instrument does.
        if (_is_master (channel))
            _poly_aftertouch (channel, message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getAfterTouchValue()));
    }
}

void MpeNoteTracker::_note_on (int channel, int key, juce::MPEValue velocity) noexcept
{
    // Notes on channels outside every zone, or outside the legacy range, are ignored.
    if (! _is_using (channel))
        return;

    // Each note starts from the channel's last received values and inherits the channel's sustain
    // state at note-on.
    juce::MPENote added (channel, key, velocity, _initial_value (channel, _pitchbend), _initial_value (channel, _pressure),
                         _initial_value (channel, _timbre),
                         _sustained[(size_t) channel - 1] ? juce::MPENote::keyDownAndSustained : juce::MPENote::keyDown);
    // JUCE leaves it unset for a note outside every active zone; here it is no bend then.
    added.totalPitchbendInSemitones = 0.0;
    _update_total_pitchbend (added);

    // A second note-on of a sounding key starts it again.
    if (auto* playing = _find (channel, key))
    {
        playing->keyState = juce::MPENote::off;
        playing->noteOffVelocity = assumed_release_velocity();
        _listener.noteReleased (*playing);
        _remove ((size_t) (playing - _notes.data()));
    }

    // Each channel-and-key pair is held once at most, so the reserved room always suffices.
    if (_notes.size() == _notes.capacity())
        return;
    _notes.push_back (added);
    _listener.noteAdded (added);
}

void MpeNoteTracker::_note_off (int channel, int key, juce::MPEValue velocity) noexcept
{
    if (_notes.empty() || ! _is_using (channel))
        return;

    auto* note = _find (channel, key);
    if (note == nullptr)
        return;

    // A key lifted under the sustain pedal stays as a sustained note; otherwise it ends.
    note->keyState = note->keyState == juce::MPENote::keyDownAndSustained ? juce::MPENote::sustained : juce::MPENote::off;
    note->noteOffVelocity = velocity;

    // The channel's next note starts from neutral expression once no key is down on it.
    if (! _legacy && _last_played (channel) == nullptr)
    {
        _pressure.last_value[(size_t) channel - 1] = juce::MPEValue::minValue();
        _pitchbend.last_value[(size_t) channel - 1] = juce::MPEValue::centreValue();
        _timbre.last_value[(size_t) channel - 1] = juce::MPEValue::centreValue();
    }

    // Ended notes are reported and removed; sustained ones stay and only their key state is
    // reported.
    if (note->keyState == juce::MPENote::off)
    {
        _listener.noteReleased (*note);
        _remove ((size_t) (note - _notes.data()));
    }
    else
    {
        _listener.noteKeyStateChanged (*note);
    }
}

void MpeNoteTracker::_end_notes_of (int channel, bool off_channel_too) noexcept
{
    // Per channel in legacy mode, per zone on its master channel otherwise. All Notes Off and
    // All Sound Off also end the notes of the very channel they come on, master or not, which
    // JUCE's instrument ignores: a host's panic may reach a member channel only.
    const bool legacy_channel = _legacy && _legacy_channels.contains (channel);
    const bool master = _is_master (channel);
    if (! legacy_channel && ! master && (_legacy || ! off_channel_too))
        return;

    // The zone is used only for a master channel: channel 1 selects the lower zone, any other
    // channel the upper one.
    const auto zone = channel == 1 ? _layout.getLowerZone() : _layout.getUpperZone();
    for (auto i = _notes.size(); i-- > 0;)
        if (master ? zone.isUsing (_notes[i].midiChannel) : _notes[i].midiChannel == channel)
            _end_note (i);
}

void MpeNoteTracker::_end_notes_outside_zones() noexcept
{
    // Used after the layout shrinks; any note whose channel left every zone is ended.
    for (auto i = _notes.size(); i-- > 0;)
        if (! _is_using (_notes[i].midiChannel))
            _end_note (i);
}

void MpeNoteTracker::_end_note (size_t index) noexcept
{
    auto& note = _notes[index];
    note.keyState = juce::MPENote::off;
    note.noteOffVelocity = assumed_release_velocity();
    _listener.noteReleased (note);
    _remove (index);
}

void MpeNoteTracker::_update (int channel, Dimension& dimension, juce::MPEValue value) noexcept
{
    // The value is stored even when no note sounds, so the channel's next note starts from it.
    dimension.last_value[(size_t) channel - 1] = value;
    if (_notes.empty())
        return;

    // On a member channel the tracking mode picks the notes to change; on a master channel every
    // note of that zone changes.
    if (_is_member (channel))
    {
        if (dimension.tracking == juce::MPEInstrument::allNotesOnChannel)
        {
            for (auto i = _notes.size(); i-- > 0;)
                if (_notes[i].midiChannel == channel)
                    _update_note (_notes[i], dimension, value);
        }
        else if (auto* note = _tracked (channel, dimension.tracking))
        {
            _update_note (*note, dimension, value);
        }
    }
    else if (_is_master (channel))
    {
        // Channel 1 can only be the lower zone's master.
        _update_master (channel == 1, dimension, value);
    }
}

void MpeNoteTracker::_update_master (bool lower, Dimension& dimension, juce::MPEValue value) noexcept
{
    const auto zone = lower ? _layout.getLowerZone() : _layout.getUpperZone();
    // A master channel of an inactive zone changes nothing.
    if (! zone.isActive())
        return;

    for (auto i = _notes.size(); i-- > 0;)
    {
        auto& note = _notes[i];
        if (! zone.isUsing (note.midiChannel))
            continue;

        // The master value was stored by _update before this call, which the total reads. A bend
        // change is reported for every note in the zone, even when its total stays the same.
        if (&dimension == &_pitchbend)
        {
            // The master bend adds to the note's own bend instead of replacing it.
            _update_total_pitchbend (note);
            _listener.notePitchbendChanged (note);
        }
        else if (note.*dimension.value != value)
        {
            // Master pressure and timbre replace each note's own value.
            note.*dimension.value = value;
            _announce_change (note, dimension);
        }
    }
}

void MpeNoteTracker::_update_note (juce::MPENote& note, Dimension& dimension, juce::MPEValue value) noexcept
{
    // An unchanged value is not reported.
    if (note.*dimension.value == value)
        return;
    note.*dimension.value = value;
    if (&dimension == &_pitchbend)
        _update_total_pitchbend (note);
    _announce_change (note, dimension);
}

void MpeNoteTracker::_announce_change (const juce::MPENote& note, const Dimension& dimension) noexcept
{
    if (&dimension == &_pressure)
        _listener.notePressureChanged (note);
    else if (&dimension == &_timbre)
        _listener.noteTimbreChanged (note);
    else
        _listener.notePitchbendChanged (note);
}

void MpeNoteTracker::_update_total_pitchbend (juce::MPENote& note) const noexcept
{
    if (_legacy)
    {
        // Example: a bend of +0.5 with a range of 2 gives +1 semitone.
        note.totalPitchbendInSemitones = note.pitchbend.asSignedFloat() * (float) _legacy_pitchbend_range;
        return;
    }

    // The lower zone is tried first, then the upper.
    auto zone = _layout.getLowerZone();
    if (! zone.isActive() || ! zone.isUsing (note.midiChannel))
    {
        zone = _layout.getUpperZone();
        // A note outside both zones keeps its total.
        if (! zone.isActive() || ! zone.isUsing (note.midiChannel))
            return;
    }

    // Only a member channel adds its own bend; a note on the master channel gets the master bend
    // alone. Example: own +0.5 with range 48 and master -0.25 with range 2 give 24 - 0.5 = 23.5
    // semitones.
    const float own = zone.isUsingChannelAsMemberChannel (note.midiChannel)
                          ? note.pitchbend.asSignedFloat() * (float) zone.perNotePitchbendRange
                          : 0.0f;
    const float master = _pitchbend.last_value[(size_t) zone.getMasterChannel() - 1].asSignedFloat()
                         * (float) zone.masterPitchbendRange;
    note.totalPitchbendInSemitones = own + master;
}

void MpeNoteTracker::_pedal (int channel, bool down, bool sostenuto) noexcept
{
    // Per channel in legacy mode, per zone on its master channel otherwise.
    if (_legacy ? ! _legacy_channels.contains (channel) : ! _is_master (channel))
        return;

    const auto zone = channel == 1 ? _layout.getLowerZone() : _layout.getUpperZone();
    for (auto i = _notes.size(); i-- > 0;)
    {
        auto& note = _notes[i];
        if (! (_legacy ? note.midiChannel == channel : zone.isUsing (note.midiChannel)))
            continue;

        // Sustain and sostenuto use the same transitions here: a held key becomes sustained on
        // press, and on release a sustained note ends or a sustained held key returns to held.
        // Every matched note gets a key-state report, even when its state did not change.
        if (note.keyState == juce::MPENote::keyDown && down)
            note.keyState = juce::MPENote::keyDownAndSustained;
        else if (note.keyState == juce::MPENote::sustained && ! down)
            note.keyState = juce::MPENote::off;
        else if (note.keyState == juce::MPENote::keyDownAndSustained && ! down)
            note.keyState = juce::MPENote::keyDown;

        if (note.keyState == juce::MPENote::off)
        {
            _listener.noteReleased (note);
            // Removing at i during the backward walk shifts only notes that were already visited.
            _remove (i);
        }
        else
        {
            _listener.noteKeyStateChanged (note);
        }
    }

    // Sostenuto leaves the channel sustain flags alone, so later notes do not start sustained
    // under it.
    if (sostenuto)
        return;
    _sustained[(size_t) channel - 1] = down;
    if (_legacy)
        return;
    // Member channels count up from the lower zone's first member and down from the upper zone's
    // first member.
    if (zone.isLowerZone())
        for (int c = zone.getFirstMemberChannel(); c <= zone.getLastMemberChannel(); ++c)
            _sustained[(size_t) c - 1] = down;
    else
        for (int c = zone.getFirstMemberChannel(); c >= zone.getLastMemberChannel(); --c)
            _sustained[(size_t) c - 1] = down;
}

void MpeNoteTracker::_poly_aftertouch (int channel, int key, juce::MPEValue value) noexcept
{
    // Only notes with this channel and key change; process passes master channels only.
    for (auto i = _notes.size(); i-- > 0;)
    {
        auto& note = _notes[i];
        if (note.midiChannel == channel && note.initialNote == key && note.pressure != value)
        {
            note.pressure = value;
            _announce_change (note, _pressure);
        }
    }
}

juce::MPEValue MpeNoteTracker::_initial_value (int channel, const Dimension& dimension) const noexcept
{
    // A further note on a channel whose key is down does not take over that note's expression.
    if (! _legacy && _last_played (channel) != nullptr)
        return &dimension == &_pressure ? juce::MPEValue::minValue() : juce::MPEValue::centreValue();
    return dimension.last_value[(size_t) channel - 1];
}

juce::MPENote* MpeNoteTracker::_find (int channel, int key) noexcept
{
    // Each channel-and-key pair sounds at most once, so the first match is the only one.
    for (auto& note : _notes)
        if (note.midiChannel == channel && note.initialNote == key)
            return &note;
    return nullptr;
}

const juce::MPENote* MpeNoteTracker::_last_played (int channel) const noexcept
{
    // Searches from the newest note, so the latest held key on the channel is found.
    for (auto i = _notes.size(); i-- > 0;)
        if (_notes[i].midiChannel == channel && is_held (_notes[i]))
            return &_notes[i];
    return nullptr;
}

juce::MPENote* MpeNoteTracker::_tracked (int channel, TrackingMode mode) noexcept
{
    if (mode == juce::MPEInstrument::lastNotePlayedOnChannel)
        return const_cast<juce::MPENote*> (_last_played (channel));

    const bool highest = mode == juce::MPEInstrument::highestNoteOnChannel;
    // Any other mode leaves every note unchanged.
    if (! highest && mode != juce::MPEInstrument::lowestNoteOnChannel)
        return nullptr;

    juce::MPENote* found = nullptr;
    // The starting bounds lie outside the key range 0..127, so the first held key always wins
    // initially.
    int bound = highest ? -1 : 128;
    for (auto i = _notes.size(); i-- > 0;)
    {
        auto& note = _notes[i];
        if (note.midiChannel != channel || ! is_held (note))
            continue;
        if (highest ? note.initialNote > bound : note.initialNote < bound)
        {
            found = &note;
            bound = note.initialNote;
        }
    }
    return found;
}

void MpeNoteTracker::_remove (size_t index) noexcept
{
    // erase keeps the play order and does not allocate.
    _notes.erase (_notes.begin() + (std::ptrdiff_t) index);
}

bool MpeNoteTracker::_is_member (int channel) const noexcept
{
    // In legacy mode every channel in the range counts as a member.
    if (_legacy)
        return _legacy_channels.contains (channel);
    return _layout.getLowerZone().isUsingChannelAsMemberChannel (channel)
           || _layout.getUpperZone().isUsingChannelAsMemberChannel (channel);
}

bool MpeNoteTracker::_is_master (int channel) const noexcept
{
    if (_legacy)
        return false;
    const auto lower = _layout.getLowerZone();
    const auto upper = _layout.getUpperZone();
    return (lower.isActive() && channel == lower.getMasterChannel()) || (upper.isActive() && channel == upper.getMasterChannel());
}

bool MpeNoteTracker::_is_using (int channel) const noexcept
{
    if (_legacy)
        return _legacy_channels.contains (channel);
    // isUsing covers both the master and the member channels of a zone.
    return _layout.getLowerZone().isUsing (channel) || _layout.getUpperZone().isUsing (channel);
}
}
