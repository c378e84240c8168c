/*
 * Implements the per-test isolation of user folders and the message-loop helpers.
 * ScopedUserFolders makes a uniquely named temporary root, saves the listed environment variables,
 * and points them into the root. Its destructor puts back each saved value, unsets any variable
 * that had none, then deletes the root. pump_until runs the message loop in 5 ms slices until its
 * condition holds or the deadline passes.
 */
#include "support/TestEnvironment.h"

#include <atomic>
#include <cstdlib>

#include <unistd.h>

namespace vexa::test
{
namespace
{
    // These are the variables that get saved and restored; a variable the constructor sets but
    // that is missing from this list would outlive the object.
    const char* const isolated_variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "OMBREX_APPDATA_ROOT", "OMBREX_PROGRAMDATA_ROOT" };
}

ScopedUserFolders::ScopedUserFolders()
{
    // Named by process and by count: test processes start by the hundred at once, and a random
    // name seeded from the clock could give two of them one folder, which each then deletes.
    static std::atomic<int> count { 0 };
    root_ = juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("ombrex-test-" + juce::String ((int) getpid()) + "-" + juce::String (++count));
    // Clears anything left at this name by an earlier process that had the same id.
    root_.deleteRecursively();
    root_.createDirectory();

    for (auto* name : isolated_variables)
        if (const char* value = std::getenv (name))
            previous_.set (name, value);

    const auto home = root_.getChildFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("OMBREX_APPDATA_ROOT", appdata().getFullPathName().toRawUTF8(), 1);
    setenv ("OMBREX_PROGRAMDATA_ROOT", programdata().getFullPathName().toRawUTF8(), 1);
}

ScopedUserFolders::~ScopedUserFolders()
{
    for (auto* name : isolated_variables)
    {
        if (previous_.containsKey (name))
            setenv (name, previous_[name].toRawUTF8(), 1);
        else
            unsetenv (name);
    }
    root_.deleteRecursively();
}

void pump_message_loop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool pump_until (const std::function<bool()>& done, int timeout_ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    while (! done())
    {
        // At the deadline the condition is checked once more, so work finished in the last slice
        // still counts as success.
        if (juce::Time::getMillisecondCounter() >= end)
            return done();
        pump_message_loop (5);
    }
    return true;
}
}
