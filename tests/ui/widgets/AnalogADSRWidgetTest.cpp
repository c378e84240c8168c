/*
 * Tests the ADSR envelope editor over the main ADSR parameters. Zero times put the handles on the
 * inner edges, and where a drag starts picks the parameter it changes and the undo step it names.
 * Sustain is set absolutely from the pointer, while a press alone leaves it. The fixture builds
 * the widget on the model's parameter registry and sets the parameters through set_adsr. That
 * helper also clears undo history, so each check sees only its own gesture.
 */
#include "ui/pages/PageTestKit.h"
#include "ui/widgets/AnalogADSRWidget.h"
#include "ui/widgets/MouseGestureKit.h"

#include "core/VexaUndoManager.h"
#include "dsp/AnalogADSR.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"

namespace vexa::test
{
namespace
{
class AnalogADSRWidgetTest : public PageTest
{
public:
    void SetUp() override
    {
        PageTest::SetUp();
        registry = model().param_registry;
        widget = std::make_unique<AnalogADSRWidget2> (editor.get(), registry, "z00_main_adsr");
        // Handles of 6 px in a 200 px high widget: a margin of 8 and an inner 384 x 184.
        widget->setBounds (0, 0, 400, 200);
    }
    void TearDown() override
    {
        widget.reset();
        // The registry's host parameters belong to the processor: let go of it first.
        registry.reset();
        PageTest::TearDown();
    }

    // Parameter ids are the prefix plus a suffix such as "_A"; the result is dereferenced
    // unchecked.
    PluginParam& param (const char* suffix) { return *registry->get_param (juce::String ("z00_main_adsr") + suffix); }
    void set_adsr (float a, float d, float s, float r)
    {
        param ("_A").set_value01 (a);
        param ("_D").set_value01 (d);
        param ("_S").set_value01 (s);
        param ("_R").set_value01 (r);
        // Both slew ratios start at mid range, so each case starts from the same curve shape.
        param ("_ratio_a").set_value01 (0.5f);
        param ("_ratio_dr").set_value01 (0.5f);
        // Parameter values reach the undoable state tree from the message loop.
        pump_message_loop (200);
        // Cleared after the writes reach the state tree, so setup steps never appear as undo
        // entries.
        editor->undo_manager->clearUndoHistory();
    }
    juce::Point<float> handle (int id) { return widget->get_handle_bounds (widget->get_inner(), id).getCentre(); }

    std::shared_ptr<ParamRegistry> registry;
    std::unique_ptr<AnalogADSRWidget2> widget;
};
}

TEST_F (AnalogADSRWidgetTest, ZeroTimesPutTheHandlesOnTheInnerEdges)
{
    set_adsr (0, 0, 0.5f, 0);
    const auto inner = widget->get_inner();
    // 400 − 2 × 8 = 384 wide and 200 − 2 × 8 = 184 high.
    EXPECT_EQ (inner, juce::Rectangle<float> (8, 8, 384, 184));
    EXPECT_FLOAT_EQ (handle (1).x, inner.getX());
    EXPECT_FLOAT_EQ (handle (1).y, inner.getY());
    EXPECT_FLOAT_EQ (handle (2).x, inner.getX());
    // Sustain 0.5 puts the decay handle halfway down: 8 + 0.5 × 184 = 100.
    EXPECT_FLOAT_EQ (handle (2).y, inner.getY() + 0.5f * inner.getHeight());
    EXPECT_FLOAT_EQ (handle (3).x, inner.getRight());
    // Up the left edge, back to the sustain level, flat to the right edge, down there.
    const auto path = widget->make_path();
    juce::Path::Iterator it (path);
    std::vector<juce::Point<float>> ends;
    while (it.next())
        ends.push_back (it.elementType == juce::Path::Iterator::quadraticTo ? juce::Point<float> (it.x2, it.y2) : juce::Point<float> (it.x1, it.y1));
    // The path starts bottom-left at (8, 192), with 192 = 8 + 184, and ends bottom-right at (392,
    // 192).
    const std::vector<juce::Point<float>> want { { 8, 192 }, { 8, 8 }, { 8, 100 }, { 392, 100 }, { 392, 192 } };
    EXPECT_EQ (ends, want);
    save_screenshot (render (*widget), "adsr_zero_times");
}

TEST_F (AnalogADSRWidgetTest, WhereADragStartsChoosesWhatItChanges)
{
    struct Case
    {
        const char* name;
        std::function<juce::Point<float> (AnalogADSRWidgetTest&)> press;
        juce::Point<float> move;
        const char* changed;  // parameter suffix
        float want_delta;     // normalised change of that parameter
        const char* step;
    };
    // A drag across 80% of the inner size spans the full normalised range. So 30 px right is 30 /
    // 307.2 ≈ 0.098 and 20 px down is 20 / 147.2 ≈ 0.136.
    const float w = 0.8f * 384, h = 0.8f * 184;
    const Case cases[] = {
        { "attack", [] (auto& t) { return t.handle (1); }, { 30, 0 }, "_A", 30 / w, "Change ADSR attack" },
        { "decay", [] (auto& t) { return t.handle (2); }, { 30, 0 }, "_D", 30 / w, "Change ADSR decay and sustain level" },
        // Dragging the release handle to the right shortens the release.
        { "release", [] (auto& t) { return t.handle (3); }, { 30, 0 }, "_R", -30 / w, "Change ADSR release and sustain level" },
        { "slew_of_attack", [] (auto& t) { return t.handle (1).translated (-30, 50); }, { 0, 20 }, "_ratio_a", 20 / h,
          "Change ADSR slew of attack" },
        { "slew_between_attack_and_decay", [] (auto& t) { return (t.handle (1) + t.handle (2)) / 2.0f; }, { 0, 20 }, "_ratio_dr",
          -20 / h, "Change ADSR slew of decay and release" },
        { "slew_right_of_release", [] (auto& t) { return t.handle (3).translated (30, 40); }, { 0, 20 }, "_ratio_dr", -20 / h,
          "Change ADSR slew of decay and release" },
    };
    for (const auto& c : cases)
    {
        set_adsr (0.2f, 0.2f, 0.5f, 0.3f);
        DesktopMouse mouse (*widget);
        ASSERT_TRUE (mouse.ok());
        const auto at = c.press (*this);
        const float before = param (c.changed).get_value01();
        mouse.press (at);
        mouse.drag (at + c.move);
        mouse.release (at + c.move);
        EXPECT_NEAR (param (c.changed).get_value01() - before, c.want_delta, 2e-3f) << c.name;
        // Releasing ends the drag and clears the mode.
        EXPECT_EQ (widget->drag_mode, 0) << c.name;
        pump_message_loop (200);
        // Each drag leaves exactly one undo entry, named after what it changed.
        EXPECT_EQ (editor->undo_manager->getUndoDescriptions(), juce::StringArray (c.step)) << c.name;
    }
}

TEST_F (AnalogADSRWidgetTest, SustainIsSetAbsolutelyBetweenDecayAndReleaseAndAPressAloneChangesNothing)
{
    set_adsr (0.2f, 0.2f, 0.5f, 0.3f);
    DesktopMouse mouse (*widget);
    // Between the decay and release handles, at a height away from the current sustain level.
    const juce::Point<float> between ((handle (2).x + handle (3).x) / 2.0f, 170.0f);
    mouse.click (between);
    pump_message_loop (200);
    EXPECT_FLOAT_EQ (param ("_S").get_value01(), 0.5f);
    EXPECT_TRUE (editor->undo_manager->getUndoDescriptions().isEmpty());

    // The first drag event sets the level under the pointer, wherever the press was.
    mouse.press (between);
    mouse.drag (between.translated (1, 0));
    mouse.release (between.translated (1, 0));
    // The level is read from the pointer height: 1 − (170 − 8) / 184 = 1 − 162 / 184 ≈ 0.120.
    EXPECT_NEAR (param ("_S").get_value01(), 1.0f - (170.0f - 8.0f) / 184.0f, 1e-4f);
    pump_message_loop (200);
    EXPECT_EQ (editor->undo_manager->getUndoDescriptions(), juce::StringArray ("Change ADSR sustain level"));
    save_screenshot (render (*widget), "adsr_after_sustain_drag");
}
}

namespace vexa::test
{
// The base widget draws a rendered run: its handles are the sample indices where decay, sustain
// and release begin, in time order, and every parameter change renders again.
TEST_F (AnalogADSRWidgetTest, TheRenderedPictureMarksWhereEachStageBegins)
{
    // The base class, which renders a run of the envelope instead of placing handles
    // geometrically.
    AnalogADSRWidget base (editor.get(), registry, "z00_main_adsr");
    base.setBounds (0, 0, 400, 200);
    int changes = 0;
    struct Counter : Receiver { ~Counter() override { unlink_all(); } } counter;
    base._on_shape_changed.add_connection (&counter, [&changes] { ++changes; });
    // Before any parameter change the stage indices are still unset at -1.
    EXPECT_EQ (base.attack_id, -1);
    set_adsr (0.3f, 0.3f, 0.5f, 0.3f);
    ASSERT_GT (changes, 0);
    ASSERT_NE (base.curve, nullptr);
    EXPECT_LT (0, base.attack_id);
    EXPECT_LT (base.attack_id, base.decay_id);
    EXPECT_LT (base.decay_id, base.release_id);
    EXPECT_LT (base.release_id, base.end_id);
    // The rendered run starts from silence.
    EXPECT_FLOAT_EQ (base.curve->levels[0], 0.0f);
    save_screenshot (render (base), "adsr_rendered");
}
}
