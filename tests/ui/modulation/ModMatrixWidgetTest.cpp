/*
 * Checks the modulation matrix table: its column layout, how cells shorten names, sorting, row
 * removal, and the remove and depth controls in its cells. It also checks that a depth change
 * reaches the synth's audio, how an ATVSyncer creates and binds a modulation from a selected
 * slider, and that the modulation tab shows the matrix when no source is selected. The fixture's
 * add() registers a modulation in the registry and then adds its row to the matrix itself, so each
 * test controls which rows exist. rms_db measures the synth's left output level in dB.
 */
#include "engine/TheSynth.h"
#include "engine/TheVoice.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "sources/TestSets.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/modulation/ATVSyncer.h"
#include "ui/modulation/ModMatrixWidget.h"
#include "ui/pages/PageTestKit.h"
#include "ui/widgets/ATVSlider.h"
#include "ui/widgets/LabeledSlider.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
class ModMatrixTest : public PageTest
{
protected:
    ModMatrixWidget& matrix() { return *widget<ModMatrixWidget> ("mod_matrix"); }
    ModulationRegistry& registry() { return *model().modulation_registry; }

    ModulationInfo add (const juce::String& src, const juce::String& dest, float depth)
    {
        // The modulation is registered first, so the info read back carries the registry's own
        // depth object for the row.
        registry().add_modulation (src, dest, depth, false);
        auto info = registry().get_modulation_info (src, dest);
        matrix().add_row (info);
        return info;
    }

    // Row destinations in display order, used to check sorting and removal.
    juce::StringArray dest_order()
    {
        juce::StringArray ids;
        for (const auto& r : matrix().rows)
            ids.add (r.dest_id);
        return ids;
    }

    static juce::StringArray static_lines()
    {
        juce::StringArray lines;
        lines.addLines (plugin_log().get_log_file().loadFileAsString());
        return lines;
    }

    static bool log_has (const juce::String& text)
    {
        for (const auto& line : static_lines())
            if (line.contains (text))
                return true;
        return false;
    }

    // Renders blocks of 32 samples and clears the MIDI after each block, so the note events fire
    // only in the first block. It sums the squared left samples and returns the RMS over blocks *
    // 32 samples in dB, with -200 dB for silence; 50 blocks cover 1600 samples.
    float rms_db (juce::MidiBuffer& midi, int blocks)
    {
        double sum = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            model().render (midi, 32);
            midi.clear();
            for (int i = 0; i < 32; ++i)
                sum += (double) model().output_left.data[i] * model().output_left.data[i];
        }
        return juce::Decibels::gainToDecibels ((float) std::sqrt (sum / (blocks * 32)), -200.0f);
    }
};
}

TEST_F (ModMatrixTest, ColumnsRowsAndTextFollowTheMatrixSize)
{
    auto& m = matrix();
    m.setBounds (0, 0, 230, 240);
    auto& header = m.table.getHeader();
    struct Case { int index; const char* title; int id; int width; };
    // Display order and column ids differ: REMOVE has id 6 but comes first. At 230 px the widths
    // add up to 31 + 31 + 27 + 45 + 45 + 49 = 228 px.
    const Case cases[] = {
        { 0, "REMOVE", 6, 31 }, { 1, "MOD SRC", 1, 31 }, { 2, "DEPTH", 5, 27 },
        { 3, "PARAM", 4, 45 },  { 4, "SECTION", 2, 45 }, { 5, "MODULE", 3, 49 },
    };
    ASSERT_EQ (header.getNumColumns (true), 6);
    for (const auto& c : cases)
    {
        EXPECT_EQ (header.getColumnIdOfIndex (c.index, true), c.id) << c.title;
        EXPECT_EQ (header.getColumnName (c.id), c.title);
        EXPECT_EQ (header.getColumnWidth (c.id), c.width) << c.title;
    }
    // The last column ends inside the matrix.
    EXPECT_LE (header.getTotalWidth(), 230);
    EXPECT_EQ (m.table.getRowHeight(), 20);
    EXPECT_EQ (m.table.getHeaderHeight(), 30);
    EXPECT_FLOAT_EQ (m.get_text_height(), 16.0f);
    EXPECT_EQ (m.back_clr.name, "back_2") << "the layout's background";
}

TEST_F (ModMatrixTest, ShortensSourceAndSectionNames)
{
    struct Case { const char* src_name; const char* group; int column; const char* shown; };
    // Source names "EXP n" and "MACRO n" shorten to "E n" and "M n", while "LFO 1" stays as it is.
    // The section column drops a trailing 1 (OSC1 to OSC, IRIS1 to IRIS, FX1 to FX) but leaves
    // OSC2 and FX12 unchanged. The module column shows the module name, and the param column shows
    // the short name "Cut" rather than "Cutoff".
    const Case cases[] = {
        { "EXP 2", "OSC1", ModMatrixWidget::src_column, "E 2" },
        { "MACRO 1", "OSC1", ModMatrixWidget::src_column, "M 1" },
        { "LFO 1", "OSC1", ModMatrixWidget::src_column, "LFO 1" },
        { "LFO 1", "OSC1", ModMatrixWidget::section_column, "OSC" },
        { "LFO 1", "OSC2", ModMatrixWidget::section_column, "OSC2" },
        { "LFO 1", "IRIS1", ModMatrixWidget::section_column, "IRIS" },
        { "LFO 1", "FX1", ModMatrixWidget::section_column, "FX" },
        { "LFO 1", "FX12", ModMatrixWidget::section_column, "FX12" },
        { "LFO 1", "OSC1", ModMatrixWidget::module_column, "Filter 2" },
        { "LFO 1", "OSC1", ModMatrixWidget::param_column, "Cut" },
    };
    for (const auto& c : cases)
    {
        const auto id = "mm_test_" + juce::String (c.group);
        // The description is built for each group's id; the case expects cell_text to show this
        // group, the module "Filter 2" and the short name for that id.
        ParamDescription (id, "Cut", "Cutoff", false, 0.0f, 1.0f, 0.5f, 0.5f, {}, c.group, "Filter 2");
        juce::ValueTree node (StateIds::DYN_PARAM);
        node.setProperty (StateIds::type_id, id, nullptr);
        const ModulationInfo info { "src", id, c.src_name, std::make_shared<PluginParam> (node, nullptr, 1) };
        EXPECT_EQ (matrix().cell_text (info, c.column), c.shown) << c.src_name << " " << c.group << " " << c.column;
    }
}

TEST_F (ModMatrixTest, HeaderClicksSortAndTheOrderHoldsForLaterRows)
{
    auto& m = matrix();
    m.setBounds (0, 0, 460, 240);
    add ("EXP_1", "osc1_gain", 0.5f);
    add ("EXP_2", "osc1_pan", -0.5f);
    add ("EXP_3", "osc1_pitch", 0.1f);
    EXPECT_EQ (dest_order(), juce::StringArray ({ "osc1_gain", "osc1_pan", "osc1_pitch" })) << "unsorted: the order added";

    auto& header = m.table.getHeader();
    // A header click reaches the matrix on the next turn of the message loop.
    header.setSortColumnId (ModMatrixWidget::depth_column, true);
    pump_message_loop (50);
    // Ascending by depth gives pan (-0.5), pitch (0.1), gain (0.5); descending reverses this.
    EXPECT_EQ (dest_order(), juce::StringArray ({ "osc1_pan", "osc1_pitch", "osc1_gain" }));
    header.setSortColumnId (ModMatrixWidget::depth_column, false);
    pump_message_loop (50);
    EXPECT_EQ (dest_order(), juce::StringArray ({ "osc1_gain", "osc1_pitch", "osc1_pan" }));

    add ("EXP_1", "osc1_pan", 0.2f);
    // While sorted by descending depth, the new 0.2 row goes between gain (0.5) and pitch (0.1),
    // so later rows keep the chosen order.
    EXPECT_EQ (dest_order(), juce::StringArray ({ "osc1_gain", "osc1_pan", "osc1_pitch", "osc1_pan" }));
    EXPECT_EQ (m.rows[1].src_uuid, "EXP_1");
    m.add_row (registry().get_modulation_info ("EXP_1", "osc1_pan"));
    EXPECT_EQ (m.rows.size(), 4) << "a pair already shown is not added twice";

    // A depth edited in place does not move its row.
    registry().get_modulation ("EXP_1", "osc1_gain")->depth->set_value01 (0.0f);
    EXPECT_EQ (m.rows[0].dest_id, "osc1_gain");

    // Sorting by source ascending puts "EXP 1" first and "EXP 3" last.
    m.sort_rows (ModMatrixWidget::src_column, true);
    EXPECT_EQ (m.rows.getFirst().src_name, "EXP 1");
    EXPECT_EQ (m.rows.getLast().src_name, "EXP 3");
    m.table.updateContent();
    save_screenshot (render (m), "mod_matrix");
}

TEST_F (ModMatrixTest, RemovingAMissingRowLogsAndChangesNothing)
{
    add ("EXP_1", "osc1_gain", 0.5f);
    add ("EXP_2", "osc1_pan", 0.5f);
    matrix().remove_row ("EXP_3", "osc1_gain");
    // Removing a pair that is not shown logs the pair and leaves every row in place.
    EXPECT_TRUE (log_has ("Cant remove modulation from mod-matrix as it does not exist: src=EXP_3 dest=osc1_gain"));
    EXPECT_EQ (dest_order(), juce::StringArray ({ "osc1_gain", "osc1_pan" }));
    matrix().remove_row ("EXP_1", "osc1_gain");
    EXPECT_EQ (dest_order(), juce::StringArray ({ "osc1_pan" }));
}

TEST_F (ModMatrixTest, RemoveButtonRemovesItsRowsModulationInOneStep)
{
    auto& m = matrix();
    m.setBounds (0, 0, 460, 240);
    add ("EXP_1", "osc1_gain", 0.5f);
    add ("EXP_2", "osc1_pan", 0.5f);
    // The caller owns the cell component. Row 1 is the second row, EXP_2 to osc1_pan; row 5 is
    // past the two rows, so no component is made.
    std::unique_ptr<juce::Component> cell (m.refreshComponentForCell (1, ModMatrixWidget::remove_column, false, nullptr));
    auto* button = dynamic_cast<MMRemoveBtn*> (cell.get());
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->row, 1);
    EXPECT_EQ (m.refreshComponentForCell (5, ModMatrixWidget::remove_column, false, nullptr), nullptr) << "no cell past the last row";

    // A left-click event with the button as both its component and its origin, and a click count
    // of 1.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, button, button,
                              juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    // A press followed by a release removes only this row's modulation, as one undo step named
    // after the destination.
    button->mouseDown (e);
    button->mouseUp (e);
    EXPECT_FALSE (registry().has_modulation ("EXP_2", "osc1_pan"));
    EXPECT_TRUE (registry().has_modulation ("EXP_1", "osc1_gain"));
    EXPECT_EQ (model().undo_manager->getUndoDescription(), "Remove Modulation for osc1_pan");

    // A row of -1 makes the release do nothing.
    button->row = -1;
    button->mouseUp (e);
    EXPECT_TRUE (registry().has_modulation ("EXP_1", "osc1_gain")) << "a button without a row does nothing";
}

TEST_F (ModMatrixTest, DepthDialOfARowChangesTheModulationTheSynthApplies)
{
    auto& m = model();
    m.store_nmf_set (test::harmonic_set()->to_var(), 1);
    m.prepare (48000.0);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    m.get_param ("osc1_gain")->set_value01 (0.35f);
    // The modulation from EXP_3 is expected to respond to the channel pressure sent below, raising
    // osc1_gain above its base 0.35.
    add ("EXP_3", "osc1_gain", 0.3f);
    midi.addEvent (juce::MidiMessage::noteOn (2, 57, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::channelPressureChange (2, 127), 0);
    // The first 50 blocks are discarded so the level settles; only the second call is measured.
    rms_db (midi, 50);
    const float modulated_db = rms_db (midi, 50);

    matrix().setBounds (0, 0, 460, 240);
    std::unique_ptr<juce::Component> cell (matrix().refreshComponentForCell (0, ModMatrixWidget::depth_column, false, nullptr));
    auto* dial = dynamic_cast<ATVSlider*> (cell.get());
    ASSERT_NE (dial, nullptr);
    EXPECT_TRUE (dial->linked);
    EXPECT_EQ (dial->linked_param, "osc1_gain");
    EXPECT_FLOAT_EQ (dial->size, 0.8f);
    // The dial is linked to the destination parameter, drawn at size 0.8, and starts at the row's
    // 0.3 depth.
    EXPECT_NEAR (dial->getValue(), 0.3, 1e-4) << "the dial shows the depth";

    // A synchronous change writes the depth straight into the registry's modulation.
    dial->setValue (0.0, juce::sendNotificationSync);
    EXPECT_NEAR (registry().get_modulation ("EXP_3", "osc1_gain")->depth->get_value(), 0.0f, 1e-5f);
    rms_db (midi, 50);
    const float plain_db = rms_db (midi, 50);
    // With depth 0, full pressure no longer lifts the gain, so the level falls by more than 3 dB.
    EXPECT_GT (modulated_db - plain_db, 3.0f) << "the pressure no longer raises the gain";
    auto* voice = m.synth->voices[0];
    // The voice's per-voice offset on osc1_gain is also back to zero.
    EXPECT_NEAR (m.get_param ("osc1_gain")->modulation.get_voice_offset (voice->id), 0.0f, 1e-6f);
}

TEST_F (ModMatrixTest, AtvSyncerFollowsSelectionAndCreatesTheModulationOnFirstMove)
{
    ATVSlider dial (editor.get());
    auto group = editor->get_selection_group ("slider");
    // The syncer follows the slider selection group. It stays disabled until a slider is selected
    // and creates the EXP_1 modulation only on the first move.
    ATVSyncer syncer ("EXP_1", group->_the_selected, model().modulation_registry, &dial, model().undo_manager);
    EXPECT_FALSE (dial._is_enabled->value) << "no selection: disabled";
    EXPECT_EQ (dial._value->value, 0.0f);

    auto* slider = editor->kit.find_slider_for (model().get_param ("osc1_gain"));
    ASSERT_NE (slider, nullptr);
    slider->select();
    EXPECT_EQ (syncer.crt_slider_uuid, "osc1_gain");
    EXPECT_TRUE (dial._is_enabled->value);
    EXPECT_EQ (dial._value->value, 0.0f);
    // Selecting a slider enables the dial at 0, but the dial is not yet bound to any depth.
    EXPECT_EQ (dial.syncer, nullptr);

    dial.startedDragging();
    // The first move during a drag creates the modulation with the moved value, and binds the dial
    // to the new depth.
    dial.setValue (0.4, juce::sendNotificationSync);
    ASSERT_TRUE (registry().has_modulation ("EXP_1", "osc1_gain"));
    EXPECT_NEAR (registry().get_modulation ("EXP_1", "osc1_gain")->depth->get_value(), 0.4f, 1e-5f);
    ASSERT_NE (dial.syncer, nullptr) << "bound to the new depth";
    dial.setValue (0.7, juce::sendNotificationSync);
    dial.setValue (0.0, juce::sendNotificationSync);
    // Moving back to 0 keeps the modulation.
    dial.stoppedDragging();
    EXPECT_TRUE (registry().has_modulation ("EXP_1", "osc1_gain")) << "returning to 0 keeps the modulation";
    EXPECT_NEAR (registry().get_modulation ("EXP_1", "osc1_gain")->depth->get_value(), 0.0f, 1e-5f);

    auto& undo = *model().undo_manager;
    // The drag leaves two undo steps: the depth change from 0.4 to 0 on top, and the creation
    // below it.
    EXPECT_EQ (undo.getUndoDescription(), "Change mod-depth");
    undo.undo();
    EXPECT_NEAR (registry().get_modulation ("EXP_1", "osc1_gain")->depth->get_value(), 0.4f, 1e-5f);
    EXPECT_EQ (undo.getUndoDescription(), "Add modulation : EXP_1 osc1_gain");
    undo.undo();
    EXPECT_FALSE (registry().has_modulation ("EXP_1", "osc1_gain"));
    // Undoing the creation removes the modulation and unbinds the dial.
    EXPECT_EQ (dial.syncer, nullptr) << "the removal unbinds the dial";

    group->clear_selection();
    EXPECT_FALSE (dial._is_enabled->value);
    // Clearing the selection disables the dial and resets the syncer's slider id to "INVALID".
    EXPECT_EQ (syncer.crt_slider_uuid, "INVALID");
}

TEST_F (ModMatrixTest, AtvSyncerOfAMissingSourceCreatesNothing)
{
    ATVSlider dial (editor.get());
    auto group = editor->get_selection_group ("slider");
    ATVSyncer syncer ("NO_SUCH", group->_the_selected, model().modulation_registry, &dial, model().undo_manager);
    // A source that does not exist is logged when the syncer is built and again when a move tries
    // to create a modulation; nothing is created.
    EXPECT_TRUE (log_has ("ATVSyncer::ctor with non-xisting ModSrc NO_SUCH"));
    editor->kit.find_slider_for (model().get_param ("osc1_gain"))->select();
    dial.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FALSE (registry().has_modulation ("NO_SUCH", "osc1_gain"));
    EXPECT_TRUE (log_has ("ATVSyncer wants to create modulation for non-existing ModSrc=NO_SUCH"));
}
}

namespace vexa::test
{
TEST_F (ModMatrixTest, TheModulationTabShowsTheMatrixWhenNoSourceIsSelected)
{
    // The editor is put on the desktop so that isShowing can become true for the matrix.
    editor->addToDesktop (0);
    editor->setVisible (true);
    add ("EXP_1", "osc1_gain", 0.5f);
    add ("EXP_2", "osc1_pan", -0.25f);
    add ("EXP_3", "osc1_pitch", 0.75f);
    press ("mod_btn");
    // With no source selected, pressing mod_btn shows the "NOSRC" tab, which holds the matrix.
    EXPECT_EQ (widget<TabbedLayout> ("mod_tab")->get_current_tab_name(), "NOSRC");
    EXPECT_TRUE (matrix().isShowing());
    EXPECT_GT (matrix().table.getRowHeight(), 10);
    save_screenshot (render (*editor), "mod_tab_matrix");
    editor->removeFromDesktop();
}
}
