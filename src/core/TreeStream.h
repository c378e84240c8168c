#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reading value trees from bytes that come from outside (host chunks, preset and setup files).
// JUCE's reader trusts every count it reads and reserves room for it, so a damaged or hostile
// stream could make it allocate gigabytes or recurse without end; these checks run first.
// Stateless; any thread but the audio thread.
namespace vexa
{
// The largest chunk or preset file that is read at all.
inline constexpr size_t max_state_stream_bytes = 256u * 1024u * 1024u;
// The largest setup file that is read at all.
inline constexpr size_t max_setup_stream_bytes = 1024u * 1024u;
// Deeper nesting of trees or arrays than this is taken as damage.
inline constexpr int max_tree_stream_depth = 64;

// Whether JUCE's binary value-tree reader can read the bytes without reading past their end:
// every string is terminated, every count and length fits into the bytes left, every value has
// a known shape and nothing nests deeper than max_tree_stream_depth. A stream whose root type
// is empty counts as well formed (it reads as an invalid tree).
bool is_well_formed_tree_stream (const void* data, size_t size);

// The tree in the bytes, or an invalid tree when there are more than max_bytes or they are not
// well formed. The bytes are not copied.
juce::ValueTree read_tree_stream (const void* data, size_t size, size_t max_bytes);

// Reads a whole regular file of at most max_bytes into data; false, with data empty, otherwise.
bool read_file_capped (const juce::File& file, juce::MemoryBlock& data, size_t max_bytes);
}
