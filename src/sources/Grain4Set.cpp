/*
 * Serialises a grain analysis to and from a juce::var array and checks that it is usable. to_var
 * writes the header fields, then the four layers through float_array_to_var, then the cycle marks
 * as one little-endian int32 block. from_var reads the same ten elements back and drops the whole
 * set unless the layer lengths agree and the marks are strictly ascending inside the layers.
 * Floats travel as their raw bit patterns, so sample values round-trip exactly on either byte
 * order.
 */
#include "sources/Grain4Set.h"

#include <cstring>

namespace vexa
{
namespace
{
    constexpr int float_array_magic = 387598237;

    // Stores the value as four little-endian bytes at destination, whatever the host's byte order.
    void write_le (juce::uint32 value, char* destination) noexcept
    {
        const auto le = juce::ByteOrder::swapIfBigEndian (value);
        std::memcpy (destination, &le, 4);
    }

    // True when all layers share one length and each mark lies in [0, length) above the one before
    // it. With no layers the length is 0, so any mark fails, while no marks at all passes. For
    // example, with layer length 100, marks {0, 40, 99} pass, and {0, 40, 40} or {0, 100} fail.
    bool usable_layers_and_marks (const Grain4Set& g)
    {
        for (const auto& layer : g.layers)
            if (layer.size() != g.layers.front().size())
                return false;

        const auto length = g.layers.empty() ? 0 : static_cast<juce::int64> (g.layers.front().size());
        for (size_t k = 0; k < g.cycle_marks.size(); ++k)
        {
            const int mark = g.cycle_marks[k];
            if (mark < 0 || mark >= length || (k > 0 && mark <= g.cycle_marks[k - 1]))
                return false;
        }
        return true;
    }
}

bool Grain4Set::is_valid() const
{
    if (layers.size() != 4 || ! (sample_rate > 0.0) || ! (pitch > 0.0) || ! (duration > 0.0))
        return false;
    for (const auto& layer : layers)
        if (layer.size() != layers.front().size())
            return false;
    // Mark order and range are not checked here; from_var checks them through
    // usable_layers_and_marks.
    return cycle_marks.size() > 2;
}

juce::var Grain4Set::to_var() const
{
    if (! is_valid())
        return {};

    juce::MemoryBlock marks (cycle_marks.size() * 4, false);
    auto* bytes = static_cast<char*> (marks.getData());
    for (size_t k = 0; k < cycle_marks.size(); ++k)
        write_le (static_cast<juce::uint32> (cycle_marks[k]), bytes + 4 * k);

    juce::Array<juce::var> a;
    a.add (format_tag, sample_rate, pitch, duration, name);
    for (const auto& layer : layers)
        a.add (float_array_to_var (layer));
    a.add (juce::var (marks));
    return a;
}

Grain4Set Grain4Set::from_var (const juce::var& v)
{
    Grain4Set g;
    const auto* a = v.getArray();
    // Exactly ten elements are expected: tag, rate, pitch, duration, name, four layers and marks.
    // Any other shape returns the default set, whose negative rate makes it invalid.
    if (a == nullptr || a->size() != 10 || static_cast<int> (a->getReference (0)) != tag)
        return g;

    g.sample_rate = a->getReference (1);
    g.pitch = a->getReference (2);
    g.duration = a->getReference (3);
    g.name = a->getReference (4).toString();
    for (int k = 5; k <= 8; ++k)
        g.layers.push_back (float_array_from_var (a->getReference (k)));

    // A marks element that is missing or not a multiple of four bytes leaves cycle_marks empty.
    // That still passes the check below but fails is_valid.
    if (const auto* block = a->getReference (9).getBinaryData(); block != nullptr && block->getSize() % 4 == 0)
    {
        const auto* bytes = static_cast<const char*> (block->getData());
        for (size_t k = 0; k < block->getSize() / 4; ++k)
            g.cycle_marks.push_back (static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4 * k)));
    }

    // Marks out of order or beyond the layers would send the grain player past its data.
    if (! usable_layers_and_marks (g))
        return {};
    return g;
}

juce::var float_array_to_var (const std::vector<float>& samples)
{
    juce::MemoryBlock block (samples.size() * 4, false);
    auto* bytes = static_cast<char*> (block.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        juce::uint32 bits;
        // Copies the bits rather than converting the value, so NaN payloads and negative zero
        // survive unchanged.
        std::memcpy (&bits, &samples[i], 4);
        write_le (bits, bytes + 4 * i);
    }

    juce::Array<juce::var> a;
    a.add (float_array_magic, static_cast<int> (samples.size()), 44100.0, juce::var (block));
    return a;
}

std::vector<float> float_array_from_var (const juce::var& v)
{
    std::vector<float> samples;
    const auto* a = v.getArray();
    if (a == nullptr || a->size() < 4)
        return samples;

    const auto* block = a->getReference (3).getBinaryData();
    const int count = a->getReference (1);
    if (block == nullptr || count <= 0)
        return samples;

    // Reads no more floats than the block holds, so a stored count larger than the data is cut
    // down. For example, count 1000 with a 2000-byte block gives 500 samples.
    const auto n = std::min (static_cast<size_t> (count), block->getSize() / 4);
    samples.resize (n);
    const auto* bytes = static_cast<const char*> (block->getData());
    for (size_t i = 0; i < n; ++i)
    {
        const juce::uint32 bits = juce::ByteOrder::littleEndianInt (bytes + 4 * i);
        std::memcpy (&samples[i], &bits, 4);
    }
    return samples;
}
}
