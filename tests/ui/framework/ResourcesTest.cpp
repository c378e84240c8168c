/*
 * Checks that embedded resources are found by exact name, and what the decoders built on that
 * lookup return: images, SVG drawings, the default typeface, a noise wave and a binary table of
 * colour prototypes. Missing names are logged and answered with an invalid image or a null
 * drawing; the log tests read those lines back through test::InstanceLog. Several tests pin the
 * stored form of a resource, so replacing one of these resources means updating the numbers here.
 */
#include "core/InstanceLog.h"
#include "ui/EditorTestKit.h"
#include "ui/framework/Resources.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vexa
{
namespace
{
// Adds nothing of its own; it only gives the log tests the user-folder setup of UserFoldersTest.
class ResourcesLogTest : public test::UserFoldersTest
{
};
}

TEST (Resources, NamesAreExactAndCaseSensitive)
{
    struct Case { const char* name; bool found; };
    // Lookup uses the exact identifier, so other letter cases and the dotted file name are misses.
    const Case cases[] = {
        { "Colours", true }, { "colours", false }, { "COLOURS", false }, { "", false },
        { "trash_png", true }, { "trash.png", false }, { "wn_short_wav", true }, { "protos_bin", true },
        { "Exo2Regular_ttf", true }, { "plus_svg", true },
    };
    for (const auto& c : cases)
    {
        // Starts at -1, so "size > 0" passes only when the lookup wrote a positive length.
        int size = -1;
        const char* data = get_named_resource (c.name, size);
        EXPECT_EQ (data != nullptr, c.found) << c.name;
        EXPECT_EQ (size > 0, c.found) << c.name;
    }

    int size = 0;
    const char* colours = get_named_resource ("Colours", size);
    ASSERT_NE (colours, nullptr);
    // fromUTF8 with the size reads exactly that many bytes of the colour table's text.
    EXPECT_TRUE (juce::String::fromUTF8 (colours, size).startsWith ("// named colours"));
}

TEST (Resources, EveryImageAndDrawingOfTheEditorDecodes)
{
    // A contact sheet of all of them, one 48 px cell each, for a person to look at.
    juce::Image sheet (juce::Image::ARGB, 22 * 52, 52, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff1e2229));
    int cell = 0;
    // Cells are 52 px apart with a 2 px margin, and cell++ moves on after each call.
    auto next_cell = [&cell] { return juce::Rectangle<float> (2.0f + 52.0f * (float) cell++, 2.0f, 48.0f, 48.0f); };

    for (auto* name : { "vexa_logo_png", "ombrex_logo_png", "prev_png", "next_png", "dice_png", "random_png", "fork_png",
                        "gear_png", "freeze_png", "trash_png", "new_name_png" })
    {
        const auto image = get_binary_image (name);
        EXPECT_TRUE (image.isValid()) << name;
        g.drawImage (image, next_cell(), juce::RectanglePlacement::centred);
    }

    for (auto* name : { "fav_on_svg", "fav_off_svg", "wave_drag_svg", "circle_svg", "rect_svg", "power_svg", "plus_svg",
                        "flip_svg", "flop_svg", "burger_menu_2_svg" })
    {
        auto drawing = get_binary_svg (name);
        ASSERT_NE (drawing, nullptr) << name;
        EXPECT_FALSE (drawing->getDrawableBounds().isEmpty()) << name;
        // drawWithin scales each drawing into its 48 px cell at full opacity.
        drawing->drawWithin (g, next_cell(), juce::RectanglePlacement::centred, 1.0f);
    }
    test::save_screenshot (sheet, "resources_contact_sheet");
}

TEST (Resources, EachSvgCallMakesANewDrawing)
{
    auto a = get_binary_svg ("plus_svg");
    auto b = get_binary_svg ("plus_svg");
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    // Distinct pointers mean each call parses anew and gives the caller its own drawing to change.
    EXPECT_NE (a.get(), b.get());
}

TEST_F (ResourcesLogTest, MissingImageOrDrawingIsLoggedAndEmpty)
{
    test::InstanceLog log;
    EXPECT_FALSE (get_binary_image ("no_such_png").isValid());
    EXPECT_EQ (get_binary_svg ("no_such_svg"), nullptr);

    const auto lines = log.static_texts();
    // Exactly two lines are expected, image first, in the order of the calls.
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].startsWith ("ERROR: Can't access binary image 'no_such_png'")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("ERROR: Can't access binary svg 'no_such_svg'")) << lines[1];
}

TEST_F (ResourcesLogTest, ImageHolderKeepsItsImageWhenANameFails)
{
    test::InstanceLog log;
    BinaryImageHolder holder;
    ASSERT_TRUE (holder.load ("gear_png"));
    const auto gear = holder.image;

    // A failing name returns false but keeps the previous name and image.
    EXPECT_FALSE (holder.load ("no_such_png"));
    EXPECT_EQ (holder.name, "gear_png");
    EXPECT_TRUE (holder.image == gear);
    EXPECT_EQ (log.count_lines_containing ("Can't access binary image 'no_such_png'"), 1);

    ASSERT_TRUE (holder.load ("gear_png"));
    EXPECT_TRUE (holder.image == gear) << "the same name decodes nothing anew";
}

TEST (Resources, EmbeddedTypefaceLoadsAndBecomesTheDefault)
{
    auto typeface = get_default_typeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().isNotEmpty());

    juce::LookAndFeel_V4 laf;
    // The local look and feel is made the default so that install_default_typeface acts on it. The
    // default is reset before laf goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    install_default_typeface();
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (12.0f))->getName(), typeface->getName());
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (Resources, NoiseImpulseIsAStereoWaveOfTheStatedForm)
{
    int size = 0;
    const char* data = get_named_resource ("wn_short_wav", size);
    ASSERT_NE (data, nullptr);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // 41531 frames at 44100 Hz is about 0.94 s.
    EXPECT_EQ (reader->lengthInSamples, 41531);

    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    const float rms = buffer.getRMSLevel (0, 0, buffer.getNumSamples());
    EXPECT_NEAR (rms, 0.21f, 0.01f);
    EXPECT_LE (buffer.getMagnitude (0, buffer.getNumSamples()), 0.85f);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f) << "fades in from silence";
    // Compares every 997th sample, a spread of points rather than all of them; both channels must
    // match at each one.
    for (int i = 0; i < buffer.getNumSamples(); i += 997)
        EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}
}

namespace vexa
{
TEST (Resources, ColourPrototypeTableHoldsItsDeclaredRows)
{
    int size = 0;
    const char* data = get_named_resource ("protos_bin", size);
    ASSERT_NE (data, nullptr);
    juce::MemoryInputStream in (data, (size_t) size, false);
    // The header holds two ints, the row count and the row length, read in the stream's
    // little-endian order.
    const int count = in.readInt(), length = in.readInt();
    EXPECT_EQ (count, 150);
    EXPECT_EQ (length, 20);
    // Each row holds length band floats plus one hue float, 4 bytes each: 8 + 150 × 21 × 4 = 12608
    // bytes.
    EXPECT_EQ (size, 8 + count * (length + 1) * 4);

    float max_hue = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float peak = 0.0f;
        for (int b = 0; b < length; ++b)
            peak = juce::jmax (peak, in.readFloat());
        const float hue = in.readFloat();
        // The largest band of each row must be 1, and its hue must lie in [0, 1).
        EXPECT_NEAR (peak, 1.0f, 1e-6f) << "profile " << i << " is normalised to its largest band";
        EXPECT_TRUE (hue >= 0.0f && hue < 1.0f) << i;
        max_hue = juce::jmax (max_hue, hue);
    }
    EXPECT_LE (max_hue, 0.9757f);
}
}
