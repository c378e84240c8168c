/*
 * Checks that three monitoring widgets draw what their source reports and repaint only when a
 * polled value changes: the LED level meter reading a PeakMeter, the clip dot reading a state
 * lambda, and the voice grid reading a Synth's voices. Pixel tests render each widget offscreen
 * and compare exact ARGB samples against the colour constants below. Repaint tests wrap the widget
 * in Counted and put it on the desktop with its own timer stopped. They then call timerCallback by
 * hand and pump the message loop, since repaints arrive only through it.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/LevelDisplays.h"

#include "fx/PeakMeter.h"
#include "support/TestEnvironment.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

namespace vexa::test
{
namespace
{
// Counts the paints the window system asks for, so a test sees whether a tick repainted.
template <typename Display>
struct Counted : Display
{
    using Display::Display;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        Display::paint (g);
    }
    int paints = 0;
};

// Shows the display in a window of its own and lets the first paint happen.
template <typename Display>
void show_on_desktop (Display& display)
{
    // Stopped first so only the test's own timerCallback calls poll the source; a running timer
    // could repaint between the baseline count and the check.
    display.stopTimer();
    display.addToDesktop (0);
    display.setVisible (true);
    // The window system's first paint; a slow X server may take a while.
    pump_until ([&] { return display.paints > 0; }, 3000);
    pump_message_loop (100);
}

constexpr juce::uint32 shade1 = 0xff1f1f1f, shade3 = 0xff3d3d3d, shade4 = 0xff535353,
                       shade7 = 0xffd3d3d3, red = 0xffc80028, alarm_red = 0xffff0000;

// Gives a Synth n voices that the rig owns; the synth's list only holds their raw pointers.
struct VoiceRig
{
    explicit VoiceRig (int n)
    {
        synth = std::make_shared<Synth> (n);
        for (int i = 0; i < n; ++i)
        {
            owned.push_back (std::make_unique<Voice>());
            synth->voices.add (owned.back().get());
        }
    }
    // Clears that list in the body, which runs before owned destroys the voices, so the synth
    // never lists a destroyed voice.
    ~VoiceRig() { synth->voices.clear(); }
    std::shared_ptr<Synth> synth;
    std::vector<std::unique_ptr<Voice>> owned;
};
}

using LevelDisplayTest = EditorTest;

// Twenty-five LEDs across 250 px give cells of 10 px, so LED i is sampled at x = i * 10 + 2 in its
// left half and must be empty at i * 10 + 7. LEDs 0 to 20 take the low colour and 21 to 24 the top
// one. At silence the clip flag changes nothing, while at full level it switches both to the red
// pair.
TEST_F (LevelDisplayTest, LedColoursFollowLevelAndClipFlag)
{
    struct Case { float peak; bool clip; juce::uint32 low; juce::uint32 top; const char* name; };
    const Case cases[] = {
        { 0.0f, false, shade3, shade4, "level_silence" },
        { 0.0f, true, shade3, shade4, "level_silence_clip_flag" },
        { 4.0f, true, red, alarm_red, "level_full_clipped" },
        { 4.0f, false, shade7, shade4, "level_full" },
    };
    for (const auto& c : cases)
    {
        auto meter = std::make_shared<PeakMeter> (1.0f);
        meter->level = c.peak;
        meter->clipped = c.clip;
        LevelDisplay display (nullptr, meter);
        display.n_leds = 25.0f;
        display.setBounds (0, 0, 250, 10);
        const auto image = render (display);
        save_screenshot (image, c.name);
        for (int i = 0; i < 25; ++i)
        {
            EXPECT_EQ (argb_at (image, i * 10 + 2, 5), i <= 20 ? c.low : c.top) << c.name << " led " << i;
            // Each LED fills only the left half of its cell.
            EXPECT_EQ (image.getPixelAt (i * 10 + 7, 5).getAlpha(), 0) << c.name << " led " << i;
        }
        // The display keeps the meter's normalised level from its last read.
        EXPECT_FLOAT_EQ (display.last_level, meter->get_normalised_level());
    }
}

// A zero or negative LED count must draw no LEDs: with a visible frame colour set, the middle
// pixel at (50, 10), away from the frame edge, stays transparent even at level 1.
TEST_F (LevelDisplayTest, NoLedsDrawsOnlyTheFrame)
{
    for (const float n : { 0.0f, -3.0f })
    {
        auto meter = std::make_shared<PeakMeter> (1.0f);
        meter->level = 1.0f;
        LevelDisplay display (nullptr, meter);
        display.n_leds = n;
        display.frame_type = "rect";
        display.frame_clr.name = "shade9";
        display.setBounds (0, 0, 100, 20);
        const auto image = render (display);
        EXPECT_EQ (image.getPixelAt (50, 10).getAlpha(), 0) << n;
    }
}

TEST_F (LevelDisplayTest, RepaintsOnlyWhenTheLevelChanges)
{
    auto meter = std::make_shared<PeakMeter> (1.0f);
    Counted<LevelDisplay> display (nullptr, meter);
    display.setBounds (0, 0, 100, 10);
    show_on_desktop (display);
    const int first = display.paints;
    // The baseline must come from a real paint, otherwise the later equality would pass trivially.
    ASSERT_GT (first, 0);
    display.timerCallback();
    pump_message_loop (60);
    EXPECT_EQ (display.paints, first);
    meter->level = 0.5f;
    display.timerCallback();
    EXPECT_TRUE (pump_until ([&] { return display.paints > first; }, 3000));
}

using ClipIndicatorTest = EditorTest;

// The expected box is the centred square: in 31 x 20 it is 20 x 20 from x 5, since (31 - 20) / 2 =
// 5.5 lands on 5, and in 20 x 31 it starts at y 5. State 0 must leave the dot fully transparent.
TEST_F (ClipIndicatorTest, DotIsCentredAndColouredByState)
{
    struct Case { int state; int w, h; juce::Rectangle<int> dot; juce::uint32 colour; };
    const Case cases[] = {
        { 2, 31, 20, { 5, 0, 20, 20 }, red },
        { 1, 20, 31, { 0, 5, 20, 20 }, 0xfffe8002 },
        { 0, 20, 20, { 0, 0, 20, 20 }, 0x00000000 },
    };
    for (const auto& c : cases)
    {
        int state = c.state;
        // The lambda captures state by reference, so each read by the indicator sees the current
        // value.
        ClipIndicator dot (nullptr, [&] { return state; });
        dot.setBounds (0, 0, c.w, c.h);
        const auto image = render (dot);
        save_screenshot (image, "clip_indicator_" + juce::String (c.state));
        const auto centre = c.dot.getCentre();
        EXPECT_EQ (argb_at (image, centre.x, centre.y), c.colour) << c.state;
        // Just outside the circle, left and above of the dot's box, stays empty.
        EXPECT_EQ (image.getPixelAt (c.dot.getX() + 1, c.dot.getY() + 1).getAlpha(), 0) << c.state;
        // Only a box wider than tall leaves a column left of the dot, inside the component, to
        // test.
        if (c.w > c.h)
        {
            EXPECT_EQ (image.getPixelAt (c.dot.getX() - 1, centre.y).getAlpha(), 0);
        }
        EXPECT_EQ (dot.last_state, c.state);
    }
}

TEST_F (ClipIndicatorTest, RepaintsOnlyWhenTheStateChanges)
{
    int state = 0;
    Counted<ClipIndicator> dot (nullptr, [&] { return state; });
    dot.setBounds (0, 0, 20, 20);
    show_on_desktop (dot);
    const int first = dot.paints;
    dot.timerCallback();
    pump_message_loop (60);
    EXPECT_EQ (dot.paints, first);
    state = 2;
    dot.timerCallback();
    EXPECT_TRUE (pump_until ([&] { return dot.paints > first; }, 3000));
}

using VoiceActivityTest = EditorTest;

// A space of 0.5 makes each gap half a cell, so bounds of cols * 15 - 5 by rows * 15 - 5 give 10
// px cells with 5 px gaps. Cells 0 to 7 expect shade4 and later voices shade1. In 5 x 6 there are
// 30 cells for 24 voices, so cells 24 to 29 must be transparent.
TEST_F (VoiceActivityTest, CellsShowVoiceStatesAndBlankBeyondTheVoices)
{
    struct Case { float rows, cols; int voices; int released; int playing; const char* name; };
    const Case cases[] = {
        { 2, 12, 24, -1, -1, "voices_2x12" },
        { 5, 6, 24, 3, 0, "voices_5x6" },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (c.voices);
        if (c.released >= 0)
            rig.owned[(size_t) c.released]->state = Voice::released;
        if (c.playing >= 0)
            rig.owned[(size_t) c.playing]->state = Voice::playing;
        VoiceActivity grid (nullptr, rig.synth);
        grid.n_rows = c.rows;
        grid.n_cols = c.cols;
        grid.space = 0.5f;
        // Polled once before rendering, so the grid holds the voice states it is to draw.
        grid.timerCallback();
        // Cells of 10 px and gaps of 5 px, no centring offset.
        const int cols = (int) c.cols, rows = (int) c.rows;
        grid.setBounds (0, 0, cols * 15 - 5, rows * 15 - 5);
        const auto image = render (grid);
        save_screenshot (image, c.name);
        for (int k = 0; k < rows * cols; ++k)
        {
            // Cell centre: in 5 x 6, k = 7 is column 1, row 1, sampled at (20, 20).
            const int cx = (k % cols) * 15 + 5, cy = (k / cols) * 15 + 5;
            juce::uint32 expected = k < 8 ? shade4 : shade1;
            if (k >= c.voices)
                expected = 0;
            else if (k == c.playing)
                expected = grid.active.get().getARGB();
            if (k == c.released)
            {
                // A ring: empty centre, coloured edge.
                EXPECT_EQ (image.getPixelAt (cx, cy).getAlpha(), 0) << c.name << " cell " << k;
                // cy - 5 is the cell's top edge, where the ring is drawn.
                EXPECT_GT (image.getPixelAt (cx, cy - 5).getAlpha(), 0) << c.name << " cell " << k;
                continue;
            }
            EXPECT_EQ (argb_at (image, cx, cy), expected) << c.name << " cell " << k;
        }
    }
}

TEST_F (VoiceActivityTest, RepaintsOnlyWhenAVoiceStateChanges)
{
    VoiceRig rig (8);
    Counted<VoiceActivity> grid (nullptr, rig.synth);
    grid.setBounds (0, 0, 100, 20);
    show_on_desktop (grid);
    const int first = grid.paints;
    grid.timerCallback();
    grid.timerCallback();
    pump_message_loop (60);
    EXPECT_EQ (grid.paints, first);
    rig.owned[2]->state = Voice::playing;
    grid.timerCallback();
    EXPECT_TRUE (pump_until ([&] { return grid.paints > first; }, 3000));
    EXPECT_EQ (grid.states[2], 1);
}
}
