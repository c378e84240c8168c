#pragma once

#include "ui/widgets/UpperCaseFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The small modal dialog in which a section, module or LFO preset is named, and the pieces it
// shares with the sub-preset save dialog. Message thread only; the modal loop keeps processing
// messages, so a caller that can be deleted meanwhile checks that it still exists afterwards.
namespace vexa
{
// The named colours of an alert dialog: on the window, then on the default look-and-feel, where
// they stay for every later component drawn with it.
struct AlertColourNames
{
    const char* window_background;
    const char* window_text;
    const char* window_outline;
    const char* button_background;
    const char* button_outline;
    const char* editor_outline;
    const char* editor_background;
    const char* editor_text;
    const char* editor_highlight;
};

extern const AlertColourNames preset_name_alert_colours;
extern const AlertColourNames sub_preset_alert_colours;

// The window's colours through AlertWindow's colour ids; the others on the look-and-feel given.
void apply_alert_colours (juce::Component& window, juce::LookAndFeel& default_look, const AlertColourNames& names);

// What the editor accepts: letters of both cases, blanks, "_", digits, ".", "+" and "-", 36 at most.
extern const char* const preset_name_characters;
constexpr int preset_name_max_length = 36;

// The name a dialog hands on: upper case without any of []',." (a "." may be typed, a stored name
// never holds one). Empty when nothing is left.
juce::String clean_entered_name (const juce::String& text);

// Adds the name editor "preset_name" (the initial name unfiltered, later input through the
// upper-case filter), "OK" (result 1, Return) and "CANCEL" (result -1, Escape). A template, so
// the same steps fill the alert window and the stand-in an editor test renders.
template <typename Window>
void fill_preset_name_window (Window& window, const juce::String& initial_name)
{
    window.addTextEditor ("preset_name", initial_name, {});
    if (auto* editor = window.getTextEditor ("preset_name"))
        editor->setInputFilter (new UpperCaseFilter (preset_name_max_length, preset_name_characters), true);
    window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("CANCEL", -1, juce::KeyPress (juce::KeyPress::escapeKey));
}

// After the dialog: nothing for CANCEL (-1), else on_name with the cleaned text unless it is empty.
void deliver_preset_name (int result, const juce::String& text, const std::function<void (const juce::String&)>& on_name);

// The dialog's window, coloured and filled, not yet shown.
std::unique_ptr<juce::AlertWindow> make_preset_name_window (const juce::String& title, const juce::String& message,
                                                            const juce::String& initial_name);

// Shows the dialog centred on area and, when the user confirms a non-empty name, calls on_name
// with it. Returns after the dialog closed.
void show_preset_name_dialog (const juce::String& title, const juce::String& message, const juce::String& initial_name,
                              const juce::Rectangle<int>& area, std::function<void (const juce::String&)> on_name);
}
