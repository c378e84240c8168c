/*
 * Checks the plugin editor as built. One test looks up every id the kit should hold, checks each
 * component's type with a dynamic_cast predicate, and checks that the displays point at the
 * model's and processor's own sources. Another feeds the processor a held note, pumps the message
 * loop until the MPE display shows it, then renders the editor and checks the left meter's first
 * LED against a named colour. The last test removes the "FAVED" collection, rebuilds the editor
 * and checks that the preset list is then left without favourites.
 */
#include "engine/TheOut.h"
#include "fx/PeakMeter.h"
#include "presets/PresetCollection.h"
#include "sources/TestSets.h"
#include "ui/framework/OGL_Layout.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "ui/pages/PageTestKit.h"
#include "ui/widgets/BlockStripWidget.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/IrisDisplay.h"
#include "ui/widgets/LevelDisplays.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/MPEWidget.h"
#include "ui/widgets/PresetList.h"
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
// Runs once, at static initialisation, before any test in this file builds an editor; the stored
// value is never read.
const bool atoms_at_start = test::make_window_manager_atoms();

template <typename T>
std::function<bool (juce::Component*)> is_a()
{
    // dynamic_cast of a null pointer gives null, so an id missing from the kit fails its case just
    // as a wrong type does.
    return [] (juce::Component* c) { return dynamic_cast<T*> (c) != nullptr; };
}
}

using UiFactoryTest = test::PageTest;

// The components made in code are in the kit under their ids, as what the script and the page
// controllers expect to find there, and the script places them in the editor rather than making
// its own.
TEST_F (UiFactoryTest, TheKitAnswersEveryComponentMadeInCode)
{
    struct Case { const char* id; std::function<bool (juce::Component*)> is_right; };
    // Each case carries its id so a failing expectation names the component.
    const Case cases[] = {
        { "ogl_master", is_a<OGL_Layout>() },           { "main_rows", is_a<VFileDropLayout>() },
        { "vexa_logo", is_a<ImageActionButton>() },     { "ombrex_logo", is_a<ImageActionButton>() },
        { "patch_layout", is_a<HFileDropLayout>() },    { "patch_prev", is_a<ImageActionButton>() },
        { "patch_next", is_a<ImageActionButton>() },    { "mpe_display", is_a<MPEWidget>() },
        { "level_meter_L", is_a<LevelDisplay>() },      { "level_meter_R", is_a<LevelDisplay>() },
        { "user_message", is_a<UserMessageWidget>() },  { "tooltips", is_a<ToolTipWidget>() },
        { "midi_strip", is_a<BlockStripWidget>() },     { "osc1_strip", is_a<BlockStripWidget>() },
        { "fil_strip", is_a<BlockStripWidget>() },      { "fx1_strip", is_a<BlockStripWidget>() },
        { "osc1_iris", is_a<IrisDisplay>() },           { "osc1_iris_pos", is_a<IrisPosDisplay>() },
        { "osc1_layout", is_a<File2DropLayout>() },     { "preset_notes", is_a<TextEdit>() },
        { "preset_list", is_a<PresetListWidget>() },    { "browse_col_0", is_a<TagListWidget>() },
        { "browse_col_4", is_a<TagListWidget>() },      { "fav_icon", is_a<SvgToggleButton>() },
        { "fav_only", is_a<SvgToggleButton>() },        { "voice_indicator", is_a<VoiceActivity>() },
        { "wave_drag", is_a<SvgActionButton>() },       { "clip_ind", is_a<ClipIndicator>() },
        { "dice", is_a<ImageActionButton>() },          { "random", is_a<ImageActionButton>() },
        { "freeze_prev", is_a<ImageActionButton>() },   { "freeze_next", is_a<ImageActionButton>() },
        { "fork1", is_a<ImageActionButton>() },
    };
    // The editor registers itself under "plugin_ui", so the kit returns the editor itself rather
    // than a child.
    EXPECT_EQ (editor->kit.get ("plugin_ui"), editor.get());
    for (auto& c : cases)
        EXPECT_TRUE (c.is_right (editor->kit.get (c.id))) << c.id;

    // The displays read the model's own sources.
    EXPECT_EQ (widget<LevelDisplay> ("level_meter_L")->meter, model().out->meter_l);
    EXPECT_EQ (widget<LevelDisplay> ("level_meter_R")->meter, model().out->meter_r);
    EXPECT_EQ (widget<MPEWidget> ("mpe_display")->instrument, processor->mpe_instrument.get());
    // Asserted first so the next comparison cannot pass with both sides null.
    ASSERT_NE (model().get_param ("osc1_pos"), nullptr);
    EXPECT_EQ (widget<IrisPosDisplay> ("osc1_iris_pos")->position_param, model().get_param ("osc1_pos"));
    EXPECT_EQ (widget<BlockStripWidget> ("midi_strip")->block_chain, model().midi_chain);
    EXPECT_EQ (widget<BlockStripWidget> ("fx1_strip")->block_chain, model().get_fx_chain());

    // The script places the title row's displays without making them anew.
    for (auto* id : { "mpe_display", "level_meter_L", "level_meter_R", "clip_ind", "voice_indicator" })
    {
        auto* c = editor->kit.get (id);
        // isParentOf holds for any ancestor, so nesting in rows passes. A display the script made
        // anew would leave the kit's own instance unparented.
        EXPECT_TRUE (editor->isParentOf (c)) << id;
    }
}

// A note played: the title row's displays show it, its level and its voice.
TEST_F (UiFactoryTest, TheTitleRowShowsWhatTheInstrumentPlays)
{
    editor->setSize (800, 800);
    // The model gets a harmonic test set before audio runs, so the played note has a source to
    // sound through the meters.
    model().store_nmf_set (test::harmonic_set (1)->to_var(), 1);
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 20; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
        {
            // Note-on only in block 0 (channel 2, note 60, velocity 0.3), with no note-off, so the
            // note still holds after 20 × 512 = 10240 samples.
            midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.3f), 0);
        }
        processor->processBlock (buffer, midi);
    }
    auto* display = widget<MPEWidget> ("mpe_display");
    // The display changes through the message loop, so it is pumped until exactly one note shows
    // or the limit of 2000 runs out, then a little longer for repaints.
    EXPECT_TRUE (test::pump_until ([&] { return display->note_components.size() == 1; }, 2000));
    test::pump_message_loop (200);

    auto* row = editor->kit.get ("title_row");
    ASSERT_NE (row, nullptr);
    const auto whole = test::render (*editor);
    // The row's bounds are moved into editor coordinates, grown by 4 on each side and clipped to
    // the editor, so the crop never leaves the rendered image.
    const auto image = whole.getClippedImage (editor->getLocalArea (row, row->getLocalBounds()).expanded (4).constrainedWithin (editor->getLocalBounds()));
    test::save_screenshot (image, "editor_title_row_playing");
    const auto meter = widget<LevelDisplay> ("level_meter_L");
    EXPECT_GT (meter->meter->get_normalised_level(), 0.0f);
    // The first LED of the left meter is lit (its edge may fall between two pixels).
    const auto at = editor->getLocalPoint (meter, juce::Point<int> (0, meter->getHeight() / 2));
    EXPECT_NEAR (whole.getPixelAt (at.x, at.y).getBrightness(), NamedColour ("shade7").get().getBrightness(), 0.05f);
}

TEST_F (UiFactoryTest, ThePresetListShowsTheFavouritesCollectionOnlyWhenTheModelHasOne)
{
    auto& group = *model().collection_group;
    // A negative index means the collection is missing, so the assert guards get_collection_at.
    const int at = group.has_collection ("FAVED");
    ASSERT_GE (at, 0);
    EXPECT_EQ (widget<PresetListWidget> ("preset_list")->favourites, group.get_collection_at (at));

    // The preset list reads the collection group when it is built, so the editor must be destroyed
    // and made again to see the removal.
    group.collections.remove (at);
    editor.reset();
    editor = std::make_unique<TheUi> (*processor, *processor->model->value_tree_state);
    EXPECT_EQ (widget<PresetListWidget> ("preset_list")->favourites, nullptr);
}
}
