/*
 * Forwards one component's listener callbacks and mouse events to the observer's signals, and
 * keeps the hovered and pressed properties in step. Each mouse handler emits in a fixed order and
 * returns as soon as an emission leaves the component destroyed. Emissions go through
 * ComponentEmitGuard. Property sets are checked with a SafePointer, because their listeners may
 * also delete the component.
 */
#include "ui/framework/ComponentObserver.h"

#include "core/ComponentEmitGuard.h"

namespace vexa
{
ComponentObserver::ComponentObserver (juce::Component& observed) : component (&observed)
{
    component->removeComponentListener (this);
    component->addComponentListener (this);
    // Passing true also delivers the mouse events of every child component, so presses on children
    // reach the same signals.
    component->addMouseListener (this, true);
}

ComponentObserver::~ComponentObserver()
{
    component->removeComponentListener (this);
    component->removeMouseListener (this);
}

void ComponentObserver::componentVisibilityChanged (juce::Component& c)
{
    _on_visibility_changed.emit (c.isVisible());
}

void ComponentObserver::componentEnablementChanged (juce::Component& c)
{
    _on_enablement_changed.emit (c.isEnabled());
}

void ComponentObserver::componentParentHierarchyChanged (juce::Component& c)
{
    _on_parent_changed.emit (c.getParentComponent());
}

// A slot may delete the component (and this observer with it): the guard stops the callback
// at the first emission after which the component is gone.
void ComponentObserver::mouseDown (const juce::MouseEvent& e)
{
    ComponentEmitGuard guard { component };
    if (guard._emit (_on_mouse_down) == BailoutState::bailed_out)
        return;
    // The button is read from the global modifier state at press time and stored, so mouseUp can
    // emit the matching left or right release without reading the button itself.
    right_button = juce::ModifierKeys::currentModifiers.isRightButtonDown();
    if (guard._emit (right_button ? _on_right_mouse_down : _on_left_mouse_down) == BailoutState::bailed_out)
        return;
    if (guard._emit (mouse_down, e) == BailoutState::bailed_out)
        return;
    // pressed turns true only after every press signal has run with the component still alive.
    pressed->set (true);
}

void ComponentObserver::mouseUp (const juce::MouseEvent& e)
{
    ComponentEmitGuard guard { component };
    if (guard._emit (mouse_up, e) == BailoutState::bailed_out)
        return;
    if (guard._emit (_on_mouse_up) == BailoutState::bailed_out)
        return;
    // Setting pressed can run listeners that delete the component, and this happens outside any
    // guarded emission, so a SafePointer is checked before the final signal.
    juce::Component::SafePointer<juce::Component> alive (component);
    pressed->set (false);
    if (alive == nullptr)
        return;
    guard._emit (right_button ? _on_right_mouse_up : _on_left_mouse_up);
}

void ComponentObserver::mouseDrag (const juce::MouseEvent& e)
{
    ComponentEmitGuard guard { component };
    if (guard._emit (mouse_drag, e) == BailoutState::bailed_out)
        return;
    guard._emit (_on_mouse_drag);
}

void ComponentObserver::mouseEnter (const juce::MouseEvent&)
{
    // As in mouseUp: the hover property's listeners may delete the component before the guarded
    // emission.
    juce::Component::SafePointer<juce::Component> alive (component);
    hovered->set (true);
    if (alive == nullptr)
        return;
    ComponentEmitGuard guard { component };
    // hovered->value is the true just set, so enter and exit emit true and false respectively.
    guard._emit (_on_hover_changed, hovered->value);
}

void ComponentObserver::mouseExit (const juce::MouseEvent&)
{
    juce::Component::SafePointer<juce::Component> alive (component);
    hovered->set (false);
    if (alive == nullptr)
        return;
    ComponentEmitGuard guard { component };
    guard._emit (_on_hover_changed, false);
}
}
