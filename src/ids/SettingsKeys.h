/*
 * Names the keys under which the model and other readers keep the user's choices in the settings
 * file.
 */
#pragma once

#include <juce_core/juce_core.h>

// Keys of the user settings file, stored as written here; the file is read with key case
// ignored. Defaults that every reader passes are in SettingsDefaults.h.
namespace vexa::SettingsKeys
{
inline const juce::String RECENTLY_USED_WAV_DIRS { "RECENTLY_USED_WAV_DIRS" };
inline const juce::String SHOW_TOOLTIPS { "SHOW_TOOLTIPS" };
// Holds the full path of the last file loaded from the tutorials folder.
inline const juce::String LAST_TUTORIAL { "LAST_TUTORIAL" };
inline const juce::String LAST_AUDIO_IMPORT_DIR { "LAST_AUDIO_IMPORT_DIR" };
// Written only after a successful save, as empty text for the user preset folder itself or as the
// folder's name one level below it.
inline const juce::String LAST_USER_PRESET_SUBDIR { "LAST_USER_PRESET_SUBDIR" };
inline const juce::String DISABLE_OPEN_GL { "DISABLE_OPEN_GL" };
inline const juce::String DEFAULT_UI_SCALE { "DEFAULT_UI_SCALE" };
inline const juce::String IGNORE_STORED_UI_SIZE { "IGNORE_STORED_UI_SIZE" };
inline const juce::String REMEMBER_UI_DIMENSIONS { "REMEMBER_UI_DIMENSIONS" };
inline const juce::String MASTER_TUNE { "MASTER_TUNE" };
inline const juce::String SAVE_ON_NAME_CHANGE { "SAVE_ON_NAME_CHANGE" };
// Holds an absolute path. A relative path or a missing file falls back to the factory init preset.
// save_user_init_patch points this key at USER_INIT.ombrex.
inline const juce::String INIT_PATCH { "INIT_PATCH" };
inline const juce::String FAVS { "FAVS" };
inline const juce::String DISABLE_AUTOINSTALL_PACKS { "DISABLE_AUTOINSTALL_PACKS" };
inline const juce::String CUT_TAIL_AT_DAW_STOP { "CUT_TAIL_AT_DAW_STOP" };
inline const juce::String SAVE_SAMPLES_IN_PATCH { "SAVE_SAMPLES_IN_PATCH" };
inline const juce::String LANE_SRC_DIRS { "LANE_SRC_DIRS" };
inline const juce::String LANE_SRC_SAVE_DIR { "LANE_SRC_SAVE_DIR" };
inline const juce::String USER_PATCH_DIRS { "USER_PATCH_DIRS" };
// A relative value falls back to the user presets folder.
inline const juce::String USER_PATCH_SAVE_DIR { "USER_PATCH_SAVE_DIR" };
inline const juce::String PACK_DIRS { "PACK_DIRS" };
inline const juce::String SORT_PATCHES_STRICTLY_ALPHABETICAL { "SORT_PATCHES_STRICTLY_ALPHABETICAL" };
}
