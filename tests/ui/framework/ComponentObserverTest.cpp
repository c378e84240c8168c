/*
 * Checks, through recorded signal names, the order in which ComponentObserver emits its mouse,
 * press, hover, visibility, enablement and parent signals when its handlers are called directly
 * with built events. Recorder connects one lambda per signal, each appending a name to a shared
 * list, so a test compares a single joined string. event_on makes the event for a component, and
 * ModifiersScope sets the global modifier keys that decide which button a press counts as.
 */
#include "ui/EditorTestKit.h"
#include "ui/framework/ComponentObserver.h"

namespace vexa
{
namespace
{
using ComponentObserverTest = test::EditorTest;

struct Recorder : Receiver
{
    // unlink_all runs in the destructor body, before the events member it writes into is
    // destroyed.
    ~Recorder() override { unlink_all(); }

    void watch (ComponentObserver& o)
    {
        // Each signal without arguments records its own name; the signals that carry a value need
        // their own lambda signatures below.
        const std::pair<Signal<>*, const char*> plain[] = {
            { &o._on_mouse_down, "_on_mouse_down" },       { &o._on_mouse_up, "_on_mouse_up" },
            { &o._on_left_mouse_down, "_on_left_mouse_down" }, { &o._on_left_mouse_up, "_on_left_mouse_up" },
            { &o._on_right_mouse_down, "_on_right_mouse_down" }, { &o._on_right_mouse_up, "_on_right_mouse_up" },
            { &o._on_mouse_drag, "_on_mouse_drag" },
        };
        for (auto [signal, name] : plain)
            signal->add_connection (this, [this, n = juce::String (name)] { events.add (n); });
        o.mouse_down.add_connection (this, [this] (const juce::MouseEvent&) { events.add ("mouse_down"); });
        o.mouse_up.add_connection (this, [this] (const juce::MouseEvent&) { events.add ("mouse_up"); });
        o.mouse_drag.add_connection (this, [this] (const juce::MouseEvent&) { events.add ("mouse_drag"); });
        o.pressed._on_change.add_connection (this, [this] (bool p) { events.add (p ? "pressed" : "released"); });
        o._on_hover_changed.add_connection (this, [this] (bool h) { events.add (h ? "hover" : "unhover"); });
    }

    juce::StringArray events;
};

// The event is at (0, 0) of c, with c as both event and original component, and takes whatever
// currentModifiers holds at the call, which is how ModifiersScope picks the button.
juce::MouseEvent event_on (juce::Component& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return { source, {}, juce::ModifierKeys::currentModifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false };
}

struct ModifiersScope
{
    // On exit the modifiers are reset to none, not to the value they had before.
    explicit ModifiersScope (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
    ~ModifiersScope() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};
}

TEST_F (ComponentObserverTest, PressAndReleaseEmitInOrderByButton)
{
    struct Case { int button; const char* expected; };
    // In both cases the press runs generic, button, mouse_down, pressed; the release runs
    // mouse_up, generic, released, then the button's up signal.
    const Case cases[] = {
        { juce::ModifierKeys::rightButtonModifier,
          "_on_mouse_down _on_right_mouse_down mouse_down pressed | mouse_up _on_mouse_up released _on_right_mouse_up" },
        { juce::ModifierKeys::leftButtonModifier,
          "_on_mouse_down _on_left_mouse_down mouse_down pressed | mouse_up _on_mouse_up released _on_left_mouse_up" },
    };
    for (const auto& c : cases)
    {
        test::TestWidget w;
        Recorder r;
        r.watch (w.observer);
        {
            // The scope closes before mouseUp, so the release carries no button, yet the expected
            // text still ends with the pressed button's up signal.
            ModifiersScope buttons (c.button);
            w.observer.mouseDown (event_on (w));
        }
        EXPECT_TRUE (w.observer.pressed->value);
        // Splits the press's names from the release's in the joined string.
        r.events.add ("|");
        w.observer.mouseUp (event_on (w));
        EXPECT_FALSE (w.observer.pressed->value);
        EXPECT_EQ (r.events.joinIntoString (" "), c.expected);
    }
}

TEST_F (ComponentObserverTest, ComponentDeletedByASlotEndsTheCallback)
{
    auto w = std::make_unique<test::TestWidget>();
    Recorder r;
    r.watch (w->observer);
    // This slot is connected after the recorder's, so the recorder still logs _on_mouse_down
    // before the widget, and the observer inside it, are destroyed.
    w->observer._on_mouse_down.add_connection (&r, [&w] { w.reset(); });
    // Taken before the call, because w is null once the slot has run.
    auto* observer = &w->observer;
    observer->mouseDown (event_on (*w));
    EXPECT_EQ (w, nullptr);
    // Nothing more is emitted for that press after the observer is gone.
    EXPECT_EQ (r.events.joinIntoString (" "), "_on_mouse_down");
}

TEST_F (ComponentObserverTest, HoverVisibilityEnablementAndParent)
{
    test::TestWidget parent, w;
    Recorder r;
    r.watch (w.observer);
    juce::Array<bool> visible, enabled;
    juce::Array<juce::Component*> parents;
    w.observer._on_visibility_changed.add_connection (&r, [&] (bool v) { visible.add (v); });
    w.observer._on_enablement_changed.add_connection (&r, [&] (bool e) { enabled.add (e); });
    w.observer._on_parent_changed.add_connection (&r, [&] (juce::Component* p) { parents.add (p); });

    w.observer.mouseEnter (event_on (w));
    w.observer.mouseExit (event_on (w));   // entering a child: exit, then enter
    w.observer.mouseEnter (event_on (w));
    EXPECT_EQ (r.events.joinIntoString (" "), "hover unhover hover");
    EXPECT_TRUE (w.observer.hovered->value);

    // Each change reaches its signal once with the new value; removal from the parent reports
    // nullptr.
    w.setVisible (true);
    w.setVisible (false);
    w.setEnabled (false);
    parent.addChildComponent (w);
    parent.removeChildComponent (&w);
    EXPECT_EQ (visible, juce::Array<bool> ({ true, false }));
    EXPECT_EQ (enabled, juce::Array<bool> ({ false }));
    EXPECT_EQ (parents, juce::Array<juce::Component*> ({ &parent, nullptr }));
}
}
