/*
 * Tests block widgets built from the real block catalogue with the editor's own layout reader and
 * undo manager. show takes the first unused block of a type from a chain's pool, adds it to the
 * strip and builds its widget with a new factory. The fixture keeps that factory and widget until
 * TearDown, which frees the widgets before the factories. The tests then change parameters, run
 * the message loop or a timer tick, and check which controls are greyed, what labels and tooltips
 * say, which files the resonator accepts, how the plus menu breaks into columns and when the clip
 * line lights.
 */
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "synth/Voice.h"
#include "ui/pages/PageTestKit.h"
#include "ui/widgets/BlockWidget.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "ui/widgets/BlockDisplays.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
const bool atoms_at_start = make_window_manager_atoms();

// Block widgets of the real catalogue's blocks, placed into the model's chains and built from
// the editor's own layout script.
class BlockUixSetupsTest : public PageTest
{
protected:
    // Fails the test and returns null when every block of the type is in use; the cast also gives
    // null if the factory built another kind of component.
    BlockWidget* show (std::shared_ptr<BlockChain> chain, BlockStripState& strip, const juce::String& type_id)
    {
        for (auto& block : chain->pool)
            if (block->type_id == type_id && ! block->in_use)
            {
                const auto entry = strip.add_block (*block);
                factories.push_back (std::make_unique<BlockWidgetFactory> (chain, editor->layout_reader, editor->undo_manager));
                widgets.emplace_back (factories.back()->create_block_widget (editor.get(), entry));
                widgets.back()->setBounds (0, 0, 130, 150);
                return dynamic_cast<BlockWidget*> (widgets.back().get());
            }
        ADD_FAILURE() << "no free " << type_id;
        return nullptr;
    }

    static bool greyed (BlockWidget& w, const juce::String& id)
    {
        // A missing control, or one that is not Layoutable, reads as not greyed.
        auto* l = dynamic_cast<Layoutable*> (w.kit.find (id));
        return l != nullptr && l->greyed_out;
    }

    static void set_choice (BlockWidget& w, const juce::String& generic_id, float value01)
    {
        // The generic id is turned into this block's specific parameter id before lookup.
        auto p = w.block->find_param (w.block->make_specific_param_id (generic_id));
        ASSERT_NE (p, nullptr) << generic_id;
        p->set_value01 (value01);
        // Lets the update from the value change reach the widget before the caller checks it.
        pump_message_loop (30);
    }

    void TearDown() override
    {
        // Widgets go before the factories that built them, and both before the page test's
        // teardown.
        widgets.clear();
        factories.clear();
        PageTest::TearDown();
    }

    std::vector<std::unique_ptr<BlockWidgetFactory>> factories;
    std::vector<std::unique_ptr<juce::Component>> widgets;
};
}

TEST_F (BlockUixSetupsTest, ControlsFollowTheModesOfTheirBlock)
{
    ASSERT_TRUE (atoms_at_start);
    auto& m = model();

    // The filter's offset only counts while two filters run.
    auto* multi = show (m.get_fil_chain(), *m.fil_strip, "MultiFil");
    ASSERT_NE (multi, nullptr);
    EXPECT_TRUE (multi->kit.find ("p_2")->isVisible());
    EXPECT_TRUE (greyed (*multi, "p_3"));
    // At routing 0.5 two filters run, so the offset control becomes active.
    set_choice (*multi, "Routing", 0.5f);
    EXPECT_FALSE (greyed (*multi, "p_3"));

    // Detune, spread and the unison octave without unison; the phase modulation of the saw.
    auto* wave = show (m.get_osc_chain(), *m.osc_strip, "WaveGenBlock");
    ASSERT_NE (wave, nullptr);
    for (auto* id : { "p_1", "p_2", "s_2", "p_3" })
        EXPECT_TRUE (greyed (*wave, id)) << id;
    // Unison on makes detune, spread and the unison octave active, and the saw makes phase
    // modulation active.
    set_choice (*wave, "Unison", 0.25f);
    set_choice (*wave, "WaveForm", 0.25f);
    for (auto* id : { "p_1", "p_2", "s_2", "p_3" })
        EXPECT_FALSE (greyed (*wave, id)) << id;

    // The compressor's low and high bands only count while switched in.
    auto* ott = show (m.get_fx_chain(), *m.fx_strip, "OttBlock");
    ASSERT_NE (ott, nullptr);
    EXPECT_TRUE (greyed (*ott, "low_lo"));
    EXPECT_TRUE (greyed (*ott, "high_lo"));
    // Switching the low band in makes only its own control active; the high band stays greyed.
    set_choice (*ott, "use_low", 1.0f);
    EXPECT_FALSE (greyed (*ott, "low_lo"));
    EXPECT_TRUE (greyed (*ott, "high_lo"));

    // The chorus mode is chosen by its buttons and shown by one lit lamp.
    auto* chorus = show (m.get_fil_chain(), *m.fil_strip, "J60Chorus");
    ASSERT_NE (chorus, nullptr);
    // The mode choice itself is hidden; its buttons and lamps stand in for it.
    EXPECT_FALSE (chorus->kit.find ("s_0")->isVisible());
    EXPECT_FALSE (greyed (*chorus, "led1"));
    EXPECT_TRUE (greyed (*chorus, "led2"));
    auto& button = dynamic_cast<Layoutable*> (chorus->kit.find ("btn_2"))->observer;
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, chorus, chorus,
                                  juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    // A press on the second button's observer sets choice 0 to 1 and moves the lit lamp from led1
    // to led2.
    button.mouseDown (press);
    pump_message_loop (30);
    EXPECT_EQ (chorus->block->get_choice (0), 1);
    EXPECT_TRUE (greyed (*chorus, "led1"));
    EXPECT_FALSE (greyed (*chorus, "led2"));

    // Repeated zero intervals of a chord add nothing: only the first is shown as active.
    auto* chord = show (m.midi_chain, *m.midi_strip, "MidiChords");
    ASSERT_NE (chord, nullptr);
    // A timer tick updates the greying before it is read.
    chord->timerCallback();
    EXPECT_FALSE (greyed (*chord, "p_0"));
    for (auto* id : { "p_1", "p_2", "p_5" })
        EXPECT_TRUE (greyed (*chord, id)) << id;
    auto* first = dynamic_cast<LabeledSlider*> (chord->kit.find ("p_0"));
    ASSERT_NE (first, nullptr);
    // The first interval's slider label starts with "T".
    EXPECT_TRUE (first->label->text.startsWith ("T")) << first->label->text;

    // A MIDI block is never removed or exchanged from its menu.
    juce::StringArray entries;
    const auto menu = chord->create_module_menu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            entries.add (it.getItem().text);
    // Only the save and reset entries: no remove or exchange for a MIDI block.
    EXPECT_EQ (entries, juce::StringArray ({ "SAVE MODULE PRESET AS ... ", "RESET TO DEFAULTS" }));

    save_screenshot (render (*wave), "block_widget_wave_generator");
}
}

namespace vexa::test
{
TEST_F (BlockUixSetupsTest, TempoBlocksShowRateAndTempoAndTheResonatorTakesAudioFiles)
{
    ASSERT_TRUE (atoms_at_start);
    auto& m = model();
    auto label_text = [] (BlockWidget& w, const juce::String& id) {
        auto* label = dynamic_cast<TextLabel*> (w.kit.find (id));
        return label != nullptr ? label->text : juce::String ("<none>");
    };

    auto* delay = show (m.get_fx_chain(), *m.fx_strip, "DelayFx");
    ASSERT_NE (delay, nullptr);
    // The tempo label holds digits only.
    EXPECT_TRUE (label_text (*delay, "bpm_value").containsOnly ("0123456789")) << label_text (*delay, "bpm_value");
    EXPECT_TRUE (label_text (*delay, "rate_label").isNotEmpty());
    const auto tip = dynamic_cast<Layoutable*> (delay->kit.find ("p_0"))->get_tooltip();
    // The rate slider's tooltip gives the rate in hz.
    EXPECT_TRUE (tip.startsWith ("The rate of the delay is ") && tip.endsWith (" hz")) << tip;
    // The symmetry only matters for ping-pong.
    EXPECT_TRUE (greyed (*delay, "s_2"));
    set_choice (*delay, "PingPong", 1.0f);
    delay->timerCallback();
    EXPECT_FALSE (greyed (*delay, "s_2"));

    // Fewer than four steps never restart the pattern.
    auto* arp = show (m.midi_chain, *m.midi_strip, "MidiArp");
    ASSERT_NE (arp, nullptr);
    auto* steps = dynamic_cast<LabeledSlider*> (arp->kit.find ("p_5"));
    ASSERT_NE (steps, nullptr);
    // 16 steps show "STPS 16" and stay active; 3 steps show "OFF" and grey both the steps and the
    // restart controls.
    for (auto [value, text, few] : { std::tuple { 16.0f, "STPS 16", false }, std::tuple { 3.0f, "OFF", true } })
    {
        arp->block->find_param (arp->block->make_specific_param_id ("Steps"))->set_value (value);
        pump_message_loop (30);
        arp->timerCallback();
        EXPECT_EQ (steps->label->text, text) << value;
        EXPECT_EQ (greyed (*arp, "p_5"), few) << value;
        EXPECT_EQ (greyed (*arp, "restart"), few) << value;
    }

    // The resonator trains from an existing audio file only.
    auto* reso = show (m.get_fil_chain(), *m.fil_strip, "ResoBlock");
    ASSERT_NE (reso, nullptr);
    auto* drop = dynamic_cast<VFileDropLayout*> (reso->kit.find ("drop_lo"));
    ASSERT_NE (drop, nullptr);
    ASSERT_TRUE (drop->is_interested_in_files);
    // A fresh temporary folder, so the drop checks touch only files created here; it is deleted
    // afterwards.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("reso_drop", "");
    folder.createDirectory();
    folder.getChildFile ("a.wav").replaceWithText ("x");
    folder.getChildFile ("a.txt").replaceWithText ("x");
    // Only a .wav that exists is accepted: a text file and a missing .wav are refused, and so is
    // an empty list.
    const std::pair<const char*, bool> cases[] = { { "a.wav", true }, { "a.txt", false }, { "missing.wav", false } };
    for (auto [name, taken] : cases)
        EXPECT_EQ (drop->is_interested_in_files ({ folder.getChildFile (name).getFullPathName() }), taken) << name;
    EXPECT_FALSE (drop->is_interested_in_files ({}));
    folder.deleteRecursively();
    auto* pitch = dynamic_cast<LabeledSlider*> (reso->kit.find ("p_3"));
    ASSERT_NE (pitch, nullptr);
    EXPECT_TRUE (pitch->label->text.startsWith ("PITCH")) << pitch->label->text;
    EXPECT_NE (dynamic_cast<ImageActionButton*> (reso->kit.find ("prev")), nullptr);
}
}

namespace vexa::test
{
// Groups of the plus menu in order, "|" where a new column begins: a column takes a further group
// while it holds 12 units or fewer (an entry 1, a heading 2).
TEST_F (BlockUixSetupsTest, PlusMenuStartsANewColumnBeforeAGroupOnceAColumnIsFull)
{
    auto& m = model();
    const std::pair<std::shared_ptr<BlockChain>, juce::String> cases[] = {
        { m.get_fx_chain(), "REVERBS DELAYS MOD FX | OTHER" },
        { m.get_osc_chain(), "MODULATION FILTER DISTORT | GENERATION EFFECT UTILITY" },
    };
    for (const auto& [chain, expected] : cases)
    {
        BlockWidgetFactory factory (chain, editor->layout_reader, editor->undo_manager);
        const auto menu = factory.create_plus_menu ({});
        juce::StringArray groups;
        // Each section heading is recorded, followed by "|" wherever an entry ends a column.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                groups.add (item.text);
            if (item.shouldBreakAfter)
                groups.add ("|");
        }
        EXPECT_EQ (groups.joinIntoString (" "), expected);
    }
}
}

namespace vexa::test
{
TEST_F (BlockUixSetupsTest, BlockTypesMakeTheirOwnDisplaysForTheLayoutToPlace)
{
    ASSERT_TRUE (atoms_at_start);
    auto& m = model();
    auto* looper = show (m.get_fx_chain(), *m.fx_strip, "Loophole");
    ASSERT_NE (looper, nullptr);
    // The looper type supplies its own matrix display, which the layout places into the widget.
    auto* matrix = dynamic_cast<LooperMatrix*> (looper->kit.find ("matrix"));
    ASSERT_NE (matrix, nullptr);
    EXPECT_NE (matrix->getParentComponent(), nullptr);

    auto* curve = show (m.lfo_chains[0], *m.lfo_strips[0], "ModSysCurve");
    ASSERT_NE (curve, nullptr);
    // The curve display is likewise supplied by its block type and given a parent.
    auto* display = dynamic_cast<CurveMapWidget*> (curve->kit.find ("curve_display"));
    ASSERT_NE (display, nullptr);
    EXPECT_NE (display->getParentComponent(), nullptr);
}
}

namespace vexa::test
{
// Of an oscillator-chain block, only the copies of playing voices light the clip line.
TEST_F (BlockUixSetupsTest, TheClipLineFollowsOnlyTheCopiesOfPlayingVoices)
{
    ASSERT_TRUE (atoms_at_start);
    auto& m = model();
    auto* gain = show (m.get_osc_chain(), *m.osc_strip, "GainBlock");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (gain->line, nullptr);
    // The oscillator-chain block has more than one copy, one per voice; the last is checked.
    ASSERT_GT (gain->voice_instances.size(), 1);
    const auto own = gain->line->frame_clr.name;
    auto* copy = gain->voice_instances.getLast();
    ASSERT_NE (copy->voice, nullptr);

    // The copy has just clipped, but its voice is idle, so the line keeps its own colour.
    copy->samples_since_clip = 0;
    gain->timerCallback();
    EXPECT_EQ (gain->line->frame_clr.name, own) << "idle voice";
    // Once the copy's voice plays, its clip lights the line; returning the voice to idle clears
    // it.
    copy->voice->state = Voice::playing;
    gain->timerCallback();
    EXPECT_EQ (gain->line->frame_clr.name, "block_clip_clr");
    copy->voice->state = Voice::idle;
    gain->timerCallback();
    EXPECT_EQ (gain->line->frame_clr.name, own);
}
}
