#pragma once

#include "core/FileHelpers.h"
#include "core/Signal.h"

#include <juce_events/juce_events.h>

namespace vexa
{
// The one short message line the editor shows for a plug-in instance: an info message for about
// 10 s, or an error message for about 20 s that takes precedence. When a message runs out the
// display clears, or shows again an info message that is still due. Message thread only.
class UserMessage : public juce::Timer
{
public:
    struct Msg
    {
        Msg (juce::String message_text = {}, bool error = false) : text (std::move (message_text)), is_error (error) {}

        bool operator== (const Msg& other) const { return text == other.text && is_error == other.is_error; }

        juce::String text;  // empty: show nothing
        bool is_error;
    };

    UserMessage();
    ~UserMessage() override;

    UserMessage (const UserMessage&) = delete;
    UserMessage& operator= (const UserMessage&) = delete;

    // Shown at once unless an error message is showing.
    void show_info (const juce::String& text);
    // Shown at once, replacing whatever shows.
    void show_error (const juce::String& text);

    // One tick of the countdowns, every 1000 ms.
    void timerCallback() override;

    Signal<Msg> _on_message;

    juce::String info_text;
    juce::String error_text;
    int error_countdown = -1;  // -1: no error message showing
    int info_countdown = -1;   // -1: no info message showing
    int error_ticks = 20;
    int info_ticks = 10;
};

// What the user is told when a file that could not be read was about to be replaced by a save:
// nothing for Backup::none, else an error line naming the file and its kept copy, or saying that
// nothing was saved because no copy could be made.
UserMessage::Msg backup_notice (Backup backup, const juce::File& file);
}
