#pragma once

#include <cstddef>

namespace vexa::test
{
// Global operator new is replaced in the test binaries and the C allocation calls (malloc, calloc,
// realloc) are wrapped; this counts their calls on every thread.
std::size_t allocation_count() noexcept;
// The same, counting only the calls made on the calling thread.
std::size_t thread_allocation_count() noexcept;

// Counts the allocations made while it lives.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept : start_ (allocation_count()) {}
    std::size_t allocations() const noexcept { return allocation_count() - start_; }

private:
    std::size_t start_;
};

// Counts the allocations the calling thread makes while it lives: the audio path's own, whatever
// background threads (a folder observer, a release pool) do meanwhile.
class ScopedThreadAllocationCount
{
public:
    ScopedThreadAllocationCount() noexcept : start_ (thread_allocation_count()) {}
    std::size_t allocations() const noexcept { return thread_allocation_count() - start_; }

private:
    std::size_t start_;
};
}
