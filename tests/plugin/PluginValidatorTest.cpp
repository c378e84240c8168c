#include "plugin/PluginToolKit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa::test
{
namespace
{
    // The third-party validator shipped beside the repository; absent on machines without it.
    const juce::File validator { OMBREX_PLUGINVAL };

    // Runs the validator on the built VST3 at the highest strictness, through the given wrapper
    // (which sets the display up or takes it away), with the factory presets installed so that
    // every instance starts with the shipped start-up sound. Its state restoration check sets
    // the state once per parameter, and under this validator every state set waits a second
    // first, so that check alone would take a quarter of an hour: it is left out here, and the
    // round trip of every parameter is the plug-in state tests' job. A fixed random seed keeps
    // the runs repeatable.
    ToolRun validate (const ScopedUserFolders& folders, const juce::StringArray& wrapper, bool gui_tests)
    {
        const auto factory = run_program ({ OMBREX_FACTORY_TOOL });
        EXPECT_EQ (factory.exit_code, 0) << factory.output;
        const auto disabled = folders.root().getChildFile ("disabled-validator-tests.txt");
        disabled.replaceWithText ("Plugin state restoration\n");

        // A validator that hangs (it can, when the plug-in blocks its message thread) is
        // stopped after ten minutes, well inside the test's own time-out.
        juce::StringArray command { "timeout", "-k", "10", "600" };
        command.addArray (wrapper);
        command.addArray ({ validator.getFullPathName(), "--strictness-level", "10", "--random-seed", "0x2",
                            "--timeout-ms", "300000", "--disabled-tests", disabled.getFullPathName() });
        if (! gui_tests)
            command.add ("--skip-gui-tests");
        command.addArray ({ "--validate", OMBREX_VST3_BUNDLE });

        return run_program (command);
    }

    // The validator's failure lines and its last lines, for the failure message.
    juce::String failures_in (const juce::String& output)
    {
        juce::StringArray lines, failing;
        lines.addLines (output);
        for (const auto& line : lines)
            if (line.startsWith ("!!!") || line.startsWith ("Starting tests") || line.containsIgnoreCase ("FAIL"))
                failing.add (line);
        return failing.joinIntoString ("\n") + "\n--- last lines ---\n"
               + output.substring (juce::jmax (0, output.length() - 3000));
    }

    void expect_success (const ToolRun& run)
    {
        EXPECT_TRUE (run.exit_code == 0 && run.output.contains ("SUCCESS"))
            << "exit code " << run.exit_code << "\n" << failures_in (run.output);
    }
}

class PluginValidator : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        if (! validator.existsAsFile())
            GTEST_SKIP() << "skipped: the validator is not at " << validator.getFullPathName();
    }
};

// Without a display the host builds the instance off the plug-in's message thread, and no editor
// can be opened.
TEST_F (PluginValidator, Vst3PassesAtStrictness10WithoutADisplay)
{
    expect_success (validate (folders(), { "env", "-u", "DISPLAY" }, false));
}

// With a display the editor tests run too, and the host's own run loop drives the plug-in's
// message thread once an editor was open.
TEST_F (PluginValidator, Vst3PassesAtStrictness10OnAVirtualDisplay)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "skipped: xvfb-run is not installed";
    expect_success (validate (folders(), { "xvfb-run", "-a" }, true));
}
}
