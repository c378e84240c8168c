#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The whole process runs on temporary user folders; fixtures may nest fresher ones.
    vexa::test::ScopedUserFolders folders;
    juce::ScopedJuceInitialiser_GUI juce_init;

    return RUN_ALL_TESTS();
}
