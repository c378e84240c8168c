/*
 * Fixes the stored text of every settings key and shows how a property set answers for a file that
 * holds one key in other letter case and lacks the rest: the stored value wins where it matches,
 * and every other lookup gives its shared default. Both halves together pin the keys and the
 * defaults that a new or partly edited settings file relies on.
 */
#include "ids/SettingsDefaults.h"
#include "ids/SettingsKeys.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace vexa
{
// The keys are the entries of the user's settings file: a changed letter forgets a preference.
TEST (SettingsKeys, TextsAreTheStoredFormat)
{
    namespace K = SettingsKeys;
    // The key is bound by reference to the library's constant, so the table checks the constant
    // itself.
    struct Case { const juce::String& key; const char* text; };
    const Case cases[] = {
        { K::RECENTLY_USED_WAV_DIRS, "RECENTLY_USED_WAV_DIRS" }, { K::SHOW_TOOLTIPS, "SHOW_TOOLTIPS" },
        { K::LAST_TUTORIAL, "LAST_TUTORIAL" }, { K::LAST_AUDIO_IMPORT_DIR, "LAST_AUDIO_IMPORT_DIR" },
        { K::LAST_USER_PRESET_SUBDIR, "LAST_USER_PRESET_SUBDIR" }, { K::DISABLE_OPEN_GL, "DISABLE_OPEN_GL" },
        { K::DEFAULT_UI_SCALE, "DEFAULT_UI_SCALE" }, { K::IGNORE_STORED_UI_SIZE, "IGNORE_STORED_UI_SIZE" },
        { K::REMEMBER_UI_DIMENSIONS, "REMEMBER_UI_DIMENSIONS" }, { K::MASTER_TUNE, "MASTER_TUNE" },
        { K::SAVE_ON_NAME_CHANGE, "SAVE_ON_NAME_CHANGE" }, { K::INIT_PATCH, "INIT_PATCH" }, { K::FAVS, "FAVS" },
        { K::DISABLE_AUTOINSTALL_PACKS, "DISABLE_AUTOINSTALL_PACKS" },
        { K::CUT_TAIL_AT_DAW_STOP, "CUT_TAIL_AT_DAW_STOP" }, { K::SAVE_SAMPLES_IN_PATCH, "SAVE_SAMPLES_IN_PATCH" },
        { K::LANE_SRC_DIRS, "LANE_SRC_DIRS" }, { K::LANE_SRC_SAVE_DIR, "LANE_SRC_SAVE_DIR" },
        { K::USER_PATCH_DIRS, "USER_PATCH_DIRS" }, { K::USER_PATCH_SAVE_DIR, "USER_PATCH_SAVE_DIR" },
        { K::PACK_DIRS, "PACK_DIRS" }, { K::SORT_PATCHES_STRICTLY_ALPHABETICAL, "SORT_PATCHES_STRICTLY_ALPHABETICAL" },
    };

    // Each check compares the whole text, so a renamed key, a changed letter case or an added
    // blank fails here.
    for (const auto& c : cases)
        EXPECT_EQ (c.key, juce::String (c.text));
}

// What an instance sees with a hand-edited file that holds one key in lower case and nothing else.
TEST (SettingsKeys, MissingKeysGiveTheDefaultsAndKeyCaseIsIgnored)
{
    // Passing true makes the set ignore the letter case of keys, so the lower-case entry answers
    // for SHOW_TOOLTIPS.
    juce::PropertySet settings (true);
    settings.setValue ("show_tooltips", "0");

    // The stored "0" wins over the default and reads as false.
    EXPECT_FALSE (settings.getBoolValue (SettingsKeys::SHOW_TOOLTIPS, SettingsDefaults::SHOW_TOOLTIPS));
    // Every key from here on is absent, so each call returns its default and these lines pin the
    // defaults themselves: OpenGL disabled, a UI scale of 1.0, stored size not ignored, dimensions
    // remembered, no preset subfolder.
    EXPECT_TRUE (settings.getBoolValue (SettingsKeys::DISABLE_OPEN_GL, SettingsDefaults::DISABLE_OPEN_GL));
    EXPECT_EQ (settings.getDoubleValue (SettingsKeys::DEFAULT_UI_SCALE, SettingsDefaults::DEFAULT_UI_SCALE), 1.0);
    EXPECT_FALSE (settings.getBoolValue (SettingsKeys::IGNORE_STORED_UI_SIZE, SettingsDefaults::IGNORE_STORED_UI_SIZE));
    EXPECT_TRUE (settings.getBoolValue (SettingsKeys::REMEMBER_UI_DIMENSIONS, SettingsDefaults::REMEMBER_UI_DIMENSIONS));
    EXPECT_EQ (settings.getValue (SettingsKeys::LAST_USER_PRESET_SUBDIR, SettingsDefaults::LAST_USER_PRESET_SUBDIR), "");
}
}
