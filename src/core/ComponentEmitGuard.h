#pragma once

#include "core/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
// Built on the stack for one component event: its emissions stop for good as soon as a slot
// has deleted the component or a signal. Message thread only.
struct ComponentEmitGuard
{
    juce::Component* component = nullptr;
    bool stopped = false;

    template <typename... Args, typename... Values>
    BailoutState _emit (Signal<Args...>& signal, Values&&... args)
    {
        if (stopped)
            return BailoutState::bailed_out;

        if (component != nullptr)
        {
            juce::Component::SafePointer<juce::Component> alive (component);
            if (signal.emit (std::forward<Values> (args)...) == BailoutState::bailed_out || alive == nullptr)
            {
                stopped = true;
                return BailoutState::bailed_out;
            }
            return BailoutState::normal;
        }

        if (signal.emit (std::forward<Values> (args)...) == BailoutState::bailed_out)
        {
            stopped = true;
            return BailoutState::bailed_out;
        }
        return BailoutState::normal;
    }
};
}
