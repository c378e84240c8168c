/*
 * Tests the undo and redo buttons of the UndoUix page. A fresh instance disables both and explains
 * why in the tooltip. A real drag of the oscillator gain slider makes one named undo step. Undo
 * and redo through the buttons then restore the state tree exactly, enable the buttons in turn,
 * and fire the model's state switch signals once each. Both actions are also recorded in the
 * instance's log lines.
 */
#include "ui/pages/PageTestKit.h"

#include "core/VexaUndoManager.h"
#include "ui/pages/UndoUix.h"
#include "ui/widgets/LabeledSlider.h"

namespace vexa::test
{
namespace
{
// Runs make_window_manager_atoms once during static initialisation, before any test.
const bool atoms_at_start = make_window_manager_atoms();

using UndoUixTest = PageTest;
}

TEST_F (UndoUixTest, AFreshInstanceOffersNeitherUndoNorRedo)
{
    for (auto [id, tip] : { std::pair { "undo", "There is no UNDO possible." }, std::pair { "redo", "There is no REDO possible." } })
    {
        EXPECT_FALSE (widget<juce::Button> (id)->isEnabled()) << id;
        EXPECT_EQ (widget<Layoutable> (id)->get_tooltip(), tip);
    }
}

TEST_F (UndoUixTest, AnOscillatorEditUndoneAndRedoneFromTheButtonsRestoresTheStateTreeExactly)
{
    auto& vts = *processor->model->value_tree_state;
    press ("osc1_btn");
    // A deep copy, so later edits to the live state cannot change the snapshot.
    const auto before = vts.copyState().createCopy();

    // The edit as a drag of the gain slider on the oscillator page makes it.
    auto* gain = widget<LabeledSlider> ("osc1_gain");
    ASSERT_NE (gain, nullptr);
    auto& slider = *gain->slider;
    ASSERT_GT (slider.getHeight(), 0);
    // Builds a left-button event on the slider; it counts as a drag whenever the pointer has left
    // the press point.
    const auto mouse = [&] (juce::Point<float> at, juce::Point<float> down) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, down, now, 1, at != down);
    };
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouse (centre, centre));
    // Drags upward 20 and then 60 px from the centre, ending with the release at the last
    // position.
    slider.mouseDrag (mouse (centre.translated (0.0f, -20.0f), centre));
    slider.mouseDrag (mouse (centre.translated (0.0f, -60.0f), centre));
    slider.mouseUp (mouse (centre.translated (0.0f, -60.0f), centre));
    // The manager announces changes of its history from the message loop.
    auto* undo_button = widget<juce::Button> ("undo");
    auto* redo_button = widget<juce::Button> ("redo");
    // Waits up to 2000 for the history change to enable the undo button.
    pump_until ([&] { return undo_button->isEnabled(); }, 2000);
    const auto edited = vts.copyState().createCopy();
    ASSERT_FALSE (edited.isEquivalentTo (before)) << "the drag changed nothing";

    auto* um = processor->model->undo_manager;
    const auto name = um->getUndoDescription();
    EXPECT_EQ (name, "Change Param OSC1 Gain");
    EXPECT_TRUE (widget<juce::Button> ("undo")->isEnabled());
    EXPECT_EQ (widget<Layoutable> ("undo")->get_tooltip(), "Click to UNDO the last action: " + name);
    EXPECT_FALSE (widget<juce::Button> ("redo")->isEnabled());

    // Each undo or redo switches state once, firing one begin and one end.
    int begins = 0, ends = 0;
    Receiver counter;
    model()._on_state_switch_begin.add_connection (&counter, [&] { ++begins; });
    model()._on_state_switch_end.add_connection (&counter, [&] { ++ends; });

    // After undo, only redo is enabled, and its tooltip names the same action.
    press ("undo");
    pump_until ([&] { return redo_button->isEnabled(); }, 2000);
    EXPECT_TRUE (vts.copyState().isEquivalentTo (before)) << vts.copyState().toXmlString();
    EXPECT_FALSE (widget<juce::Button> ("undo")->isEnabled());
    EXPECT_TRUE (widget<juce::Button> ("redo")->isEnabled());
    EXPECT_EQ (widget<Layoutable> ("redo")->get_tooltip(), "Click to REDO the last undone action: " + name);

    press ("redo");
    pump_until ([&] { return ! redo_button->isEnabled(); }, 2000);
    EXPECT_TRUE (vts.copyState().isEquivalentTo (edited)) << vts.copyState().toXmlString();
    EXPECT_TRUE (widget<juce::Button> ("undo")->isEnabled());
    EXPECT_FALSE (widget<juce::Button> ("redo")->isEnabled());
    EXPECT_EQ (begins, 2);
    EXPECT_EQ (ends, 2);

    // Nothing left to redo: a further press is ignored.
    press ("redo");
    EXPECT_EQ (begins, 2);

    const auto lines = log_texts (processor->get_instance_id());
    for (auto* text : { "undo: ", "redo: " })
    {
        EXPECT_TRUE (lines.contains (text + name)) << text;
        // Each action logs a line when it starts and a line ending in "DONE ==============" when
        // it finishes.
        EXPECT_TRUE (lines.contains (text + name + " DONE ==============")) << text;
    }
    EXPECT_TRUE (lines.joinIntoString ("\n").contains ("Performed REDO: " + name));
    // Drops the connections before the captured counters go out of scope.
    counter.unlink_all();
}
}
