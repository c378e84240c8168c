#pragma once

#include <cstddef>

// The code of a voice runs first when the first note starts, long after the instance was made.
// Code the system has to map then (from its file cache, or from disk once memory ran short), or the
// processor has to fetch from main memory line by line, costs the block that starts the note its
// deadline at small host buffers. Reading the code once while preparing moves that work off the
// audio thread. Any thread but the audio thread.
namespace vexa::platform
{
// Reads every cache line of the executable segments of the module (shared library or program)
// that holds `address`: afterwards they are mapped, in memory and, for a while, in the processor's
// caches. Returns the bytes read, 0 when no module holds the address.
std::size_t page_in_code_of (const void* address) noexcept;

// The same for the module this code is linked into: the plug-in's own library.
std::size_t page_in_own_code() noexcept;
}
