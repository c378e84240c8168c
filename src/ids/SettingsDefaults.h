#pragma once

#include <juce_core/juce_core.h>

// The fallback every reader of a settings key passes when the key is missing, so all readers
// agree. Keys whose default is a path (LAST_AUDIO_IMPORT_DIR: the shared "SAMPLES" folder;
// INIT_PATCH: the factory init preset; USER_PATCH_SAVE_DIR: the "USER PRESETS" folder) take it
// from the well-known folder functions of the processor layer.
namespace vexa::SettingsDefaults
{
inline constexpr bool SHOW_TOOLTIPS = true;
inline constexpr bool DISABLE_OPEN_GL = true;     // OpenGL stays off until the user turns it on
inline constexpr double DEFAULT_UI_SCALE = 1.0;   // editor height / 800
inline constexpr bool IGNORE_STORED_UI_SIZE = false;
inline constexpr bool REMEMBER_UI_DIMENSIONS = true;
inline const juce::String LAST_USER_PRESET_SUBDIR {}; // empty: the user preset folder itself
}
