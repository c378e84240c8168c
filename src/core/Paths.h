#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where every file and folder outside the host's project lives: a per-user tree (everything the
// user makes, logs, settings) and an all-users tree (factory content). Each operation forms its
// path from the platform roots, creates what the path needs where noted, ignores the result of
// that creation and returns the path all the same; readers and writers meet and report any
// failure. Stateless; any thread but the audio thread.
namespace vexa
{
// Roots. Only the common product folder is created (when nothing exists at its path).
juce::File get_user_maker_dir();      // user application data / "Quillmar"
juce::File get_common_maker_dir();    // all-users application data / "Quillmar"
juce::File get_user_product_dir();    // user maker folder / "Ombrex"
juce::File get_common_product_dir();  // common maker folder / "Ombrex"
juce::File get_downloads_dir();       // the user's profile folder / "Downloads"

// Created: an empty file (and its folders) when no file exists; an existing one is never touched.
juce::File get_user_stats_file();

// Created folders.
juce::File get_rendered_wavs_dir();
juce::File get_factory_section_presets_dir();
juce::File get_user_section_presets_dir();
juce::File get_collections_dir();
juce::File get_packs_dir();
juce::File get_user_presets_dir();
juce::File get_user_setups_dir();
juce::File get_factory_setups_dir();

// Module presets: "BLOCK_PRESETS" / module name + ".bps". The folder is created, the file is not.
// The name passes through the safe child-file rule, so it cannot step outside that folder.
juce::File get_factory_block_preset_file (const juce::String& module_name);
juce::File get_user_block_preset_file (const juce::String& module_name);

// The setups folder is created, the file is not.
juce::File get_most_recent_setup_file();
// The common product folder is created, the file is not.
juce::File get_factory_sub_presets_file();

// Nothing is created.
juce::File get_samples_dir();
juce::File get_tutorials_dir();
juce::File get_factory_presets_dir();
juce::File get_user_sub_presets_file();
juce::File get_manual_file();
juce::File get_startup_preset_file();
juce::File get_factory_init_preset_file();

// Options of the user settings file: saved at every change, XML, key case ignored. Their folder
// name holds a backslash, which on this platform would become part of a folder name, so the file
// is opened from get_settings_file and never from the options' default file. The process lock is
// one inter-process lock per user, shared by every instance, so that two processes never read or
// write the file at the same moment.
juce::PropertiesFile::Options get_settings_options();

// user product folder / "Ombrex.settings"; nothing is created.
juce::File get_settings_file();
}
