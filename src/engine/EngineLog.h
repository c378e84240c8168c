#pragma once

#include "core/PluginLog.h"

namespace vexa
{
// Static error lines of the pieces joined with single blanks.
inline void log_with_text (const juce::String& message, const juce::String& text)
{
    log_static_error (message, text);
}

inline void log_with_two_texts (const juce::String& message, const juce::String& text,
                                const juce::String& second_message, const juce::String& second_text)
{
    log_static_error (message, text, second_message, second_text);
}
}
