#pragma once

#include <juce_core/juce_core.h>

// The product's and the maker's names, the plug-in identifier, the file extensions and the log
// file's name. One copy each in the whole module, built at load; read-only from any thread.
namespace vexa
{
inline const juce::String PRODUCT_NAME ("Ombrex");
inline const juce::String PRESET_EXTENSION (".ombrex");
inline const juce::StringArray PRESET_EXTENSIONS (".ombrex");
inline const juce::String PLUGIN_ID ("Korv_Plugin");
inline const juce::Identifier PLUGIN_TYPE ("Korv_Plugin");
inline const juce::String LOG_FILE_NAME ("Ombrex_logfile.txt");
inline const juce::String MAKER_NAME ("Quillmar");
inline const juce::String PACK_EXTENSION (".OmbrexPack");
// The .invalid domain is reserved: the link names the maker and is never fetched.
inline const juce::String MAKER_WEB_LINK ("https://quillmar.invalid");
inline const juce::String MAKER_FOLDER_NAME ("Quillmar");
}
