#pragma once

#include <dlfcn.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Opening real dialogs in the editor tests, which run on a bare X server.
namespace vexa::test
{
// The connection below, kept here on purpose, where the leak checker sees it still in use.
inline void* window_manager_atoms_display = nullptr;

// A bare X server without a window manager lacks the window-manager atoms that JUCE only looks up
// (these are all the names its X11 code uses), and a window that sets a property under a missing
// atom ends the process with BadAtom. This connection creates them and stays open, so the server
// keeps them. JUCE looks them up once, when its X connection opens in the test main, so a test
// file calls this during static initialisation. False without an X server.
inline bool make_window_manager_atoms()
{
    static const bool ready = [] {
        void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (x11 == nullptr)
            return false;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto open_display = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto intern_atom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        void* display = open_display != nullptr ? open_display (nullptr) : nullptr;
        window_manager_atoms_display = display;
        if (display == nullptr || intern_atom == nullptr)
            return false;
        for (auto* name : { "KWM_WIN_DECORATION", "WM_CHANGE_STATE", "WM_DELETE_WINDOW", "WM_PROTOCOLS", "WM_STATE",
                            "WM_TAKE_FOCUS", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS",
                            "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS", "_NET_WM_ACTION_CLOSE",
                            "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_RESIZE",
                            "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ICON", "_NET_WM_PID", "_NET_WM_PING",
                            "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN",
                            "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT",
                            "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_USER_TIME", "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS",
                            "_XEMBED", "_XEMBED_INFO", "_XSETTINGS_SETTINGS" })
            intern_atom (display, name, 0);
        return true;
    }();
    return ready;
}

// Runs answer on the alert window that is modal once the caller's modal loop has started and the
// messages its opening posted were delivered; the answer ends the loop (exitModalState).
inline void answer_modal_alert (std::function<void (juce::AlertWindow&)> answer)
{
    juce::MessageManager::callAsync ([answer] {
        juce::MessageManager::callAsync ([answer] {
            if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
                answer (*window);
        });
    });
}

// Types the text key by key, as a user does.
inline void type (juce::TextEditor& editor, const juce::String& text)
{
    for (auto c : text)
        editor.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
}
}
