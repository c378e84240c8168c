/*
 * Tests how slider values become text. It covers SyncRateTable's names, tempo-synced or numeric
 * LFO rate text, and the prefix/suffix conversion, which signs values only on bipolar ranges. It
 * also covers SliderValuesDisplayer, which swaps a LabeledSlider's label between the value during
 * a drag and the parameter name on release, or shows the value all the time. The parameters are
 * host parameters wrapped in PluginParam.
 */
#include "ui/widgets/SliderValueDisplay.h"

#include "core/ReleasePool.h"
#include "params/PluginParam.h"
#include "processor/TestProcessor.h"
#include "ui/EditorTestKit.h"

#include "support/TestEnvironment.h"

namespace vexa
{
namespace
{
struct Owner : Receiver
{
    ~Owner() override { unlink_all(); }
};

class SliderValueDisplayTest : public test::EditorTest
{
protected:
    static std::shared_ptr<PluginParam> make (test::OneHostParameter& host)
    {
        return std::make_shared<PluginParam> (*host.parameter, -1, 24);
    }
    // Takes a plain value, not a 0..1 one. On the -10..10 range, 4 becomes convertTo0to1 (4) = 0.7
    // before it is set.
    static void set (PluginParam& p, float value) { p.float_value->set_value01 (p.float_value->get_range().convertTo0to1 (value)); }

    juce::SharedResourcePointer<ReleasePool> pool;
    // Zero decimals make the bipolar and positive values print as whole numbers, so 0.3 rounds to
    // 0 in the prefix/suffix cases.
    test::OneHostParameter bipolar_host { ParamDecl ("svd_bipolar", "Bip", "Bipolar").with_range (-10.0f, 10.0f).with_decimals (0) };
    test::OneHostParameter positive_host { ParamDecl ("svd_positive", "Pos", "Positive").with_range (0.0f, 10.0f).with_decimals (0) };
    test::OneHostParameter rate_host { ParamDecl ("svd_rate", "Rate", "Rate").with_range (0.0f, 10.0f) };
    test::OneHostParameter sync_host { ParamDecl ("svd_sync", "Sync", "Sync").with_range (0.0f, 1.0f) };
    Owner owner;
};
}

TEST_F (SliderValueDisplayTest, SyncRateNamesMarkSlowerAndFasterRates)
{
    const SyncRateTable table;
    // order lists indices into names from 1 bar to 1/32t. No -1 entry means every position maps to
    // a real name.
    ASSERT_EQ (table.names.size(), 27);
    EXPECT_EQ (table.names[17], "2 bar");
    EXPECT_EQ (table.names[table.order[0]], "1 bar");
    EXPECT_EQ (table.names[table.order[26]], "1/32t");
    EXPECT_FALSE (table.order.contains (-1));
    EXPECT_EQ (table.rates[3], 64.0 / 3.0);

    struct Case { float x; const char* name; };
    // A value within a small tolerance of a table rate gets the bare name (4.002 gives 1/4). A
    // value below it gets " +", and a value above it gets " -". Values beyond either end take the
    // nearest extreme's name with its mark: 100 gives 1/32t - and 0 gives 64 bars +.
    for (const auto c : { Case { 4.0f, "1/4" }, Case { 4.002f, "1/4" }, Case { 3.9f, "1/4 +" }, Case { 4.2f, "1/4 -" },
                          Case { 100.0f, "1/32t -" }, Case { 0.0f, "64 bars +" } })
        EXPECT_EQ (table.name_for (c.x), c.name) << c.x;

    SyncRateTable empty;
    empty.names.clear();
    empty.rates.clear();
    // With no rates there is no nearest index, and the name falls back to the empty string.
    EXPECT_EQ (empty.nearest_index (1.0f), -1);
    EXPECT_EQ (empty.name_for (1.0f), "");
}

TEST_F (SliderValueDisplayTest, LfoRateTextIsASyncNameOrANumber)
{
    auto rate = make (rate_host), sync = make (sync_host);
    juce::StringArray names;
    for (int i = 0; i < 8; ++i)
        names.add ("n" + juce::String (i));
    struct Case { bool synced; float rate01; int decimals; const char* text; };
    // Synced, the rate's 0..1 position picks one of the 8 names: 1.0 gives n7, 0 gives n0 and 0.5
    // gives n4. Unsynced, the value on the 0..10 range is printed: 0.25 is 2.5, which rounds to 3
    // with 0 decimals, and 0.15 is 1.5, which prints as 1.50 with 2 decimals.
    const Case cases[] = {
        { true, 1.0f, 0, "n7" }, { true, 0.0f, 0, "n0" }, { true, 0.5f, 2, "n4" },
        { false, 0.25f, 0, "3" }, { false, 0.15f, 2, "1.50" },
    };
    for (const auto& c : cases)
    {
        sync->float_value->set_value01 (c.synced ? 1.0f : 0.0f);
        rate->float_value->set_value01 (c.rate01);
        EXPECT_EQ (_lfo_rate_text (*rate, *sync, c.decimals, names), c.text) << c.rate01;
    }
}

TEST_F (SliderValueDisplayTest, PrefixAndSuffixCarryASignOnlyOnBipolarRanges)
{
    auto bipolar = make (bipolar_host), positive = make (positive_host);
    LabeledSlider slider (nullptr, false);
    const auto unbound = SliderValuesDisplayer::create_prefix_suffix_conversion (&slider, "P", "%");
    // An unbound slider has no value to show, so only the prefix comes back.
    EXPECT_EQ (unbound (3.0f), "P");

    struct Case { bool on_bipolar; float value; const char* text; };
    const Case cases[] = {
        { true, 3.0f, "P+3%" }, { true, -2.0f, "P-2%" }, { true, 0.0f, "P%" }, { true, 0.3f, "P%" }, { false, 3.0f, "P3%" },
    };
    for (const auto& c : cases)
    {
        slider.sync_to (c.on_bipolar ? bipolar : positive, nullptr);
        EXPECT_EQ (SliderValuesDisplayer::create_prefix_suffix_conversion (&slider, "P", "%") (c.value), c.text) << c.value;
    }
}

TEST_F (SliderValueDisplayTest, DraggingShowsTheValueAndReleaseTheName)
{
    LabeledSlider unbound (nullptr, false);
    unbound.label->set_text ("before");
    SliderValuesDisplayer::enable (&owner, &unbound);
    // Dragging an unbound slider leaves the label alone, and releasing shows "unsynced".
    unbound.observer._on_mouse_drag.emit();
    EXPECT_EQ (unbound.label->text, "before");
    unbound.observer._on_mouse_up.emit();
    EXPECT_EQ (unbound.label->text, "unsynced");

    auto param = make (bipolar_host);
    set (*param, 4.0f);
    LabeledSlider bound (nullptr, false);
    SliderValuesDisplayer::enable (&owner, &bound, [] (float v) { return "v=" + juce::String (v, 0); });
    // The conversion is looked up when the drag happens, so binding after enable still shows the
    // value.
    bound.sync_to (param, nullptr);  // bound after enabling: still shown
    bound.observer._on_mouse_drag.emit();
    EXPECT_EQ (bound.label->text, "v=4");
    bound.observer._on_mouse_up.emit();
    // Release restores the parameter's short name, Bip.
    EXPECT_EQ (bound.label->text, "Bip");

    // Missing parts connect nothing.
    SliderValuesDisplayer::enable (nullptr, &bound);
    // The first enable stays connected, so release still writes Bip, neither "x" nor "y" from this
    // call.
    SliderValuesDisplayer::enable (&owner, &bound, nullptr, juce::String ("x"), [] (float) { return juce::String ("y"); });
    bound.observer._on_mouse_up.emit();
    EXPECT_EQ (bound.label->text, "Bip");
}

TEST_F (SliderValueDisplayTest, ShowAlwaysFollowsTheValue)
{
    auto param = make (bipolar_host);
    set (*param, 2.0f);
    LabeledSlider slider (nullptr, false);
    slider.sync_to (param, nullptr);
    SliderValuesDisplayer::show_always (&owner, &slider, "", " st");
    // The value shows straight away with its sign and suffix, without any drag.
    EXPECT_EQ (slider.label->text, "+2 st");
    set (*param, -5.0f);
    // The new value reaches the label only after the message loop runs.
    test::pump_message_loop (30);
    EXPECT_EQ (slider.label->text, "-5 st");
}
}
