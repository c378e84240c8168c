/*
 * Colours, fills and runs the preset-name alert window, then passes the cleaned name on. The
 * colour sets are looked up through NamedColour each time they are applied.
 */
#include "ui/pages/PresetNameDialog.h"

#include "ui/framework/NamedColour.h"

namespace vexa
{
// The nine names follow the field order of AlertColourNames: three for the window, then the
// button's background and outline, then the editor's outline, background, text and highlight.
const AlertColourNames preset_name_alert_colours {
    "panel_back_clr", "preset_name_alert_info", "preset_name_alert_frame",
    "panel_back_clr", "shade3", "acc_2", "shade1", "preset_name_alert_editor", "shade4",
};

const AlertColourNames sub_preset_alert_colours {
    "panel_back_clr", "shade6", "shade3",
    "panel_back_clr", "shade3", "shade9", "shade1", "shade8", "shade4",
};

// These are the characters the name editor's filter lets through, the space included.
const char* const preset_name_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";

namespace
{
juce::Colour named (const char* name)
{
    return NamedColour (name).get();
}
}

void apply_alert_colours (juce::Component& window, juce::LookAndFeel& default_look, const AlertColourNames& names)
{
    window.setColour (juce::AlertWindow::backgroundColourId, named (names.window_background));
    window.setColour (juce::AlertWindow::textColourId, named (names.window_text));
    window.setColour (juce::AlertWindow::outlineColourId, named (names.window_outline));

    default_look.setColour (juce::TextButton::buttonColourId, named (names.button_background));
    // The look-and-feel draws button outlines in the combo-box outline colour.
    default_look.setColour (juce::ComboBox::outlineColourId, named (names.button_outline));
    default_look.setColour (juce::TextEditor::outlineColourId, named (names.editor_outline));
    default_look.setColour (juce::TextEditor::backgroundColourId, named (names.editor_background));
    default_look.setColour (juce::TextEditor::textColourId, named (names.editor_text));
    default_look.setColour (juce::TextEditor::highlightColourId, named (names.editor_highlight));
}

juce::String clean_entered_name (const juce::String& text)
{
    // For example, "Pad.v2 'b'" becomes "PADV2 B".
    return text.toUpperCase().removeCharacters ("[]',.\"");
}

void deliver_preset_name (int result, const juce::String& text, const std::function<void (const juce::String&)>& on_name)
{
    // Only the CANCEL result is dropped; any other result delivers the text.
    if (result == -1)
        return;
    if (const auto name = clean_entered_name (text); name.isNotEmpty())
        on_name (name);
}

std::unique_ptr<juce::AlertWindow> make_preset_name_window (const juce::String& title, const juce::String& message,
                                                            const juce::String& initial_name)
{
    // No component is associated, so the window is not tied to a parent.
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, nullptr);
    apply_alert_colours (*window, juce::LookAndFeel::getDefaultLookAndFeel(), preset_name_alert_colours);
    fill_preset_name_window (*window, initial_name);
    return window;
}

void show_preset_name_dialog (const juce::String& title, const juce::String& message, const juce::String& initial_name,
                              const juce::Rectangle<int>& area, std::function<void (const juce::String&)> on_name)
{
    auto window = make_preset_name_window (title, message, initial_name);
    // The integer halves put the centre at (250, 150) for an area at (100, 50) that is 300 by 200.
    window->setCentrePosition (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);

#if JUCE_MODAL_LOOPS_PERMITTED
    const int result = window->runModalLoop();
#else
    // Without modal loops the dialog counts as cancelled, so on_name is never called.
    const int result = -1;
#endif
    // The text is read before the window is destroyed at the end of the function.
    deliver_preset_name (result, window->getTextEditorContents ("preset_name"), on_name);
}
}
