/*
 * Checks ColourRegistry, the process-wide table that maps colour names to ARGB values, and
 * NamedColour, which looks a name up in it. Entries come from the embedded colour file, from text
 * fed to load, or from a file through ColourRegistryUpdater. Once a table is loaded, unknown names
 * resolve to 0xffff0000; an empty table gives 0. Tests that clear or reload the table change what
 * later lookups in the same process see.
 */
#include "ui/EditorTestKit.h"
#include "ui/framework/NamedColour.h"

namespace vexa
{
namespace
{
void load_text (const char* text)
{
    // The stream reads the literal in place without copying it, so the text must live until load
    // returns.
    juce::MemoryInputStream in (text, std::strlen (text), false);
    ColourRegistry::load (in);
}

using NamedColours = test::EditorTest;
}

TEST_F (NamedColours, EmbeddedFileDefinesEveryNameWithItsValue)
{
    EXPECT_EQ (ColourRegistry::count, 227);

    struct Case { const char* name; juce::uint32 argb; };
    // An entry may name another entry instead of giving a value, and lookups follow such a chain
    // to its end.
    const Case cases[] = {
        { "shade4", 0xff535353 },             { "acc_2", 0xff18eaf1 },
        { "atv_pie_clr", 0xff18eaf1 },        // slider_selected -> acc_2 -> tuerkis
        { "semiactive_voice_clr", 0xaab2b7ff }, { "invisible", 0x00000000 },
        { "pink", 0xffff4eff },               { "block_disabled_frame_clr", 0xff2d2d2d },
        { "popup_text_normal", 0xffffffff },  { "mod_sel_indicator", 0xff59aa68 },
        { "alert_icon_clr", 0xff3d3d3d },     { "hcm_patch_back", 0xff2d2d2d },
        { "mod_mad_text", 0xffffffff },       { "freeze_hoover", 0xffffffff },
        { "shade9", 0xffffffff },             { "panel_back_clr", 0xff000000 },
        { "shade04", 0xffff0000 },            // misspelt: opaque red
    };
    for (const auto& c : cases)
        EXPECT_EQ (ColourRegistry::get (c.name), c.argb) << c.name;
}

TEST_F (NamedColours, HighContrastPrefersTheHcmVariant)
{
    // With high contrast on, a name that has an "hcm_" entry takes that value: shade4 changes, and
    // patch_back gives the value listed for hcm_patch_back. A name without one, such as acc_2,
    // keeps its normal value.
    ColourRegistry::high_contrast = true;
    struct Case { const char* name; juce::uint32 argb; };
    const Case cases[] = {
        { "shade4", 0xff808080 }, { "text_normal", 0xffffffff }, { "acc_2", 0xff18eaf1 },
        { "no_such_colour", 0xffff0000 },
        { "patch_back", 0xff2d2d2d },
    };
    for (const auto& c : cases)
        EXPECT_EQ ((juce::uint32) NamedColour (c.name).get().getARGB(), c.argb) << c.name;

    // A name unknown itself stays unknown, even when "hcm_" + name exists.
    load_text ("hcm_only_here = 0xff123456\n");
    EXPECT_EQ (ColourRegistry::get_hcm ("only_here"), 0xffff0000u);
}

TEST_F (NamedColours, ParsingOfEntries)
{
    ColourRegistry::clear();
    // Each line exercises one parsing rule: hex prefix and digit count, a redefinition, forward
    // and backward references, comment styles, surrounding spaces, a name containing a space, a
    // commented-out line and a line without "=".
    load_text ("base = 0xff102030\r\n"
               "capital_x = 0XFF000000\r\n"
               "three_digits = 0xfff\r\n"
               "nine_digits = 0x123456789\r\n"
               "kept = 0xff0000aa\r\n"
               "kept = 0xff 000000\r\n"
               "forward = later\r\n"
               "later = 0xff00ff00\r\n"
               "upper = FF00AA00  # a comment\r\n"
               "commented = 0xff111111 // 0xff222222\r\n"
               "  spaced  =  base  \r\n"
               "bad name = 0xff333333\r\n"
               "# whole = 0xff444444\r\n"
               "no equals sign\r\n");
    struct Case { const char* name; juce::uint32 argb; };
    // Eight hex digits are accepted with a lowercase "0x" prefix or with no prefix; "0X", three
    // digits or nine digits give the fallback. A malformed second definition leaves the first one
    // in place. A name may only refer to an entry above it. "#" and "//" start comments, and
    // spaces around the name and value are trimmed.
    const Case cases[] = {
        { "base", 0xff102030 },         { "capital_x", 0xffff0000 }, { "three_digits", 0xffff0000 },
        { "nine_digits", 0xffff0000 },  { "kept", 0xff0000aa },      { "forward", 0xffff0000 },
        { "later", 0xff00ff00 },        { "upper", 0xff00aa00 },     { "commented", 0xff111111 },
        { "spaced", 0xff102030 },       { "bad", 0xffff0000 },       { "whole", 0xffff0000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ColourRegistry::get (c.name), c.argb) << c.name;
    EXPECT_EQ (ColourRegistry::count, 10);
}

TEST_F (NamedColours, ColourResolvedBeforeTheLoadShowsItsValueAfterIt)
{
    ColourRegistry::clear();
    NamedColour early ("shade4");
    EXPECT_EQ (ColourRegistry::get ("shade4"), 0u) << "an empty table gives transparent black";
    // NamedColour keeps the name rather than a colour, so get() answers from the table as it is at
    // the moment of the call.
    EXPECT_EQ (early.get().getARGB(), 0u);

    ColourRegistry::load_embedded();
    EXPECT_EQ (early.get().getARGB(), 0xff535353u);

    early.name = "acc_2";  // as a layout key or a controller renames it
    EXPECT_EQ (early.get().getARGB(), 0xff18eaf1u);

    // A copy carries the current name, so it resolves to acc_2 as well.
    NamedColour copy = early;
    EXPECT_EQ (copy.get().getARGB(), 0xff18eaf1u);
}

TEST_F (NamedColours, UpdaterReloadsFromItsFileAndAlwaysCallsBack)
{
    const auto file = juce::File::createTempFile ("colours");
    file.replaceWithText ("shade4 = 0xff010203\n");
    int calls = 0;

    // An updater without a file still runs its callback on reload but leaves the table as it was,
    // here the embedded one.
    ColourRegistryUpdater none ({});
    none.on_reload = [&calls] { ++calls; };
    none.reload();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (ColourRegistry::get ("shade4"), 0xff535353u) << "no path loads nothing";

    ColourRegistryUpdater updater (file);
    updater.on_reload = [&calls] { ++calls; };
    NamedColour c ("shade4");
    updater.reload();
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (c.get().getARGB(), 0xff010203u);
    EXPECT_EQ (ColourRegistry::get ("acc_2"), 0xffff0000u) << "the file replaces the whole table";
    file.deleteFile();
}
}
