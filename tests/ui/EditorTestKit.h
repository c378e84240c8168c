#pragma once

#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/framework/PaintBackground.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Shared set-up of the editor tests, which run under Xvfb: the embedded colours loaded afresh,
// normal contrast, no debug outlines; drawings rendered into images and written as PNGs into the
// build folder for a person to look at.
namespace vexa::test
{
inline void reset_editor_globals()
{
    ColourRegistry::clear();
    ColourRegistry::load_embedded();
    ColourRegistry::high_contrast = false;
    LayoutDebugOptions::outer_rect = false;
    LayoutDebugOptions::inner_rect = false;
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { reset_editor_globals(); }
    void TearDown() override { reset_editor_globals(); }
};

// A plain component with the layout mix-in, as the widgets are.
struct TestWidget : juce::Component, Layoutable
{
    explicit TestWidget (const LayoutGeometry& g = {}) : Layoutable (nullptr, *this, g) {}
    ~TestWidget() override { unlink_all(); }
    void paint (juce::Graphics& g) override { paint_background (*this, g, *this); }
};

// The component drawn with its children onto an opaque-black-free transparent image at scale 1.
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

inline juce::uint32 argb_at (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

// Writes build/screenshots/<name>.png.
inline void save_screenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (OMBREX_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
}
