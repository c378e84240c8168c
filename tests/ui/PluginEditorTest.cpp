#include "core/PluginLog.h"
#include "ui/EditorTestKit.h"
#include "ui/pages/ModalDialogTestKit.h"

#include "support/TestEnvironment.h"

#ifdef OMBREX_VST3_BUNDLE
#include "ombrex-render/PluginRenderer.h"

namespace vexa::test
{
namespace
{
const bool atoms_at_start = make_window_manager_atoms();

class PluginEditor : public UserFoldersTest
{
protected:
    // The lines the built plug-in wrote into this test's user folder.
    static juce::StringArray plugin_log_lines()
    {
        juce::StringArray lines;
        lines.addLines (PluginLog::default_log_file().loadFileAsString());
        return lines;
    }

    // Besides the controller set's report of the missing modulation controller, which the
    // editor runs without until that controller exists.
    static bool has_error_line (const juce::StringArray& lines)
    {
        for (const auto& line : lines)
            if (line.contains ("ERROR") && ! line.contains ("ERROR: UixSet failed"))
                return true;
        return false;
    }
};
}

TEST_F (PluginEditor, HostedVst3OpensResizesAndClosesItsEditorRepeatedly)
{
    ASSERT_TRUE (make_window_manager_atoms());
    render::RenderSettings settings;
    juce::String error;
    auto plugin = render::load_vst3 (juce::File (OMBREX_VST3_BUNDLE), settings, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), round == 0 ? 800 : 700) << round;
        EXPECT_EQ (editor->getHeight(), round == 0 ? 800 : 700) << round;
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump_message_loop (150);
        editor->setSize (700, 700);
        pump_message_loop (150);
        // The host window goes last: the plug-in's own window is embedded in it.
        editor.reset();
        pump_message_loop (50);
    }
    plugin.reset();

    const auto lines = plugin_log_lines();
    // The host may make a view of its own to learn whether there is an editor; every editor made
    // is destroyed again.
    int opened = 0, closed = 0;
    for (const auto& line : lines)
    {
        opened += line.contains ("TheUi ctor") ? 1 : 0;
        closed += line.contains ("TheUi dtor") ? 1 : 0;
    }
    EXPECT_GE (opened, 3);
    EXPECT_EQ (closed, opened);
    EXPECT_FALSE (has_error_line (lines)) << lines.joinIntoString ("\n");
}

TEST_F (PluginEditor, StandaloneShowsItsEditorAndKeepsRunning)
{
    ASSERT_TRUE (make_window_manager_atoms());
    juce::ChildProcess standalone;
    ASSERT_TRUE (standalone.start (juce::String (OMBREX_STANDALONE), 0));
    const bool opened = pump_until ([] { return plugin_log_lines().joinIntoString ("\n").contains ("TheUi ctor"); }, 20000);
    pump_message_loop (1000);
    const bool still_running = standalone.isRunning();
    standalone.kill();
    EXPECT_TRUE (opened);
    EXPECT_TRUE (still_running);
    EXPECT_TRUE (plugin_log_lines().joinIntoString ("\n").contains ("set_plugin_dim: setSize w=800 h=800"));
}
}
#endif
