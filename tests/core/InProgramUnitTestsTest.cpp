#include "core/TextHelpers.h"
#include "core/VarConverters.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // Runs one of the in-program tests registered in JUCE's list and returns its failure count,
    // or -1 when no test of that name is registered.
    int run_in_program_test (const juce::String& name)
    {
        juce::Array<juce::UnitTest*> selected;
        for (auto* test : juce::UnitTest::getAllTests())
            if (test->getName() == name)
                selected.add (test);
        if (selected.size() != 1)
            return -1;

        juce::UnitTestRunner runner;
        runner.setAssertOnFailure (false);
        runner.runTests (selected);

        int failures = 0;
        for (int i = 0; i < runner.getNumResults(); ++i)
            failures += runner.getResult (i)->failures;
        return failures;
    }
}

TEST (InProgramUnitTests, RegisteredHelperTestsReportNoFailures)
{
    // The tests live in their helpers' object files, which the static library links only
    // when something uses them, as the plug-in does.
    EXPECT_EQ (to_string (1), "1");
    EXPECT_EQ (string_array_text ({ "a" }), "{ a }");

    for (const char* name : { "to_string_Test", "VarConverterTest", "ArrayHelperTest" })
        EXPECT_EQ (run_in_program_test (name), 0) << name;
}
}
