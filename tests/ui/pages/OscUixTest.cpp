/*
 * Tests the oscillator page controller inside a whole editor, with the popup hook and the
 * re-synthesis runner swapped for recorders in SetUp, so a drop or a menu click is captured
 * instead of shown or started. A finished analysis is fed in through deliver, which calls
 * on_decomposed for oscillator 1 and pumps the message loop so that posted updates reach the
 * widgets, the state tree and the undo manager. The tests then read that state back through the
 * parameter, stored-set and widget accessors. TearDown restores both hooks only after the base
 * teardown has destroyed the editor.
 */
#include "ui/pages/PageTestKit.h"
#include "ui/MenuTestKit.h"

#include "core/ThePluginState.h"
#include "core/VexaUndoManager.h"
#include "engine/TheSynth.h"
#include "ids/StateIds.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "sources/TestSets.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/pages/OscUix.h"
#include "ui/widgets/IrisDisplay.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/styles/SymbolLooks.h"

namespace vexa::test
{
namespace
{
// Runs during static initialisation, before the test main opens the toolkit's X connection; the
// flag itself is never read.
const bool atoms_at_start = make_window_manager_atoms();

// The arguments of one intercepted decomposer run, in the order the replacement runner receives
// them; on_result is kept with the call but never invoked here.
struct DecomposerCall
{
    juce::File file;
    int osc = 0;
    bool is_v2 = false;
    juce::String colour;
    OscUix::ResultFn on_result;
};

// The editor with every menu and re-synthesis dialog caught instead of shown.
class OscUixTest : public PageTest
{
protected:
    // The hooks are swapped before PageTest::SetUp builds the editor and its controllers, so those
    // controllers are created while the recorders are already installed; the real runner is saved
    // first so TearDown can put it back.
    void SetUp() override
    {
        real_decomposer = OscUix::run_decomposer;
        TheUixBase::desktop.show_popup = [this] (juce::PopupMenu& menu, juce::Component*, int columns) {
            shown.push_back ({ menu, columns });
        };
        OscUix::run_decomposer = [this] (const juce::File& file, PluginUi&, OscUix::ResultFn on_result, int osc, bool is_v2,
                                         const juce::String& colour) { calls.push_back ({ file, osc, is_v2, colour, on_result }); };
        PageTest::SetUp();
        // A fixed 800 by 800 size gives the page's widgets real bounds for the drop and render
        // checks.
        editor->setSize (800, 800);
        // This is null if the editor holds no OscUix; the drop test asserts against that before
        // any other use.
        uix = editor->uixs->get<OscUix>();
    }
    void TearDown() override
    {
        // The base teardown destroys the editor and pumps its pending messages first, so a delayed
        // start that fires then still lands in this fixture's recorder rather than in the real
        // runner.
        PageTest::TearDown();
        TheUixBase::desktop = {};
        OscUix::run_decomposer = real_decomposer;
    }

    // createCopy makes a deep copy, so later edits to the live tree cannot alter a snapshot taken
    // for comparison.
    juce::ValueTree state() const { return processor->model->value_tree_state->copyState().createCopy(); }
    // Oscillator 1's stored analysis as a var, which lets two snapshots be compared through
    // toString.
    juce::var stored_set() { return model().plugin_state->get_nmf_set_var (1); }

    // Applies the set as a finished re-synthesis delivers it.
    void deliver (std::shared_ptr<NMFSet> set)
    {
        uix->on_decomposed (set, 1);
        // Fifty milliseconds of message loop gives the asynchronous parts of applying the result
        // time to run before the test inspects anything.
        pump_message_loop (50);
    }

    std::vector<std::pair<juce::PopupMenu, int>> shown;
    std::vector<DecomposerCall> calls;
    OscUix::DecomposerRunner real_decomposer;
    OscUix* uix = nullptr;
};
}

TEST_F (OscUixTest, ADropStartsTheReSynthesisOfItsHalfAfterTheDropHasReturned)
{
    ASSERT_NE (uix, nullptr);
    auto* area = widget<File2DropLayout> ("osc1_layout");
    ASSERT_NE (area, nullptr);
    area->setBounds (0, 0, 400, 300);
    const auto wav = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("iris drop.wav");
    ASSERT_TRUE (wav.replaceWithText ("RIFF"));
    const auto text = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("iris drop.txt");
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    // Only the first path decides: the list that starts with the wav is accepted and the list that
    // starts with the text file is refused, even though both lists hold the same two files.
    EXPECT_TRUE (area->isInterestedInFileDrag ({ wav.getFullPathName(), text.getFullPathName() }));
    EXPECT_FALSE (area->isInterestedInFileDrag ({ text.getFullPathName(), wav.getFullPathName() }));

    // In the 400 pixel wide area, x 300 falls in the right half and must request a V2 run with
    // colour "pos_bar_v2", while x 100 falls in the left half and must request a classic run with
    // "decomp_cancel".
    struct Case { int x; bool is_v2; const char* colour; };
    for (const auto& c : { Case { 300, true, "pos_bar_v2" }, Case { 100, false, "decomp_cancel" } })
    {
        calls.clear();
        area->filesDropped ({ wav.getFullPathName() }, c.x, 150);
        EXPECT_TRUE (calls.empty()) << "started inside the drop at x " << c.x;
        pump_message_loop (40);
        EXPECT_TRUE (calls.empty()) << "started before 100 ms at x " << c.x;
        // After the 40 ms of silence, the call must appear within one second; the checks below
        // read only calls[0].
        ASSERT_TRUE (pump_until ([&] { return ! calls.empty(); }, 1000)) << c.x;
        EXPECT_EQ (calls[0].file, wav);
        EXPECT_EQ (calls[0].osc, 1);
        EXPECT_EQ (calls[0].is_v2, c.is_v2) << c.x;
        EXPECT_EQ (calls[0].colour, c.colour) << c.x;
    }

    // A file that is not audio starts nothing; a controller gone before the delay starts nothing.
    calls.clear();
    // The text drop must start nothing. The direct decompose call is queued and then the editor is
    // destroyed before its delay ends, so after 200 ms the recorder must still be empty. From here
    // on, uix points into the destroyed editor.
    area->filesDropped ({ text.getFullPathName() }, 100, 150);
    uix->decompose (wav, 1, false);
    editor.reset();
    pump_message_loop (200);
    EXPECT_TRUE (calls.empty());
    wav.deleteFile();
    text.deleteFile();
}

TEST_F (OscUixTest, AValidResultIsOneUndoStepAndAFailedOneChangesNothing)
{
    auto* um = processor->model->undo_manager;
    // The oscillator is switched off first so the later checks can see a valid result switch it on
    // and see undo switch it off again.
    uix->set_param_value ("osc1_active", 0.0f);
    // Parameter values reach the undoable state tree from the message loop.
    pump_message_loop (200);
    // The history is cleared only after the pump, so the parameter change above is not counted and
    // any later canUndo comes from a delivery.
    um->clearUndoHistory();
    const auto before = state();
    const auto set_before = stored_set();

    // Both a null set and a default-constructed empty set count as failed: the tree must stay
    // equivalent and no undo step may appear.
    for (auto failed : { std::shared_ptr<NMFSet>(), std::make_shared<NMFSet>() })
    {
        deliver (failed);
        EXPECT_TRUE (state().isEquivalentTo (before));
        EXPECT_FALSE (um->canUndo()) << um->getUndoDescription();
    }

    // Layer colours as an analysis gives them, so the screenshot shows the picture a user sees.
    auto coloured = harmonic_set_with_grains();
    const juce::uint32 layer_colours[] = { 0xffe3c37cu, 0xff18eaf1u, 0xffb27ed3u, 0xffff9a36u };
    // The loop writes specs 0 to 3, so the set from harmonic_set_with_grains must hold at least
    // four specs.
    for (size_t k = 0; k < 4; ++k)
        coloured->specs[k]->set_colour (juce::Colour (layer_colours[k]));
    deliver (coloured);
    // Every change the delivery makes is grouped under the single step "re-synthesis".
    EXPECT_EQ (um->getUndoDescription(), "re-synthesis");
    EXPECT_TRUE (uix->is_param_on ("osc1_active"));
    auto stored = NMFSet::from_var (stored_set());
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->get_mode(), 2);
    // The picture follows the stored set: V2 shows its mode choice and rings the position in its colour.
    EXPECT_TRUE (widget ("osc1_i2_mode")->isVisible());
    EXPECT_EQ (widget<IrisPosDisplay> ("osc1_iris_pos")->mode, 2);
    auto* pos_style = dynamic_cast<IrisPosStyle*> (widget<LabeledSlider> ("osc1_pos")->slider->style.get());
    ASSERT_NE (pos_style, nullptr);
    EXPECT_EQ (pos_style->ring_clr.name, "pos_bar_v2");
    EXPECT_TRUE (widget<Layoutable> ("osc1_iris_pos")->get_tooltip().endsWith (":   test"));
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump_message_loop (300);
    save_screenshot (render (*editor), "osc_page_after_resynthesis");
    editor->removeFromDesktop();

    // One undo must revert both the active switch and the stored set, which shows that they share
    // one step.
    um->undo();
    pump_message_loop (50);
    EXPECT_FALSE (uix->is_param_on ("osc1_active"));
    EXPECT_TRUE (stored_set().toString() == set_before.toString());

    deliver (harmonic_set());
    EXPECT_FALSE (widget ("osc1_i2_mode")->isVisible());
    // pos_style is still the object fetched before the second delivery, so the slider keeps its
    // style object and only the ring colour returns to "iris_pos_ring_clr".
    EXPECT_EQ (pos_style->ring_clr.name, "iris_pos_ring_clr");
}

TEST_F (OscUixTest, OnlyTheFirstLfoFittedToTheOldSampleThatMovesThePositionFollowsTheNewOne)
{
    deliver (harmonic_set());
    auto& strip = *processor->model->mod_strip_state;
    std::vector<juce::ValueTree> lfos;
    for (int i = 0; i < 3; ++i)
        lfos.push_back (strip.add_mod_src ("CFO"));
    ASSERT_EQ (strip.get_mod_srcs_of_type ("CFO").size(), 3);
    auto number = [] (const juce::ValueTree& t) { return (int) t.getProperty (StateIds::MOD_SRC_INDEX); };

    // All three fit the sample; LFO 1 never moved the position, LFO 2 lost it to LFO 3.
    const double old_length = model().synth->get_sample_length (1);
    // LFO 1 is fitted by the model directly and never routed to the position.
    model().set_lfo_rate_for_length (number (lfos[0]), old_length);
    uix->set_and_use_lfo (1, lfos[1], number (lfos[1]));
    // Routing LFO 3 to the position takes the position from LFO 2, as the two registry checks
    // below confirm, while LFO 2 keeps its fitted rate.
    uix->set_and_use_lfo (1, lfos[2], number (lfos[2]));
    const auto rate_of = [&] (const juce::ValueTree& t) { return uix->get_param_value ("cfo" + juce::String (number (t)) + "_RATE"); };
    const double old_rate = rate_of (lfos[0]);
    ASSERT_NEAR (rate_of (lfos[1]), old_rate, 1e-4);
    ASSERT_TRUE (processor->model->modulation_registry->has_modulation (lfos[2].getProperty (StateIds::object_id).toString(), "osc1_pos"));
    EXPECT_FALSE (processor->model->modulation_registry->has_modulation (lfos[1].getProperty (StateIds::object_id).toString(), "osc1_pos"));

    deliver (harmonic_set_with_grains());
    // The rate the model computes for a length of 0.5, which the test expects the new sample to
    // produce. The next assert makes sure this rate differs from the old one, so the checks below
    // can tell the two apart.
    const double new_rate = model()._compute_lfo_rate_for_length (0.5).first;
    ASSERT_GT (std::abs (new_rate - old_rate), 1e-3);
    EXPECT_NEAR (rate_of (lfos[0]), old_rate, 1e-4);
    EXPECT_NEAR (rate_of (lfos[1]), old_rate, 1e-4);
    // Only the LFO that is still routed to the position is refitted; the unrouted one and the
    // displaced one keep the old rate.
    EXPECT_NEAR (rate_of (lfos[2]), new_rate, 1e-4);
}

TEST_F (OscUixTest, MenusOfTheIrisTheForkAndTheFmRatio)
{
    struct Case { const char* id; bool right; int rows; const char* first; const char* last; };
    // Right-clicking osc1_p5 lists 16 ratio rows from "1/3" to "-4"; pressing fork1 lists the 12
    // note names; right-clicking the layout lists the 6-row iris menu.
    const Case cases[] = { { "osc1_p5", true, 16, "1/3", "-4" }, { "fork1", false, 12, "C", "B" }, { "osc1_layout", true, 6, "RE-SYN CLASSIC ...", "REMOVE ALL MODS" } };
    for (const auto& c : cases)
    {
        shown.clear();
        auto* l = widget<Layoutable> (c.id);
        ASSERT_NE (l, nullptr) << c.id;
        // press only sends a left click, so a right click is sent straight through the observer's
        // signal.
        if (c.right)
            l->observer._on_right_mouse_down.emit();
        else
            press (c.id);
        pump_message_loop (30);
        ASSERT_EQ (shown.size(), 1u) << c.id;
        const auto names = menu_texts (shown[0].first, {});
        EXPECT_EQ (names.size(), c.rows) << c.id;
        EXPECT_EQ (names[0], c.first) << c.id;
        EXPECT_EQ (names[names.size() - 1], c.last) << c.id;
    }
    // The iris menu holds its "LFO" header even without LFOs.
    EXPECT_EQ (menu_texts (uix->make_popup (1), {}), juce::StringArray ({ "RE-SYN CLASSIC ...", "RE-SYN V2 ...", "LFO", "TRANSFORMERS", "RESET", "REMOVE ALL MODS" }));
    EXPECT_TRUE (menu_texts (uix->make_reference_pitch_menu (1), {}).contains ("F#Gb"));

    auto* um = processor->model->undo_manager;
    shown.clear();
    widget<Layoutable> ("osc1_p5")->observer._on_right_mouse_down.emit();
    pump_message_loop (30);
    ASSERT_EQ (shown.size(), 1u);
    // The ratio menu is shown in two columns.
    EXPECT_EQ (shown[0].second, 2);
    choose (shown[0].first, "-2.5");
    // The step is recorded once the parameter state's own timer flushes the value.
    pump_until ([&] { return um->getUndoDescription() == "Set value for param BRIGHT"; }, 3000);
    EXPECT_NEAR (uix->get_param_value ("osc1_p5"), -2.5, 1e-4);
    EXPECT_EQ (um->getUndoDescription(), "Set value for param BRIGHT");

    // The reference-pitch choice needs a stored set. Choosing "A" stores a pitch of 440 Hz and
    // records its own undo step.
    deliver (harmonic_set());
    choose (uix->make_reference_pitch_menu (1), "A");
    EXPECT_EQ (um->getUndoDescription(), "Change reference pitch for osc 1 to A");
    EXPECT_NEAR (NMFSet::from_var (stored_set())->pitch, 440.0, 1e-3);
}
}
