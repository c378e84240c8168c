/*
 * Counts every heap allocation the test binary makes, in one process-wide counter and one
 * per-thread counter. It replaces the global operator new and delete forms and stands in for
 * malloc, calloc and realloc. Each allocating entry point calls count_one before it allocates, so
 * both counters move together. allocation_count and thread_allocation_count read them, and the
 * scoped counters in the header subtract a start value. Blocks from the new forms come from the
 * real malloc or from posix_memalign, so every delete form hands them to free.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The C allocation calls of the linked code (JUCE's heap blocks and arrays use them) are routed
// here by the linker's --wrap option, so they count as well; the __real_ forms reach the C
// library, or a sanitizer's interceptor of it.
extern "C" void* __real_malloc (std::size_t size);
extern "C" void* __real_calloc (std::size_t count, std::size_t size);
extern "C" void* __real_realloc (void* p, std::size_t size);

namespace
{
// Relaxed ordering is enough because the counter is only read as a running total and guards no
// other data.
std::atomic<std::size_t> count { 0 };
// Kept per thread, so allocations on background threads never reach thread_allocation_count; only
// its own thread touches it, so it needs no atomic.
thread_local std::size_t thread_count = 0;

void count_one() noexcept
{
    count.fetch_add (1, std::memory_order_relaxed);
    ++thread_count;
}

// Serves every operator new form, with alignment 0 meaning the default. The call is counted before
// it is tried, so a failed request still counts. A zero-byte request becomes 1 so that each call
// yields a distinct non-null block. Alignments up to max_align_t go to the real malloc; larger
// ones, such as 64, go to posix_memalign. Any failure throws bad_alloc, as the throwing forms of
// new require.
void* counted_allocation (std::size_t size, std::size_t alignment)
{
    count_one();
    if (size == 0)
        size = 1;

    void* p = nullptr;
    if (alignment <= alignof (std::max_align_t))
        p = __real_malloc (size);
    else if (posix_memalign (&p, alignment, size) != 0)
        p = nullptr;

    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
}

namespace vexa::test
{
std::size_t allocation_count() noexcept
{
    return count.load (std::memory_order_relaxed);
}

std::size_t thread_allocation_count() noexcept
{
    return thread_count;
}
}

// Counts each call once, whatever it asks for, then forwards the arguments unchanged.
extern "C" void* __wrap_malloc (std::size_t size)
{
    count_one();
    return __real_malloc (size);
}

extern "C" void* __wrap_calloc (std::size_t n, std::size_t size)
{
    count_one();
    return __real_calloc (n, size);
}

extern "C" void* __wrap_realloc (void* p, std::size_t size)
{
    count_one();
    return __real_realloc (p, size);
}

void* operator new (std::size_t size) { return counted_allocation (size, 0); }
void* operator new[] (std::size_t size) { return counted_allocation (size, 0); }
void* operator new (std::size_t size, std::align_val_t a) { return counted_allocation (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return counted_allocation (size, (std::size_t) a); }

// The nothrow forms reuse the throwing path and turn any failure into nullptr, as their noexcept
// contract requires.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counted_allocation (size, 0); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counted_allocation (size, 0); } catch (...) { return nullptr; }
}

// The size and alignment hints are ignored, since blocks from both malloc and posix_memalign are
// released by free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
