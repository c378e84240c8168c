/*
 * Tests how appdata_root, programdata_root and downloads_folder choose their folders. The fixture
 * builds on test::UserFoldersTest. Roots depend on in-process overrides and on environment
 * variables. The cases set both before each lookup, and teardown clears the overrides before the
 * base class tears down.
 */
#include "platform/KnownFolders.h"
#include "support/TestEnvironment.h"

namespace vexa::platform
{
namespace
{
    class KnownFolders : public test::UserFoldersTest
    {
    protected:
        // An empty File clears the override, so a forced root set by one test cannot reach the
        // next.
        void TearDown() override
        {
            set_root_override (KnownRoot::appdata, {});
            set_root_override (KnownRoot::programdata, {});
            test::UserFoldersTest::TearDown();
        }
    };
}

TEST_F (KnownFolders, RootsFollowOverrideThenOmbrexVariableThenXdgThenHome)
{
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto base = folders().root();

    struct Case
    {
        const char* what;
        const char* ombrex_variable; // nullptr: unset
        const char* xdg_variable;    // nullptr: unset
        const char* override_child;  // nullptr: none
        juce::File expected_appdata, expected_programdata;
    };

    // Each case gives both Ombrex variables one value and both XDG variables one value, so appdata
    // and programdata are checked together. The home fallbacks differ: ~/.config for appdata,
    // ~/.local/share for programdata.
    const Case cases[] = {
        { "in-process override wins", "env", "xdg", "forced", base.getChildFile ("forced"), base.getChildFile ("forced") },
        { "Ombrex variable beats XDG", "env", "xdg", nullptr, base.getChildFile ("env"), base.getChildFile ("env") },
        { "XDG when no Ombrex variable", nullptr, "xdg", nullptr, base.getChildFile ("xdg"), base.getChildFile ("xdg") },
        { "relative values are ignored", "relative/env", "relative/xdg", nullptr,
          home.getChildFile (".config"), home.getChildFile (".local/share") },
        { "home fallbacks", nullptr, nullptr, nullptr, home.getChildFile (".config"), home.getChildFile (".local/share") },
    };

    for (const auto& c : cases)
    {
        // value leaves an absolute path as it is. A value starting with "relative" is also passed
        // through, so the resolver sees a relative path. Any other value becomes a child of the
        // test root, e.g. "env" becomes root/env.
        const auto value = [&] (const char* v) {
            return juce::File::isAbsolutePath (v) ? juce::String (v) : juce::String (v).startsWith ("relative") ? juce::String (v)
                                                                                                               : base.getChildFile (v).getFullPathName();
        };
        // Unsetting on nullptr matters because the cases run in sequence in one process. Without
        // it, a variable set by an earlier case would still be seen.
        const auto set = [&] (const char* name, const char* v) {
            if (v == nullptr)
                unsetenv (name);
            else
                setenv (name, value (v).toRawUTF8(), 1);
        };

        set ("OMBREX_APPDATA_ROOT", c.ombrex_variable);
        set ("OMBREX_PROGRAMDATA_ROOT", c.ombrex_variable);
        set ("XDG_CONFIG_HOME", c.xdg_variable);
        set ("XDG_DATA_HOME", c.xdg_variable);
        // With no override child, this stays an empty File, which sets no override, so the lookup
        // falls through to the variables.
        const auto forced = c.override_child != nullptr ? base.getChildFile (c.override_child) : juce::File();
        set_root_override (KnownRoot::appdata, forced);
        set_root_override (KnownRoot::programdata, forced);

        EXPECT_EQ (appdata_root(), c.expected_appdata) << c.what;
        EXPECT_EQ (programdata_root(), c.expected_programdata) << c.what;
    }
}

TEST_F (KnownFolders, DownloadsComeFromUserDirsFileElseHome)
{
    // The profile root stands for home here. With no user-dirs file, the downloads folder is
    // Downloads under it.
    const auto home = profile_root();
    EXPECT_EQ (downloads_folder(), home.getChildFile ("Downloads"));

    const auto user_dirs = home.getChildFile (".config/user-dirs.dirs");
    ASSERT_TRUE (user_dirs.getParentDirectory().createDirectory());
    // The file is in the xdg-user-dirs shell-assignment format. $HOME is read as the profile root,
    // so "$HOME/Fetched" resolves to Fetched under home.
    user_dirs.replaceWithText ("# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    EXPECT_EQ (downloads_folder(), home.getChildFile ("Fetched"));
}
}
