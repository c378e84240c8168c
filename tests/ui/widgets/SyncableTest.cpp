/*
 * Tests how widgets bind to values. FloatValueSyncer snaps values to the range and delivers
 * cross-thread changes in order. Toggles and sliders read and write their parameter, and a user
 * edit makes one host gesture and one named undo transaction. Parameters are found from text with
 * a source index, and a slider repaints only after its value moved. The right button and modifier
 * keys change how a slider handles the mouse and wheel. Each test gets a fresh processor, whose
 * registry and undo manager are real. A host-parameter listener counts gesture starts and ends,
 * and the undo manager's transaction names are logged.
 */
#include "core/VexaUndoManager.h"
#include "engine/Model.h"
#include "params/ParamRegistry.h"
#include "processor/ProcessorTestKit.h"
#include "ui/EditorTestKit.h"
#include "ui/framework/UiKit.h"
#include "ui/widgets/SliderWidget.h"
#include "ui/widgets/Syncable.h"

#include <thread>

namespace vexa::test
{
namespace
{
struct Owner : Receiver
{
    ~Owner() override { unlink_all(); }
};

// A plain value with a stepped range, set and read on the message thread.
class SteppedValue : public FloatValue
{
public:
    SteppedValue() { undo_name = "Change Stepped"; }
    // The range has a step of 1, so get_value snaps. 0.44 becomes 4.4, which snaps to 4.
    float get_value() const noexcept override { return range.convertFrom0to1 (value01); }
    float get_value01() const noexcept override { return value01; }
    float get_default_value01() const override { return 0.3f; }
    void set_value01_async (float v) override { set_value01 (v); }
    void begin_gesture() override {}
    void end_gesture() override {}
    // Emits on the calling thread, so a call from another thread emits there.
    void set_value01 (float v) override
    {
        value01 = v;
        _on_value01_changed.emit (v);
    }
    const juce::NormalisableRange<float>& get_range() const noexcept override { return range; }

    float value01 = 0.0f;
    juce::NormalisableRange<float> range { 0.0f, 10.0f, 1.0f };
};

struct BoundToggle : juce::ToggleButton, Layoutable, SyncableButton
{
    // The toggle is both the component and the button that SyncableButton drives.
    BoundToggle() : Layoutable (nullptr, *this, LayoutGeometry {}), SyncableButton (this, this) {}
    ~BoundToggle() override { unlink_all(); }
};

// Counts what a bound slider draws.
struct CountingStyle : ISliderStyle
{
    explicit CountingStyle (std::shared_ptr<int> counter) : draws (std::move (counter)) {}
    // Clones share the counter, so draws by any copy of the style are counted together.
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<CountingStyle> (draws); }
    void setup_slider (SliderWidget& s) override { s.setSliderStyle (juce::Slider::LinearHorizontal); }
    void draw (juce::Graphics& g, float v, float, SliderWidget& s) override
    {
        ++*draws;
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::orange);
        // Fills the value's share of the width with orange over black, so a pixel near the left
        // edge turns orange once the value is above zero.
        g.fillRect (0.0f, 0.0f, v * (float) s.getWidth(), (float) s.getHeight());
    }
    juce::String get_key() const override { return "counting"; }
    std::shared_ptr<int> draws;
};

// The point is at mid height, and the press always began at x 1. Callers choose the buttons, click
// count and dragged flag.
juce::MouseEvent mouse_event (juce::Component& c, float x, juce::ModifierKeys mods, int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, (float) c.getHeight() / 2.0f }, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             { 1.0f, (float) c.getHeight() / 2.0f }, now, clicks, dragged);
}

class SyncableTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        reset_editor_globals();
        processor = make_processor();
        registry = processor->model->param_registry.get();
        undo = processor->undo_manager;
        // Each new undo transaction is logged by name, so tests can check how many edits a gesture
        // made and what they were called.
        undo->_on_new_transaction.add_connection (&owner, [this] (juce::String name) { transactions.add (name); });
    }
    void TearDown() override
    {
        owner.unlink_all();
        // The listener sits on a parameter owned by the processor, so it must be removed before
        // processor.reset frees that parameter.
        if (counted != nullptr)
            counted->removeListener (&gestures);
        processor.reset();
        reset_editor_globals();
        ProcessorTest::TearDown();
    }

    // What the host sees of the parameter's gestures.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? starts : ends)++; }
        int starts = 0, ends = 0;
    };

    void count_gestures (FloatValue& value)
    {
        // Only host-backed values work here: the static cast takes the value to be a
        // HostParameter.
        counted = &static_cast<HostParameter&> (value).get_parameter();
        counted->addListener (&gestures);
    }

    Owner owner;
    std::unique_ptr<TheProcessor> processor;
    ParamRegistry* registry = nullptr;
    VexaUndoManager* undo = nullptr;
    juce::StringArray transactions;
    GestureCounter gestures;
    juce::AudioProcessorParameter* counted = nullptr;
};
}

TEST_F (SyncableTest, DeliversChangesSnappedToTheRange)
{
    auto value = std::make_shared<SteppedValue>();
    FloatValueSyncer syncer (value, nullptr);
    juce::Array<float> seen;
    syncer._on_float_value_changed.add_connection (&owner, [&] (float x) { seen.add (x); });

    value->set_value01 (0.44f);
    // The change arrives synchronously, snapped to the step.
    EXPECT_EQ (seen, juce::Array<float> ({ 4.0f }));

    // Changes from another thread arrive on the message thread, one each, in order.
    std::thread other ([&] { for (float v : { 0.1f, 0.2f, 0.96f }) value->_on_value01_changed.emit (v); });
    other.join();
    // Waits up to 1000 for the three queued deliveries to run on the message thread.
    pump_until ([&] { return seen.size() == 4; }, 1000);
    EXPECT_EQ (seen, juce::Array<float> ({ 4.0f, 1.0f, 2.0f, 10.0f }));
}

TEST_F (SyncableTest, AToggleFollowsItsValueAndWritesEachClickAsOneEdit)
{
    auto param = registry->get_param ("mono_mode");
    ASSERT_NE (param, nullptr);
    count_gestures (*param->float_value);
    BoundToggle toggle;
    int clicks = 0;
    toggle.onClick = [&] { ++clicks; };

    struct Case { float value01; bool on; };
    // 0.5 reads as off and 0.51 as on, so only values above half turn the toggle on.
    for (const auto& c : { Case { 0.5f, false }, Case { 0.51f, true } })
    {
        param->float_value->set_value01 (c.value01);
        toggle.sync_to (param, undo);
        EXPECT_EQ (toggle.getToggleState(), c.on) << c.value01;
    }
    // Binding records the parameter id as the target name and the description as the tooltip.
    EXPECT_EQ (toggle.target_name, "mono_mode");
    EXPECT_EQ (toggle.get_bound_param(), param);
    EXPECT_EQ (toggle.get_tooltip(), param->description.description);

    param->float_value->set_value01 (0.0f);
    EXPECT_FALSE (toggle.getToggleState());
    const int clicks_by_value = clicks;
    param->float_value->set_value01 (0.0f);
    // Setting the value it already has doesn't call onClick again.
    EXPECT_EQ (clicks, clicks_by_value);

    transactions.clear();
    gestures.starts = gestures.ends = 0;
    toggle.triggerClick();
    pump_message_loop (20);
    EXPECT_FLOAT_EQ (param->get_value01(), 1.0f);
    // The transaction is named after the parameter, and the click is wrapped in exactly one begin
    // and end of a host gesture.
    EXPECT_EQ (transactions, juce::StringArray ("Change Param Mono Mode"));
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (SyncableTest, BindingFindsParametersByTextAndSourceIndex)
{
    struct Case { const char* text; int index; const char* bound; };
    // $ becomes the tree's MOD_SRC_INDEX: 2 turns z01_ADSR_$_A into z01_ADSR_02_A and cfo$_RATE
    // into cfo2_RATE. Without a valid tree the index is 0, and no cfo0_RATE exists. An unknown
    // name binds nothing, yet the kit still signals once that it synced.
    const Case cases[] = {
        { "master_gain", -100, "master_gain" },
        { "z01_ADSR_$_A", 2, "z01_ADSR_02_A" },
        { "cfo$_RATE", 2, "cfo2_RATE" },
        { "cfo$_RATE", -100, "" },  // invalid tree: index 0
        { "no_such_param", 1, "" },
    };
    for (const auto& c : cases)
    {
        UiKit kit ("kit");
        auto* toggle = new BoundToggle();
        kit.add_owned ("t", std::unique_ptr<juce::Component> (toggle), true);
        toggle->target_name = c.text;
        juce::ValueTree tree;
        if (c.index != -100)
            tree = juce::ValueTree ("MOD_SRC").setProperty ("MOD_SRC_INDEX", c.index, nullptr);
        int synced = 0;
        kit._on_synced.add_connection (&owner, [&] { ++synced; });
        kit.sync_widgets_to_params (tree, registry);
        EXPECT_EQ (synced, 1) << c.text;
        const auto bound = toggle->param != nullptr ? toggle->param->description.id : juce::String();
        EXPECT_EQ (bound, juce::String (c.bound)) << c.text << " " << c.index;
    }
}

TEST_F (SyncableTest, ADragIsOneGestureAndOneTransactionAndUndoRestoresIt)
{
    auto param = registry->get_param ("master_gain");
    ASSERT_NE (param, nullptr);
    count_gestures (*param->float_value);
    const float before = param->get_value01();
    // The value tree state writes its parameters into its tree on its timer, as it does long
    // before a user opens the editor.
    auto node = processor->model->value_tree_state->state.getChildWithProperty ("id", "master_gain");
    // Waits until the tree holds the parameter's value, so the history cleared next doesn't pick
    // up that first write later.
    ASSERT_TRUE (pump_until ([&] { return node.hasProperty ("value"); }, 2000));
    undo->clearUndoHistory();

    auto draws = std::make_shared<int> (0);
    SliderWidget slider (nullptr, std::make_shared<CountingStyle> (draws));
    slider.setBounds (0, 0, 200, 20);
    slider.sync_to (param, undo);
    EXPECT_EQ (slider.getValue(), (double) param->get_value());

    transactions.clear();
    slider.mouseDown (mouse_event (slider, 10.0f, juce::ModifierKeys::leftButtonModifier, 1, false));
    // The drag runs from 10 to 180 in steps of 10 px, many value changes in all.
    for (float x = 20.0f; x <= 180.0f; x += 10.0f)
        slider.mouseDrag (mouse_event (slider, x, juce::ModifierKeys::leftButtonModifier, 1, true));
    slider.mouseUp (mouse_event (slider, 180.0f, {}, 1, true));

    // All the drag's steps make one transaction, named with the parameter's display name, and one
    // gesture.
    EXPECT_EQ (transactions, juce::StringArray ("Change Param Out Gain"));
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_GT (param->get_value01(), before + 0.2f);
    EXPECT_EQ (slider.getValue(), (double) param->get_value());

    // The value tree state takes host changes over on its timer.
    ASSERT_TRUE (pump_until ([&] { return undo->canUndo(); }, 2000));
    undo->undo();
    pump_message_loop (50);
    // Undo restores the value from before the drag, and the slider follows it.
    EXPECT_NEAR (param->get_value01(), before, 1e-4f);
    EXPECT_NEAR (slider.getValue(), (double) param->get_value(), 1e-3);
}

TEST_F (SyncableTest, HostChangesMoveTheSliderAndDefaultsComeBackOnDoubleAndAltClick)
{
    auto param = registry->get_param ("master_gain");
    SliderWidget slider (nullptr, std::make_shared<CountingStyle> (std::make_shared<int> (0)));
    slider.setBounds (0, 0, 200, 20);
    slider.sync_to (param, undo);

    auto& host = static_cast<HostParameter&> (*param->float_value).get_parameter();
    host.setValueNotifyingHost (0.25f);
    // A host write moves the slider at once, without pumping messages.
    EXPECT_NEAR (slider.getValue(), (double) param->get_value(), 1e-3);

    const float default01 = param->float_value->get_default_value01();
    struct Case { const char* name; juce::ModifierKeys mods; int clicks; };
    for (const auto& c : { Case { "double-click", juce::ModifierKeys::leftButtonModifier, 2 },
                           Case { "alt-click", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), 1 } })
    {
        // The value is moved away from the default first, so each case has something to restore.
        host.setValueNotifyingHost (0.9f);
        transactions.clear();
        const auto e = mouse_event (slider, 50.0f, c.mods, c.clicks, false);
        if (c.clicks == 2)
            slider.mouseDoubleClick (e);
        else
        {
            slider.mouseDown (e);
            slider.mouseUp (e);
        }
        EXPECT_NEAR (param->get_value01(), default01, 1e-4f) << c.name;
        // Restoring the default is one undoable edit.
        EXPECT_EQ (transactions.size(), 1) << c.name;
    }

    // Another binding to the same value keeps the syncer; null unbinds.
    auto syncer = slider.syncer;
    EXPECT_EQ (slider.get_synced_name(), "master_gain");
    EXPECT_EQ (slider.get_bound_param(), param);
    // Rebinding to the same float value keeps the existing syncer.
    slider.sync_to (param->float_value, undo);
    EXPECT_EQ (slider.syncer, syncer);
    // Binding to null drops the syncer, stops the refresh timer and clears the name.
    slider.sync_to (std::shared_ptr<PluginParam> (), undo);
    EXPECT_EQ (slider.syncer, nullptr);
    EXPECT_FALSE (slider.isTimerRunning());
    EXPECT_EQ (slider.get_synced_name(), "");
}

TEST_F (SyncableTest, ABoundSliderRepaintsOnlyAfterItsValueMovedAndAnUnstyledOneIsRed)
{
    auto param = registry->get_param ("master_gain");
    auto draws = std::make_shared<int> (0);
    juce::Component window;
    window.setBounds (0, 0, 220, 60);
    SliderWidget slider (nullptr, std::make_shared<CountingStyle> (draws));
    SliderWidget unstyled (nullptr, nullptr);
    window.addAndMakeVisible (slider);
    window.addAndMakeVisible (unstyled);
    slider.setBounds (10, 10, 200, 20);
    unstyled.setBounds (10, 35, 200, 20);
    slider.sync_to (param, undo);
    // Binding starts a refresh timer with an interval of 33.
    EXPECT_TRUE (slider.isTimerRunning());
    EXPECT_EQ (slider.getTimerInterval(), 33);

    // A freshly bound slider has never painted, so its first value counts as unpainted.
    EXPECT_TRUE (slider.has_unpainted_change());
    auto image = render (window);
    EXPECT_EQ (*draws, 1);
    EXPECT_FALSE (slider.has_unpainted_change());

    // A host change that has not reached the syncer yet shows at the next timer tick.
    std::thread automation ([&] { static_cast<HostParameter&> (*param->float_value).get_parameter().setValueNotifyingHost (0.1f); });
    automation.join();
    // has_unpainted_change reports the write from the other thread as soon as that thread
    // finishes, before any message is pumped.
    EXPECT_TRUE (slider.has_unpainted_change());
    image = render (window);
    EXPECT_FALSE (slider.has_unpainted_change());

    // Pixel 100, 45 lies in the slider that has no style, which draws pure opaque red.
    EXPECT_EQ (image.getPixelAt (100, 45).getARGB(), 0xFFFF0000u);
    // Pixel 11, 20 is x 1 of the styled slider, inside the orange bar.
    EXPECT_EQ (image.getPixelAt (11, 20).getARGB(), juce::Colours::orange.getARGB());
    save_screenshot (image, "slider_widget");
}
}

namespace vexa::test
{
TEST_F (SyncableTest, TheRightButtonBelongsToTheParentAndNeverEditsTheValue)
{
    struct PressRecorder : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
        int presses = 0;
    };
    auto param = registry->get_param ("master_gain");
    PressRecorder parent;
    parent.setBounds (0, 0, 220, 40);
    SliderWidget slider (nullptr, std::make_shared<CountingStyle> (std::make_shared<int> (0)));
    parent.addAndMakeVisible (slider);
    slider.setBounds (10, 10, 200, 20);
    slider.sync_to (param, undo);
    const float before = param->get_value01();

    slider.mouseDown (mouse_event (slider, 150.0f, juce::ModifierKeys::rightButtonModifier, 1, false));
    // A right-button press goes to the parent's mouseDown.
    EXPECT_EQ (parent.presses, 1);
    // The global modifier state is saved and restored around the forced right button, so later
    // code sees the real keys.
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    slider.setValue (slider.getMaximum(), juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = saved;
    // While the right button is down, even a synchronous setValue to the maximum leaves the
    // parameter untouched.
    EXPECT_FLOAT_EQ (param->get_value01(), before);
}

TEST_F (SyncableTest, AModifierKeyMakesWheelStepsTenTimesFiner)
{
    auto param = registry->get_param ("legato_time");
    struct Case { const char* name; juce::ModifierKeys mods; double proportion_step; };
    // A wheel delta of 0.5 moves a plain slider 0.075 of its length. Shift, ctrl or alt each make
    // the step ten times finer, at 0.0075.
    const Case cases[] = {
        { "plain", {}, 0.075 },
        { "shift", juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0.0075 },
        { "ctrl", juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 0.0075 },
        { "alt", juce::ModifierKeys (juce::ModifierKeys::altModifier), 0.0075 },
    };
    for (const auto& c : cases)
    {
        // Starting at half leaves room to step in either direction.
        param->float_value->set_value01 (0.5f);
        // A fresh slider in each case, so no wheel state carries over.
        SliderWidget slider (nullptr, std::make_shared<CountingStyle> (std::make_shared<int> (0)));
        slider.setBounds (0, 0, 200, 20);
        slider.sync_to (param, undo);
        const double before = slider.valueToProportionOfLength (slider.getValue());
        juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
        slider.mouseWheelMove (mouse_event (slider, 100.0f, c.mods, 0, false), wheel);
        EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()) - before, c.proportion_step, 1e-3) << c.name;
    }
}
}
