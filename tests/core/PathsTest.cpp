/*
 * Checks each path getter against a temporary folder tree from the UserFoldersTest fixture. Every
 * getter must return its expected file under the per-user appdata tree, the shared programdata
 * tree or the home folder. It must also leave on disk exactly what its case marks: nothing, the
 * folder itself, only its parent, or an empty file. The helpers build expected paths from the same
 * roots the getters use. start_fresh wipes both data trees before each case, so one getter's side
 * effects cannot satisfy another case's check.
 */
#include "core/Paths.h"
#include "support/TestEnvironment.h"

#include <functional>

namespace vexa
{
namespace
{
    class Paths : public test::UserFoldersTest
    {
    protected:
        // An empty path gives the maker folder itself, because getChildFile with an empty string
        // returns the same folder; the first two cases rely on this.
        juce::File user (const char* path) const { return folders().appdata().getChildFile ("Quillmar").getChildFile (path); }
        juce::File common (const char* path) const { return folders().programdata().getChildFile ("Quillmar").getChildFile (path); }
        // start_fresh leaves this tree alone, and the one case that uses it expects nothing to be
        // created.
        juce::File home (const char* path) const { return folders().root().getChildFile ("home").getChildFile (path); }

        // Deleting both roots, not just the maker folders, means any folder found afterwards was
        // made by the getter under test.
        void start_fresh() const
        {
            folders().appdata().deleteRecursively();
            folders().programdata().deleteRecursively();
        }
    };
}

TEST_F (Paths, EveryPathLiesInItsTreeAndOnlyTheMarkedOnesAreCreated)
{
    // the_parent means the parent folder exists while the path is neither a folder nor a file.
    // an_empty_file implies the parent as well.
    enum Creates { nothing, the_folder, the_parent, an_empty_file };
    struct Case
    {
        const char* what;
        // Wrapped in std::function so plain getters and lambdas that bind a preset name fit in one
        // column.
        std::function<juce::File()> get;
        juce::File expected;
        Creates creates;
    };

    // In the "../../Evil" case the name's path parts are dropped, so the file lands as Evil.bps
    // inside the user preset folder rather than two levels above it.
    const Case cases[] = {
        { "user maker", get_user_maker_dir, user (""), nothing },
        { "common maker", get_common_maker_dir, common (""), nothing },
        { "user product", get_user_product_dir, user ("Ombrex"), nothing },
        { "common product", get_common_product_dir, common ("Ombrex"), the_folder },
        { "downloads", get_downloads_dir, home ("Downloads"), nothing },
        { "stats", get_user_stats_file, user ("Ombrex/use_stats.txt"), an_empty_file },
        { "rendered wavs", get_rendered_wavs_dir, user ("Ombrex/RENDERED WAVS"), the_folder },
        { "factory module preset", [] { return get_factory_block_preset_file ("Bass"); }, common ("Ombrex/BLOCK_PRESETS/Bass.bps"), the_parent },
        { "user module preset", [] { return get_user_block_preset_file ("Bass"); }, user ("Ombrex/BLOCK_PRESETS/Bass.bps"), the_parent },
        { "module preset name with a path", [] { return get_user_block_preset_file ("../../Evil"); }, user ("Ombrex/BLOCK_PRESETS/Evil.bps"), the_parent },
        { "factory section presets", get_factory_section_presets_dir, common ("Ombrex/SECTION_PRESETS"), the_folder },
        { "user section presets", get_user_section_presets_dir, user ("Ombrex/SECTION_PRESETS"), the_folder },
        { "samples", get_samples_dir, common ("Ombrex/SAMPLES"), nothing },
        { "collections", get_collections_dir, user ("Ombrex/Collections"), the_folder },
        { "packs", get_packs_dir, common ("Ombrex/PACKS"), the_folder },
        { "tutorials", get_tutorials_dir, common ("Ombrex/TUTORIALS"), nothing },
        { "factory presets", get_factory_presets_dir, common ("Ombrex/FACTORY"), nothing },
        { "user presets", get_user_presets_dir, user ("Ombrex/USER PRESETS"), the_folder },
        { "user setups", get_user_setups_dir, user ("setups"), the_folder },
        { "factory setups", get_factory_setups_dir, common ("setups"), the_folder },
        { "most recent setup", get_most_recent_setup_file, user ("setups/MOST RECENT.synsetup"), the_parent },
        { "user sub-presets", get_user_sub_presets_file, user ("Ombrex/user_sub_presets.txt"), nothing },
        { "factory sub-presets", get_factory_sub_presets_file, common ("Ombrex/factory_sub_presets.txt"), the_parent },
        { "manual", get_manual_file, common ("Ombrex/Ombrex Manual.pdf"), nothing },
        { "start-up preset", get_startup_preset_file, common ("Ombrex/FACTORY/THE OMBREX.ombrex"), nothing },
        { "factory init preset", get_factory_init_preset_file, common ("Ombrex/FACTORY/INIT.ombrex"), nothing },
        { "settings file", get_settings_file, user ("Ombrex/Ombrex.settings"), nothing },
    };

    for (const auto& c : cases)
    {
        // Wiping before every case, not once, stops a folder left by an earlier case from counting
        // as created by a later one. For example, the setups folder made for user setups would
        // still exist when the most recent setup case runs.
        start_fresh();
        EXPECT_EQ (c.get(), c.expected) << c.what;
        // Both sides are compared as booleans, so an unexpected folder fails just as a missing one
        // does.
        EXPECT_EQ (c.expected.isDirectory(), c.creates == the_folder) << c.what;
        EXPECT_EQ (c.expected.existsAsFile(), c.creates == an_empty_file) << c.what;
        if (c.creates == the_parent || c.creates == an_empty_file)
        {
            EXPECT_TRUE (c.expected.getParentDirectory().isDirectory()) << c.what;
        }
        if (c.creates == an_empty_file)
        {
            // A getter that wrote a default body into the file would fail here.
            EXPECT_EQ (c.expected.getSize(), 0) << c.what;
        }
    }
}

TEST_F (Paths, WhatAlreadyExistsIsLeftAsItIs)
{
    // The stats file is filled before the getter runs. The getter must return the same path
    // without emptying it, unlike on a fresh tree where it creates an empty file.
    const auto stats = user ("Ombrex/use_stats.txt");
    ASSERT_TRUE (stats.getParentDirectory().createDirectory());
    ASSERT_TRUE (stats.replaceWithText ("Bass 3"));
    EXPECT_EQ (get_user_stats_file(), stats);
    EXPECT_EQ (stats.loadFileAsString(), "Bass 3");

    // A file in the way of a folder is neither replaced nor reported: its readers meet it.
    const auto blocked = user ("Ombrex/USER PRESETS");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    EXPECT_EQ (get_user_presets_dir(), blocked);
    EXPECT_TRUE (blocked.existsAsFile());
}

TEST_F (Paths, SettingsAreWrittenAtOnceAndFoundInAnyLetterCase)
{
    // Together, the settings options must make a PropertiesFile save on every set, write XML with
    // PROPERTIES as its root tag, and find keys in any letter case.
    const auto file = get_settings_file();
    {
        juce::PropertiesFile settings (file, get_settings_options());
        settings.setValue ("SHOW_TOOLTIPS", "0");
        ASSERT_TRUE (file.existsAsFile()); // no save delay
        // Same object, different case: the lookup ignores letter case even before anything is
        // reread.
        EXPECT_EQ (settings.getValue ("show_tooltips"), "0");
    }
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    // A new PropertiesFile reads from disk, so this shows the key came back from the written file,
    // in yet another case.
    juce::PropertiesFile reread (file, get_settings_options());
    EXPECT_EQ (reread.getValue ("Show_Tooltips"), "0");
}
}
