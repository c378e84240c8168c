#pragma once

#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The incoming notes over a guide of the 128 MIDI keys: each sounding note is a child at its
// pitch (bend included) across and its timbre upwards, with its velocity as a disc and its
// pressure as a ring. The instrument calls in on the audio thread; those calls only copy the note
// under a spin lock that the message thread holds for no more than one copy of the note list, so
// the audio thread never waits on component work.
namespace vexa
{
class NoteComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    float scale = 0.25f;
    juce::MPENote note;
    juce::Colour colour;
    // The note's centre in the parent's coordinates.
    float x = 0.0f;
    float y = 0.0f;
};

class MPEWidget : public juce::Component,
                  public juce::MPEInstrument::Listener,
                  public juce::AsyncUpdater,
                  public Layoutable,
                  public juce::TooltipClient
{
public:
    // Listens to the instrument until destruction; a null instrument shows nothing.
    MPEWidget (PluginUi* root, juce::MPEInstrument* instrument);
    ~MPEWidget() override;

    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    void noteAdded (juce::MPENote note) override;
    void notePressureChanged (juce::MPENote note) override { _note_changed (note); }
    void notePitchbendChanged (juce::MPENote note) override { _note_changed (note); }
    void noteTimbreChanged (juce::MPENote note) override { _note_changed (note); }
    void noteKeyStateChanged (juce::MPENote note) override { _note_changed (note); }
    void noteReleased (juce::MPENote note) override;

    void handleAsyncUpdate() override;

    // Forgets every shown note, as when the instrument was reset.
    void clear_notes();

    // The most notes kept; the list is reserved for them so the audio thread never allocates.
    static constexpr int max_notes = 128;

    juce::OwnedArray<NoteComponent> note_components;
    juce::SpinLock lock;
    juce::Array<juce::MPENote> notes;
    juce::MPEInstrument* instrument = nullptr;
    NamedColour black_key { "shade5" };
    NamedColour oct_line { "shade3" };
    NamedColour text { "shade7" };
    NamedColour note { "shade5" };
    float c3_size = 0.25f;
    float top_header = 0.3f;
    float bot_header = 0.3f;

private:
    void _note_changed (const juce::MPENote& changed);
    void _place (NoteComponent& component, const juce::MPENote& copy);

    // The message thread's copy of notes, reconciled against the children outside the lock.
    juce::Array<juce::MPENote> snapshot;
};
}
