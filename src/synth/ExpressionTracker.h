#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The last pressure and timbre (7-bit) per MIDI channel, for notes that carry no expression of
// their own (arpeggiated notes). Index = MIDI channel 1..16; index 0 is never written.
// Polyphonic aftertouch is tracked per channel, not per key.
// Threads: audio thread only.
class ExpressionTracker
{
public:
    static constexpr int num_entries = 17;

    ExpressionTracker();

    void update (const juce::MidiBuffer& midi) noexcept;
    // 7-bit, not limited: the master channel's pressure plus the channel's. A note on the
    // master channel itself (every keyboard that is not MPE) has that pressure once.
    int pressure_of_channel (int channel) const noexcept;
    // 14-bit: the pressure of the channel, limited to 127.
    int initial_pressure (int channel) const noexcept;
    // 14-bit: the channel's timbre, limited to 127.
    int initial_timbre (int channel) const noexcept;
    void clear_pressure (int channel) noexcept;

    juce::Array<int> pressure;
    juce::Array<int> timbre;
};

// 7 bits to 14 bits the way MPE values are widened: 64 gives 8192, 127 gives 16383.
int seven_to_fourteen_bits (int value) noexcept;
}
