/*
 * Tests the widget that draws a ModSysVisBlock's values as dots. SetUp builds the rig's first
 * expansion chain, takes its first ModSysVisBlock and shows it in a 20 x 100 widget whose voices
 * come from the rig's voice list. Each test writes into the block's value slots, calls
 * refresh_values and renders. It then reads the alpha at the middle column to decide where a dot
 * was drawn.
 */
#include "blocks/catalogue/CatalogueRig.h"
#include "blocks/catalogue/ModChainBlocks.h"
#include "ui/EditorTestKit.h"
#include "ui/widgets/ModSysVisWid.h"

namespace vexa::test
{
namespace
{
// A display 20 wide and 100 high with dots 4 wide: the free height is 96.
class ModSysVisWidTest : public CatalogueRig
{
protected:
    void SetUp() override
    {
        reset_editor_globals();
        // Points the modulation system at the rig's voice list, so the voices' playing states
        // decide which per-voice dots are drawn.
        model.mod_sys->voices = &voice_list;
        chain = build (*defs.get_exp_chain (1), nullptr);
        vis = first_of<ModSysVisBlock> (chain);
        // Every later step dereferences vis, so a chain without a ModSysVisBlock stops the test
        // here.
        ASSERT_NE (vis, nullptr);
        vis->_init();
        display = std::make_unique<ModSysVisWid> (nullptr, vis);
        display->setSize (20, 100);
    }
    void TearDown() override { reset_editor_globals(); }

    // Stores into the block's shared slot array. In these tests slot 24 holds the value the cases
    // call global, and slots 3 and 5 hold per-voice values.
    void set (int slot, float value) { (*vis->values)[(size_t) slot].store (value); }
    // Samples column 10, the centre of the 20-wide display. Only alpha above 128 counts, so faint
    // antialiased edges of a dot don't read as lit.
    bool lit (const juce::Image& image, int y) { return image.getPixelAt (10, y).getAlpha() > 128; }

    std::vector<std::shared_ptr<VoiceBlock>> chain;
    ModSysVisBlock* vis = nullptr;
    std::unique_ptr<ModSysVisWid> display;
};
}

TEST_F (ModSysVisWidTest, DotsSitAtTheBaseMinusTheValueTimesTheFreeHeight)
{
    struct Case { const char* name; bool bipolar; float global; int lit_y; int dark_y; };
    // With the base at y 98 and a free height of 96, a unipolar value v lands at 98 - v * 96. For
    // example 0.5 gives 50. Bipolar values are shifted up by half: bipolar 0 gives 98 - 0.5 * 96 =
    // 50, and bipolar 0.5 gives 98 - 96 = 2.
    const Case cases[] = {
        { "unipolar 0 at the bottom", false, 0.0f, 98, 50 },
        { "unipolar 1 at the top", false, 1.0f, 2, 98 },
        { "unipolar 0.5 in the middle", false, 0.5f, 50, 98 },
        { "bipolar 0 in the middle", true, 0.0f, 50, 98 },
        { "bipolar 0.5 at the top", true, 0.5f, 2, 50 },
    };
    for (auto& c : cases)
    {
        vis->bipolar.store (c.bipolar);
        set (24, c.global);
        display->refresh_values();
        const auto image = render (*display);
        EXPECT_TRUE (lit (image, c.lit_y)) << c.name;
        EXPECT_FALSE (lit (image, c.dark_y)) << c.name;
    }
}

TEST_F (ModSysVisWidTest, OnlyPlayingVoicesGetADot)
{
    set (24, 0.0f);
    // Voice 3 at 0.5 would sit at y 50, while the global dot at 0 sits at 98, so y 50 shows only
    // voice 3's dot.
    set (3, 0.5f);
    display->refresh_values();
    EXPECT_FALSE (lit (render (*display), 50)) << "voice 3 is not playing";

    voice_list[3]->state.store (Voice::playing);
    // No refresh_values call comes between the state change and the render, yet the dot appears.
    EXPECT_TRUE (lit (render (*display), 50));
    save_screenshot (render (*display), "mod_sys_vis");
}

TEST_F (ModSysVisWidTest, RepaintsOnlyWhenAValueChanged)
{
    EXPECT_TRUE (display->refresh_values()) << "the first values";
    EXPECT_FALSE (display->refresh_values());
    set (24, 0.25f);
    EXPECT_TRUE (display->refresh_values());
    EXPECT_FALSE (display->refresh_values());
    // A NaN compares unequal to everything, including the NaN shown before, so every later refresh
    // reports a change.
    set (5, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (display->refresh_values());
    EXPECT_TRUE (display->refresh_values()) << "a NaN never equals what was shown";
}
}
