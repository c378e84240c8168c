#pragma once

#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/framework/PaintBackground.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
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

// A bare X server without a window manager lacks the window-manager atoms that JUCE only looks
// up, and setting a property under the missing atom ends the process with BadAtom. This
// connection creates them and stays open, so the server keeps them for the whole test run.
// False when there is no X server to talk to.
inline bool ensure_window_manager_atoms()
{
    static const bool ready = []
    {
        void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (x11 == nullptr)
            return false;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto open_display = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto intern_atom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        void* display = open_display != nullptr ? open_display (nullptr) : nullptr;
        if (display == nullptr || intern_atom == nullptr)
            return false;
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                            "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_WINDOW_TYPE_COMBO", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS",
                            "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "KWM_WIN_DECORATION", "_WIN_HINTS" })
            intern_atom (display, name, 0);
        return true;
    }();
    return ready;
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
