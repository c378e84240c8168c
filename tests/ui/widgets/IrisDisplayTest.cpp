/*
 * Tests the iris widgets. IrisDisplay builds its paths from an IrisInfo on timerCallback once it
 * is showing. IrisPosDisplay draws hands for the voice positions and edits a position parameter by
 * mouse through the undo manager. make_iris supplies four coloured layers of 64 envelope samples
 * each, and Shown puts a display on the desktop with its timer stopped. path_texts turns the paths
 * into strings so that two builds can be compared exactly.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/IrisDisplay.h"

#include "core/InstanceLog.h"
#include "core/VexaUndoManager.h"
#include "params/ParamDecl.h"
#include "params/ParamDescription.h"
#include "params/PluginParam.h"
#include "sources/NMFSet.h"
#include "support/TestEnvironment.h"

#include <cmath>

namespace vexa::test
{
namespace
{
std::shared_ptr<IrisInfo> make_iris (int mode)
{
    auto info = std::make_shared<IrisInfo>();
    info->mode = mode;
    info->name = "TEST SOUND";
    const juce::uint32 colours[] = { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00 };
    for (int k = 0; k < 4; ++k)
    {
        auto& layer = info->layers[(size_t) k];
        layer.colour = juce::Colour (colours[k]);
        for (int i = 0; i < 64; ++i)
        {
            // env is a sine between 0 and 1, shifted by 7 samples per layer so the layers differ,
            // while smooth_env stays flat at 0.5.
            layer.env.push_back (0.5f + 0.5f * std::sin (0.3f * (float) (i + 7 * k)));
            layer.smooth_env.push_back (0.5f);
        }
    }
    return info;
}

struct Shown
{
    explicit Shown (IrisDisplay& d) : display (d)
    {
        // Stopping the timer leaves every build to the test's own timerCallback calls; showing the
        // display lets a build run at all, since a hidden display only sets pending.
        display.stopTimer();
        display.setBounds (0, 0, 200, 200);
        display.addToDesktop (0);
        display.setVisible (true);
    }
    IrisDisplay& display;
};

juce::StringArray path_texts (const IrisDisplay& d)
{
    juce::StringArray texts;
    for (const auto& p : d.paths)
        texts.add (p.toString());
    return texts;
}
}

TEST (IrisGeometry, FastCosineFollowsCosineInTurns)
{
    // fast_cos_turns takes the angle in turns, so 0.25 must give cos(π/2) = 0; -0.3 and 1.6 check
    // values outside one turn.
    for (const float u : { 0.0f, 0.125f, 0.25f, 0.5f, 0.75f, -0.3f, 1.6f })
        EXPECT_NEAR (fast_cos_turns (u), std::cos (juce::MathConstants<float>::twoPi * u), 0.005f) << u;
    EXPECT_NEAR (IrisDisplay::shape (0.0f), 0.0f, 0.005f);
    EXPECT_NEAR (IrisDisplay::shape (1.0f), 1.0f, 0.005f);
    const auto half_sine = [] (float v) { return std::sin (juce::MathConstants<float>::halfPi * v); };
    // shape(0.25) must equal a half sine applied twice: sin(π/8) ≈ 0.383, then sin(π/2 × 0.383) ≈
    // 0.566.
    EXPECT_NEAR (IrisDisplay::shape (0.25f), half_sine (half_sine (0.25f)), 0.005f);
}

using IrisDisplayTest = EditorTest;

TEST_F (IrisDisplayTest, EqualInputBuildsTheSamePictureAndShiftChangesNothing)
{
    for (const int mode : { 1, 2 })
    {
        IrisDisplay display (nullptr);
        Shown shown (display);
        display.set_iris_data (make_iris (mode));
        display.colours.set_values (0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1);
        display.timerCallback();
        const auto first = path_texts (display);
        // A successful build clears redraw.
        EXPECT_FALSE (display.redraw);
        EXPECT_FALSE (display.paths[0].isEmpty());
        save_screenshot (render (display), "iris_mode_" + juce::String (mode));

        // A fresh but equal IrisInfo must rebuild identical paths.
        display.set_iris_data (make_iris (mode));
        display.timerCallback();
        EXPECT_EQ (path_texts (display), first) << mode;

        // shift is recorded in last.shift but leaves the geometry untouched.
        display.shift = 0.7f;
        display.timerCallback();
        EXPECT_FLOAT_EQ (display.last.shift, 0.7f);
        EXPECT_EQ (path_texts (display), first) << mode;

        display.p_rnd = 0.5f;
        display.timerCallback();
        // Only mode 1 is checked for a reaction to p_rnd.
        if (mode == 1)
        {
            EXPECT_NE (path_texts (display), first);
        }

        // Zero or negative line counts must empty every path.
        for (const float n : { 0.0f, -5.0f })
        {
            display.lines = n;
            display.timerCallback();
            for (const auto& p : display.paths)
                EXPECT_TRUE (p.isEmpty()) << mode << " lines " << n;
        }
    }
}

TEST_F (IrisDisplayTest, OneLineStandsAtTheTopAndNoIrisKeepsTryingToBuild)
{
    IrisDisplay display (nullptr);
    Shown shown (display);
    display.timerCallback();
    // With no iris data nothing is built and redraw stays set, so the next tick tries again.
    EXPECT_TRUE (display.redraw);
    EXPECT_TRUE (display.paths[0].isEmpty());

    display.set_iris_data (make_iris (1));
    display.lines = 1.0f;
    display.p_rnd = 0.0f;
    display.timerCallback();
    // In the 200-pixel square the single line is centred on x = 100 and lies wholly above the
    // middle.
    const auto bounds = display.paths[0].getBounds();
    EXPECT_NEAR (bounds.getCentreX(), 100.0f, 1.0f);
    EXPECT_LT (bounds.getBottom(), 100.0f);
}

TEST_F (IrisDisplayTest, AHiddenDisplayBuildsOnlyOnceShown)
{
    IrisDisplay display (nullptr);
    display.stopTimer();
    display.setBounds (0, 0, 200, 200);
    display.set_iris_data (make_iris (1));
    display.timerCallback();
    // A build asked for while hidden is kept as pending and done on the first tick after the
    // display is shown.
    EXPECT_TRUE (display.pending);
    EXPECT_TRUE (display.paths[0].isEmpty());
    display.addToDesktop (0);
    display.setVisible (true);
    display.timerCallback();
    EXPECT_FALSE (display.pending);
    EXPECT_FALSE (display.paths[0].isEmpty());
}

TEST_F (IrisDisplayTest, NewIrisDataSetsBasesAndTooltip)
{
    IrisDisplay display (nullptr);
    display.set_iris_data (make_iris (2));
    // set_iris_data copies the layer colours into the bases and the name into the tooltip even
    // though the display was never shown; clearing the data asks for a redraw.
    EXPECT_EQ (display.colours.base.size(), 4);
    EXPECT_EQ (display.colours.base[1], 0xff00ff00u);
    EXPECT_EQ (display.get_tooltip(), "TEST SOUND");
    display.redraw = false;
    display.set_iris_data (nullptr);
    EXPECT_TRUE (display.redraw);
}
}


namespace vexa::test
{
namespace
{
struct PosRig
{
    // Registers a 0 to 1 parameter with default 0.25, puts it in a state tree under the undo
    // manager, and records every new transaction name so the test can check the steps.
    PosRig()
    {
        register_description (ParamDecl ("iris_pos_test", "iris_pos_test", "").with_range (0.0f, 1.0f).with_default01 (0.25f));
        auto node = make_dyn_param ("iris_pos_test");
        state.appendChild (node, nullptr);
        param = std::make_shared<PluginParam> (node, &undo, 24);
        display.undo = &undo;
        display.stopTimer();
        display.setBounds (0, 0, 100, 100);
        undo._on_new_transaction.add_connection (&names, [this] (juce::String n) { transactions.add (n); });
    }
    juce::MouseEvent event (juce::Point<float> down, juce::Point<float> at, int clicks)
    {
        // Builds an event with the press point down, the current point at and the given click
        // count, addressed to the display.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &display, &display, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(),
                                 clicks, false);
    }
    // The destructor unlinks the receiver from the connection made in the constructor.
    struct Names : Receiver { ~Names() override { unlink_all(); } } names;
    InstanceLog log;
    VexaUndoManager undo { log.id, 30000, 500 };
    juce::ValueTree state { "TEST" };
    std::shared_ptr<PluginParam> param;
    juce::Array<float> voice_positions;
    // The display reads the voice positions through this lambda, so a test sets them just before
    // the tick.
    IrisPosDisplay display { nullptr, [this] { return voice_positions; }, nullptr };
    juce::StringArray transactions;
};
}

using IrisPosDisplayTest = EditorTest;

TEST_F (IrisPosDisplayTest, HandsPointAtTheVoicePositions)
{
    PosRig rig;
    rig.voice_positions = { 0.0f, -1.0f, 0.25f };
    rig.display.timerCallback();
    const auto image = render (rig.display);
    save_screenshot (image, "iris_hands");
    struct Probe { int x, y; bool inked; };
    // The probes expect ink near the top and right edges of the 100-pixel display, where positions
    // 0 and 0.25 point, and none at the bottom or left.
    const Probe probes[] = { { 50, 10, true }, { 90, 50, true }, { 50, 90, false }, { 10, 50, false } };
    for (const auto& p : probes)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha() > 0, p.inked) << p.x << "," << p.y;
}

TEST_F (IrisPosDisplayTest, DragAndDoubleClickChangeThePositionInNamedSteps)
{
    PosRig rig;
    rig.display.position_param = rig.param;
    rig.param->set_value01 (0.5f);
    // A 35-pixel drag downwards from 0.5 is expected to take the value to 0.
    const juce::Point<float> down (50.0f, 40.0f), below (50.0f, 75.0f);
    rig.display.mouseDown (rig.event (down, down, 1));
    EXPECT_FLOAT_EQ (rig.display.drag_start, 0.5f);
    rig.display.mouseDrag (rig.event (down, below, 1));
    EXPECT_NEAR (rig.param->get_value01(), 0.0f, 1e-6f);
    // A double-click during a drag changes nothing.
    rig.display.mouseDoubleClick (rig.event (down, below, 2));
    EXPECT_NEAR (rig.param->get_value01(), 0.0f, 1e-6f);
    rig.display.mouseUp (rig.event (down, below, 1));
    // drag_start is -1 when no drag is under way.
    EXPECT_EQ (rig.display.drag_start, -1.0f);
    // Outside a drag, a double-click resets the value to the default 0.25.
    rig.display.mouseDoubleClick (rig.event (down, down, 2));
    EXPECT_NEAR (rig.param->get_value01(), 0.25f, 1e-6f);
    // The drag and the reset each open one named undo transaction.
    EXPECT_EQ (rig.transactions, juce::StringArray ({ "Change IRIS-position.", "Reset IRIS-position." }));
}
}
