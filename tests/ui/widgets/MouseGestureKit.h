#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component put on the desktop (under Xvfb) and driven by mouse events fed to its window's peer,
// so the gestures pass through JUCE's own mouse handling: click counting, drags, double-clicks.
// Times are synthetic: each gesture starts well after the last, unless it is the second click
// of a double-click.
namespace vexa::test
{
class DesktopMouse
{
public:
    explicit DesktopMouse (juce::Component& c) : component (c)
    {
        component.addToDesktop (0);
        component.setVisible (true);
        peer = component.getPeer();
    }
    ~DesktopMouse()
    {
        release_buttons();
        component.removeFromDesktop();
    }

    bool ok() const { return peer != nullptr; }

    void press (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        time += 1000;
        _send (at, {});
        held = buttons;
        // Keys held with the button reach the events through the global modifier state.
        juce::ModifierKeys::currentModifiers = buttons.withoutMouseButtons();
        _send (at, held);
    }
    void drag (juce::Point<float> to) { _send (to, held); }
    void release (juce::Point<float> at)
    {
        _send (at, {});
        held = {};
        juce::ModifierKeys::currentModifiers = {};
    }
    void click (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        press (at, buttons);
        release (at);
    }
    void double_click (juce::Point<float> at)
    {
        click (at);
        _send (at, juce::ModifierKeys::leftButtonModifier);
        _send (at, {});
    }

    juce::Component& component;
    juce::ComponentPeer* peer = nullptr;
    juce::ModifierKeys held;
    juce::int64 time = 100000;

private:
    void release_buttons()
    {
        if (held.isAnyMouseButtonDown() && peer != nullptr)
            release ({ 0.0f, 0.0f });
    }
    void _send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        if (peer == nullptr)
            return;
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    }
};
}
