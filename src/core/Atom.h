#pragma once

#include <atomic>

namespace vexa
{
// A flag or number with plain reads and writes that any thread may touch, owned by its
// creator and handed on by pointer (the model's closing flag, for example).
template <class T>
using Atom = std::atomic<T>;
}
