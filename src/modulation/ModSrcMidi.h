#pragma once

#include "core/Signal.h"
#include "core/ValueTreeSignals.h"
#include "params/IModSrc.h"
#include "modulation/ModSrcValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace vexa
{
// A modulation source that follows one MIDI or MPE quantity per voice (pressure, velocity, slide,
// per-note bend, release velocity, pressure-then-slide) or globally (the channel-1 wheel, one
// controller), through its value store's curve and chain. Only the per-note bend is bipolar.
// Audio thread: the events and get_value. Message thread: construction, the kind and controller
// number (single atomics, taking effect at the next event or query), the menu and the names.
// Both: get_global_value.
class ModSrcMidiBase : public IModSrc, public Receiver
{
public:
    enum Kind
    {
        pressure = 0,
        velocity = 1,
        slide = 2,
        glide = 3,
        pitchbend = 4,
        lift = 5,
        cc = 6,
        presslide = 7
    };

    ModSrcMidiBase (juce::ValueTree tree, juce::String uuid, const Synth* synth);
    ~ModSrcMidiBase() override;

    void note_started (Voice* voice) override;
    void note_released (Voice* voice) override;
    void pressure_changed (Voice* voice) override;
    void pitch_bend_changed (Voice* voice) override;
    void timbre_changed (Voice* voice) override;
    void controller (int channel, int number, int value) override;
    void master_pitch_bend (float bend) override;
    void voice_pre_render (Voice* voice, int n) override;
    void voice_post_render (Voice* voice, int n) override;
    void global_pre_render (int n) override;
    void global_post_render (int n) override;
    void prepare (double sample_rate) override;
    float get_value (Voice* voice) override;
    float get_global_value() override;
    bool is_bipolar() override { return kind.load (std::memory_order_relaxed) == glide; }

    // The kind chooser of the setup, expression and MIDI pages; calls back (kind, controller
    // number or -1).
    static juce::PopupMenu create_src_opup_menu (std::function<void (int kind, int cc)> callback);
    // The kind's name, the controller's short name for kind 6 (and unknown kinds above 7), "" for
    // a negative kind.
    static juce::String get_src_name (int kind, int cc);

    // A tracked 7-bit value as 0..1 the way MPE widens it to 14 bits: 64 gives 8192 / 16383.
    static float seven_bit_to_unit (int value) noexcept;
    // The note's channel pressure plus the channel-1 pressure, 0 for a null voice.
    float pressure_of (const Voice* voice) const noexcept;
    float slide_of (const Voice* voice) const noexcept;
    float presslide_of (const Voice* voice) const noexcept;

    std::atomic<int> kind { pressure };
    std::atomic<int> cc_number { 1 };
    juce::ValueTree tree;
    ModSrcValues values;

private:
    // The most recently started voice in mono mode, or null.
    Voice* _mono_latest() const noexcept;
    float _bend_of (const Voice* voice) const noexcept;
};

// A MIDI source whose kind and controller number come from its own tree ("MIDI_SRC", "CC_NUM").
// No source type builds it from a stored strip. Message thread: construction, property changes.
class ModSrcMidi : public ModSrcMidiBase
{
public:
    ModSrcMidi (juce::ValueTree tree, juce::String uuid, const Synth* synth);
    ~ModSrcMidi() override;

    void clear_chain() override;
    juce::String get_type_name() override { return "MIDI"; }

    ValueTreeSignals signals;

private:
    void _read_property (const juce::Identifier& property);
};

// Element i names controller i + 1 (127 entries), built on first use.
const juce::StringArray& get_cc_names_long();
const juce::StringArray& get_cc_names_short();
// "invalid CC" outside 1..127.
juce::String get_cc_name_long (int number);
juce::String get_cc_name_short (int number);
}
