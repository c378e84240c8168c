/*
 * Drives one message line with two countdowns that the timer ticks once a second. show_info and
 * show_error store their text, emit it, and start their countdown. timerCallback emits a cleared
 * line, or the still-due info text, when a countdown reaches -1. An info message is only emitted
 * while no error text is set.
 */
#include "core/UserMessage.h"

namespace vexa
{
UserMessage::UserMessage()
{
    // Ticks are 1000 ms, so the tick counts are seconds.
    startTimer (1000);
}

UserMessage::~UserMessage()
{
    stopTimer();
}

void UserMessage::show_info (const juce::String& text)
{
    info_text = text;
    // A slot may close the editor and with it this object.
    if (error_text.isEmpty() && _on_message.emit ({ text, false }) == BailoutState::bailed_out)
        return;
    // The info countdown runs even under an error, so the info can return when the error ends.
    info_countdown = info_ticks;
}

void UserMessage::show_error (const juce::String& text)
{
    error_text = text;
    if (_on_message.emit ({ text, true }) == BailoutState::bailed_out)
        return;
    error_countdown = error_ticks;
}

void UserMessage::timerCallback()
{
    // -1 means idle; a countdown set to 20 reaches -1 on the 21st tick.
    if (error_countdown >= 0 && --error_countdown == -1)
    {
        error_text = {};
        // The info countdown rests on this tick: a still-due info message comes back whole.
        _on_message.emit ({ info_countdown > 0 ? info_text : juce::String(), false });
        return;
    }

    if (info_countdown >= 0 && --info_countdown == -1)
    {
        info_text = {};
        // While an error shows, an expiring info message leaves the line alone.
        if (error_countdown == -1)
            _on_message.emit ({ juce::String(), false });
    }
}

UserMessage::Msg backup_notice (Backup backup, const juce::File& file)
{
    const auto name = file.getFileName(), copy = backup_file_of (file).getFileName();
    switch (backup)
    {
        case Backup::kept: return { "Could not read " + name + " - it was kept as " + copy, true };
        case Backup::failed: return { "Not saved: could not read " + name + " nor keep it as " + copy, true };
        case Backup::none: break;
    }
    // Backup::none gives an empty, non-error message, which shows nothing.
    return {};
}
}
