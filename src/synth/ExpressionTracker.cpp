/*
 * Keeps the latest channel pressure and timbre from each MIDI block in two 17-entry tables and
 * widens them to 14 bits for notes that start without expression of their own. Pressure starts at
 * 0 and timbre at the centre value 64 on every entry.
 */
#include "synth/ExpressionTracker.h"

namespace vexa
{
ExpressionTracker::ExpressionTracker()
{
    pressure.insertMultiple (0, 0, num_entries);
    timbre.insertMultiple (0, 64, num_entries);
}

void ExpressionTracker::update (const juce::MidiBuffer& midi) noexcept
{
    for (const auto meta : midi)
    {
        if (meta.numBytes < 2)
            continue;
        const int status = meta.data[0];
        // System messages (0xF0 and up) map to index 0; channel messages map to 1..16.
        const int channel = status < 0xF0 ? (status & 0x0F) + 1 : 0;
        const int kind = status & 0xF0;
        const int data1 = meta.data[1];
        const int data2 = meta.numBytes > 2 ? meta.data[2] : 0;
        // Channel pressure carries its value in the first data byte; polyphonic aftertouch and CC
        // 70 carry it in the second.
        if (kind == 0xB0 && data1 == 74)
            timbre.set (channel, data2);
        else if (kind == 0xD0)
            pressure.set (channel, data1);
        else if (kind == 0xA0 || (kind == 0xB0 && data1 == 70))
            pressure.set (channel, data2);
    }
}

int seven_to_fourteen_bits (int value) noexcept
{
    const int p = juce::jlimit (0, 127, value);
    // Below centre the value is scaled by 128, above it stretched to reach the top. Example: 96
    // gives 32 * 8191 / 63, truncated to 4160, plus 8192, making 12352.
    return p <= 64 ? p * 128 : (int) ((float) (p - 64) * 8191.0f / 63.0f) + 8192;
}

int ExpressionTracker::pressure_of_channel (int channel) const noexcept
{
    // Out-of-range indices read as 0 (juce::Array's operator[]).
    return channel == 1 ? pressure[1] : pressure[1] + pressure[channel];
}

int ExpressionTracker::initial_pressure (int channel) const noexcept
{
    const int p = pressure_of_channel (channel);
    return p < 0 ? 0 : seven_to_fourteen_bits (p);
}

int ExpressionTracker::initial_timbre (int channel) const noexcept
{
    const int t = timbre[channel];
    return t < 0 ? 0 : seven_to_fourteen_bits (t);
}

void ExpressionTracker::clear_pressure (int channel) noexcept
{
    if (channel >= 0 && channel < pressure.size())
        pressure.set (channel, 0);
}
}
