/*
 * Checks that CallOnExit runs its function once when its scope ends, also during exception
 * unwinding, and that UixStates starts with empty folders and default tab names.
 */
#include "core/CallOnExit.h"
#include "core/UixStates.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vexa
{
TEST (CallOnExit, RunsOnceWhenTheScopeEndsAlsoByAnException)
{
    int calls = 0;
    {
        CallOnExit end ([&] { ++calls; });
        EXPECT_EQ (calls, 0);
    }
    EXPECT_EQ (calls, 1);

    // The destructor runs while the exception unwinds out of the try block, before the catch, so
    // calls reaches 2.
    try
    {
        CallOnExit end ([&] { ++calls; });
        throw std::runtime_error ("leaving");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ (calls, 2);

    { CallOnExit nothing ({}); }
}

TEST (UixStates, StartOnTheOscillatorTabAndTheListWithNoFolders)
{
    UixStates states;
    EXPECT_EQ (states.preset_file_folder.value, juce::File());
    EXPECT_EQ (states.training_audio_folder.value, juce::File());
    EXPECT_EQ (states.main_tab.value, "osc1_btn");
    EXPECT_EQ (states.preset_browser_tab.value, "preset_list_btn");
}
}
