#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::size_t> count { 0 };
thread_local std::size_t thread_count = 0;

void* counted_allocation (std::size_t size, std::size_t alignment)
{
    count.fetch_add (1, std::memory_order_relaxed);
    ++thread_count;
    if (size == 0)
        size = 1;

    void* p = nullptr;
    if (alignment <= alignof (std::max_align_t))
        p = std::malloc (size);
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

void* operator new (std::size_t size) { return counted_allocation (size, 0); }
void* operator new[] (std::size_t size) { return counted_allocation (size, 0); }
void* operator new (std::size_t size, std::align_val_t a) { return counted_allocation (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return counted_allocation (size, (std::size_t) a); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counted_allocation (size, 0); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counted_allocation (size, 0); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
