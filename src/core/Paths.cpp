/*
 * Builds every folder and file path of the product from the platform's per-user and machine-wide
 * roots, both under the maker's folder name, and sets the options for the settings file. Getters
 * wrapped in created_folder create their folder on each call; the common product folder is created
 * whenever it is asked for, the user product folder is never created here, and the plain file
 * getters only build paths.
 */
#include "core/Paths.h"

#include "core/FileHelpers.h"
#include "ids/ProductConstants.h"
#include "platform/KnownFolders.h"

#include <unistd.h>

namespace vexa
{
namespace
{
    const char* const block_presets_folder = "BLOCK_PRESETS";
    const char* const block_preset_extension = ".bps";
    const char* const settings_suffix = ".settings";

    juce::File created_folder (const juce::File& folder)
    {
        // The result of createDirectory is not checked: the folder comes back whether or not it
        // could be made.
        if (! folder.isDirectory())
            folder.createDirectory();
        return folder;
    }

    juce::File block_preset_file (const juce::File& product_folder, const juce::String& module_name)
    {
        const auto folder = created_folder (product_folder.getChildFile (block_presets_folder));
        // Module names pass through safe_child_file: "Reverb" gives BLOCK_PRESETS/Reverb.bps, and
        // a name that would leave the folder gives an empty File.
        return safe_child_file (folder, module_name, block_preset_extension);
    }
}

juce::File get_user_maker_dir()
{
    return platform::appdata_root().getChildFile (MAKER_FOLDER_NAME);
}

juce::File get_common_maker_dir()
{
    return platform::programdata_root().getChildFile (MAKER_FOLDER_NAME);
}

juce::File get_user_product_dir()
{
    return get_user_maker_dir().getChildFile (PRODUCT_NAME);
}

juce::File get_common_product_dir()
{
    const auto folder = get_common_maker_dir().getChildFile (PRODUCT_NAME);
    // Created here, so getters that only name a child of it (samples, tutorials, factory presets)
    // find their parent present; those children themselves are not created.
    if (! folder.exists())
        folder.createDirectory();
    return folder;
}

juce::File get_downloads_dir()
{
    return platform::profile_root().getChildFile ("Downloads");
}

juce::File get_user_stats_file()
{
    const auto file = get_user_product_dir().getChildFile ("use_stats.txt");
    // An existing file is left untouched; a missing one is created empty.
    if (! file.existsAsFile())
        file.create();
    return file;
}

juce::File get_rendered_wavs_dir()
{
    return created_folder (get_user_product_dir().getChildFile ("RENDERED WAVS"));
}

juce::File get_factory_section_presets_dir()
{
    return created_folder (get_common_product_dir().getChildFile ("SECTION_PRESETS"));
}

juce::File get_user_section_presets_dir()
{
    return created_folder (get_user_product_dir().getChildFile ("SECTION_PRESETS"));
}

juce::File get_collections_dir()
{
    return created_folder (get_user_product_dir().getChildFile ("Collections"));
}

juce::File get_packs_dir()
{
    return created_folder (get_common_product_dir().getChildFile ("PACKS"));
}

juce::File get_user_presets_dir()
{
    return created_folder (get_user_product_dir().getChildFile ("USER PRESETS"));
}

juce::File get_user_setups_dir()
{
    // Setups live directly in the maker folder rather than the product folder, for the user and
    // the machine alike.
    return created_folder (get_user_maker_dir().getChildFile ("setups"));
}

juce::File get_factory_setups_dir()
{
    return created_folder (get_common_maker_dir().getChildFile ("setups"));
}

juce::File get_factory_block_preset_file (const juce::String& module_name)
{
    return block_preset_file (get_common_product_dir(), module_name);
}

juce::File get_user_block_preset_file (const juce::String& module_name)
{
    return block_preset_file (get_user_product_dir(), module_name);
}

juce::File get_most_recent_setup_file()
{
    // Creates the setups folder through get_user_setups_dir, but not the file.
    return get_user_setups_dir().getChildFile ("MOST RECENT.synsetup");
}

juce::File get_factory_sub_presets_file()
{
    return get_common_product_dir().getChildFile ("factory_sub_presets.txt");
}

juce::File get_samples_dir()
{
    return get_common_product_dir().getChildFile ("SAMPLES");
}

juce::File get_tutorials_dir()
{
    return get_common_product_dir().getChildFile ("TUTORIALS");
}

juce::File get_factory_presets_dir()
{
    return get_common_product_dir().getChildFile ("FACTORY");
}

juce::File get_user_sub_presets_file()
{
    return get_user_product_dir().getChildFile ("user_sub_presets.txt");
}

juce::File get_manual_file()
{
    return get_common_product_dir().getChildFile (PRODUCT_NAME + " Manual.pdf");
}

juce::File get_startup_preset_file()
{
    return get_factory_presets_dir().getChildFile ("THE OMBREX" + PRESET_EXTENSION);
}

juce::File get_factory_init_preset_file()
{
    return get_factory_presets_dir().getChildFile ("INIT" + PRESET_EXTENSION);
}

juce::PropertiesFile::Options get_settings_options()
{
    // The lock file lies in the machine-wide temporary folder: a name of its own per user keeps
    // one user's lock file from blocking another user's saves. Never destroyed, as properties
    // files of instances that outlive static destruction still use it.
    static auto* settings_lock = new juce::InterProcessLock (PRODUCT_NAME + settings_suffix + "."
                                                             + juce::String ((juce::int64) getuid()));

    juce::PropertiesFile::Options options;
    options.applicationName = PRODUCT_NAME;
    options.filenameSuffix = settings_suffix;
    options.folderName = MAKER_FOLDER_NAME + "\\" + PRODUCT_NAME;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    // Key names differing only in case read and write the same value.
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    // Zero makes each change write the file at once, synchronously.
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // The shared lock keeps two processes from saving the file at the same time.
    options.processLock = settings_lock;
    return options;
}

juce::File get_settings_file()
{
    // Built from the same name and suffix that the options use, inside the user product folder;
    // neither the folder nor the file is created here.
    return get_user_product_dir().getChildFile (PRODUCT_NAME + settings_suffix);
}
}
