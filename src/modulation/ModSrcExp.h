#pragma once

#include "modulation/ModSrcMidi.h"
#include "modulation/ModStripState.h"

#include <memory>

namespace vexa
{
struct TheSetup;

// Expression source 1, 2 or 3: a MIDI source whose kind, controller number and response curve
// come from the player's setup ("E<n>Mode", "E<n>CC", "E<n>Curve") rather than from the sound,
// driving the chain "exp<n>". Its id is "EXP_<n>". Message thread: construction and
// update_from_setup (on every setup change); the rest as ModSrcMidiBase.
class ModSrcExp : public ModSrcMidiBase
{
public:
    ModSrcExp (juce::ValueTree tree, juce::String uuid, const Synth* synth);
    ~ModSrcExp() override;

    // A new curve on every call, then the controller number and kind of the source's number.
    void update_from_setup();
    juce::String get_type_name() override { return "EXP"; }

    std::shared_ptr<TheSetup> setup;
    juce::ValueTree setup_tree;
};

// Every strip carries the expression sources 1, 2 and 3: adds, at the end, a fresh "EXP_<n>"
// tree for each number no "EXP" child holds. The added trees get their number when their source
// is built. Message thread.
class ModSrcExpSanitizer : public ModStripState::ISanitizer
{
public:
    void sanitize (ModStripState& strip) override;
    void sanitize_tree (ModStripState& strip, juce::ValueTree strip_tree) override;
};
}
