/*
 * Reads one byte of every 64-byte line of the readable, executable load segments of the loaded
 * module that contains a given address, so the system has those pages loaded. The module is found
 * through dladdr and then matched by dl_iterate_phdr against its load base. The result is the
 * number of bytes spanned, rounded down to a line start. It is 0 when the address is null or
 * unresolved, or when no module matches.
 */
#include "platform/CodePages.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>

namespace vexa::platform
{
namespace
{
    constexpr std::uintptr_t cache_line = 64;

    struct Search
    {
        const void* base;
        std::size_t bytes = 0;
    };

    // Returning 1 stops dl_iterate_phdr after the matching module; 0 moves on to the next one.
    int read_module_code (dl_phdr_info* info, std::size_t, void* data) noexcept
    {
        auto& search = *static_cast<Search*> (data);
        bool ours = false;
        for (int i = 0; i < info->dlpi_phnum && ! ours; ++i)
        {
            const auto& segment = info->dlpi_phdr[i];
            // The module is the one whose load segment at file offset 0 lies at dladdr's base
            // address.
            ours = segment.p_type == PT_LOAD && segment.p_offset == 0
                && reinterpret_cast<const void*> (info->dlpi_addr + segment.p_vaddr) == search.base;
        }
        if (! ours)
            return 0;

        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& segment = info->dlpi_phdr[i];
            // A segment that may be run but not read would fault here.
            if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0 || (segment.p_flags & PF_R) == 0)
                continue;
            // Example: a segment loaded at 0x1010 with 0x100 bytes gives start 0x1000 and end
            // 0x1110, so 0x110 bytes are counted.
            const auto start = (info->dlpi_addr + segment.p_vaddr) & ~(cache_line - 1);
            const auto end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
            for (auto p = start; p < end; p += cache_line)
                (void) *reinterpret_cast<const volatile unsigned char*> (p);
            search.bytes += end - start;
        }
        return 1;
    }
}

std::size_t page_in_code_of (const void* address) noexcept
{
    Dl_info module {};
    if (address == nullptr || dladdr (address, &module) == 0 || module.dli_fbase == nullptr)
        return 0;
    Search search { module.dli_fbase };
    dl_iterate_phdr (read_module_code, &search);
    return search.bytes;
}

std::size_t page_in_own_code() noexcept
{
    // Takes its own address to name the module this code is loaded in.
    return page_in_code_of (reinterpret_cast<const void*> (&page_in_own_code));
}
}
