/*
 * Declares the bridge from a component's JUCE callbacks to signals and two shared properties that
 * other code can bind to. Visibility, enablement, parent changes and each mouse phase get their
 * own signal, and hovered and pressed follow the pointer.
 */
#pragma once

#include "core/Property.h"
#include "core/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Turns the JUCE notifications of one component (and the mouse events of all its children) into
// signals. Every Layoutable has one. Message thread only.
namespace vexa
{
class ComponentObserver : public juce::ComponentListener, public juce::MouseListener
{
public:
    explicit ComponentObserver (juce::Component& observed);
    ~ComponentObserver() override;

    void componentVisibilityChanged (juce::Component&) override;
    void componentEnablementChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    // Not owned. The destructor detaches from it, so the component must outlive the observer.
    juce::Component* component;

    Signal<bool> _on_visibility_changed { "ComponentObserver::_on_visibility_changed" };
    Signal<bool> _on_enablement_changed { "ComponentObserver::_on_enablement_changed" };
    Signal<bool> _on_hover_changed;
    // Argument-less press and release signals. On press, _on_mouse_down and then the left or right
    // variant fire before mouse_down; on release, mouse_up and _on_mouse_up fire before the left
    // or right variant.
    Signal<> _on_mouse_down { "ComponentObserver::_on_mouse_down" };
    Signal<> _on_mouse_up { "ComponentObserver::_on_mouse_up" };
    Signal<> _on_left_mouse_up { "ComponentObserver::_on_left_mouse_up" };
    Signal<> _on_left_mouse_down { "ComponentObserver::_on_left_mouse_down" };
    Signal<> _on_mouse_drag { "ComponentObserver::_on_mouse_drag" };
    Signal<> _on_right_mouse_down { "ComponentObserver::_on_right_mouse_down" };
    Signal<> _on_right_mouse_up { "ComponentObserver::_on_right_mouse_up" };
    // These carry the JUCE event. On press mouse_down fires last, while on release and drag the
    // event signal fires first.
    Signal<const juce::MouseEvent&> mouse_down { "ComponentObserver::mouse_down" };
    Signal<const juce::MouseEvent&> mouse_up { "ComponentObserver::mouse_up" };
    Signal<const juce::MouseEvent&> mouse_drag { "ComponentObserver::mouse_drag" };
    Signal<juce::Component*> _on_parent_changed { "ComponentObserver::_on_parent_changed" };

    // Whether the last press was made with the right button.
    bool right_button = false;
    // Default-constructed with no key and false. The mouse handlers set them after the signals, so
    // their listeners see the final state of the gesture.
    SharedProperty<bool> hovered { {}, false };
    SharedProperty<bool> pressed { {}, false };
};
}
