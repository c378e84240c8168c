#include "platform/CodePages.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    int a_function_of_this_program (int x) { return x + 1; }
}

// Code of a loaded module is paged in whole; an address outside every module pages in nothing.
TEST (CodePages, TheModuleOfAnAddressIsPagedInWholeAndOtherAddressesPageInNothing)
{
    const int on_the_stack = a_function_of_this_program (0);
    const auto own = platform::page_in_own_code();
    EXPECT_GT (own, (std::size_t) 4096);
    // The platform layer is linked into this program, so both name the same module.
    EXPECT_EQ (platform::page_in_code_of (reinterpret_cast<const void*> (&a_function_of_this_program)), own);
    EXPECT_EQ (platform::page_in_code_of (&on_the_stack), (std::size_t) 0);
    EXPECT_EQ (platform::page_in_code_of (nullptr), (std::size_t) 0);
}
}
