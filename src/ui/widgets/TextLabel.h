#pragma once

#include "core/Signal.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/widgets/UpperCaseFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Texts of the editor that no slider look or button draws: labels with optional in-place editing,
// and the always-open notes box.
// Message thread only.
namespace vexa
{
class TextLabel : public juce::Label, public Layoutable
{
public:
    TextLabel (PluginUi* root, const juce::String& initial_text);
    ~TextLabel() override;

    // Upper-cased first with only_uppercase; an equal text does nothing.
    void set_text (const juce::String& new_text);
    void set_select_all_on_edit (bool select_all);
    void set_text_colour (const juce::String& colour_name);
    // Single click opens the editor; losing the focus commits.
    void make_editable();
    void apply_params();
    // The font height paint uses: text_h of the height; for shrink_to_width at most a fifth of the
    // width and no wider than the label.
    float font_height() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::String text;
    NamedColour text_clr { "text_normal" };
    float text_h = 0.8f;
    float h_just = 0.0f;
    float v_just = 0.0f;
    NamedColour text_edit_clr { "shade9" };
    NamedColour edit_frame_clr { "shade9" };
    NamedColour edit_back_clr { "panel_back_clr" };
    float edit_multiline = 1.0f;
    float max_len = 0.0f;
    float only_uppercase = 0.0f;
    float select_all_on_edit = 0.0f;
    // Characters the open editor accepts; empty: all.
    juce::String allowed_characters;
    // A one-line name (a knob's) sizes its font by the width too instead of being cut to "...".
    bool shrink_to_width = false;

    NamedColour text_disabled_clr { "text_disabled" };
    juce::Font font;
    juce::Rectangle<float> text_area;

    Signal<juce::String> on_text_edited { "TextLabel::on_text_edited" };
    Signal<juce::String> on_text_changing { "TextLabel::on_text_changing" };
    Signal<> on_mouse_down { "TextLabel::on_mouse_down" };
    Signal<> on_mouse_up { "TextLabel::on_mouse_up" };
    Signal<> on_right_mouse_down { "TextLabel::on_right_mouse_down" };

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

private:
    bool _upper() const { return only_uppercase > 0.5f; }
    bool _in_text_area (juce::Point<float> p) const;
};

// The always-open multi-line box (the preset notes).
class TextEdit : public juce::TextEditor, public Layoutable, public juce::TextEditor::Listener
{
public:
    explicit TextEdit (PluginUi* root);
    ~TextEdit() override;

    void set_text (const juce::String& new_text);
    void restyle();

    void resized() override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void inputAttemptWhenModal() override;

    NamedColour text_clr { "shade5" };
    NamedColour text_edit_clr { "shade9" };
    NamedColour edit_frame_clr { "shade9" };
    juce::String empty_txt { "ENTER TEXT" };
    float text_h = 0.1f;
    float escape_unfocus = 0.0f;
    float return_unfocus = 0.0f;
    NamedColour back_clr { "invisible" };
    bool has_focus = false;

    Signal<juce::String> on_text_changed { "TextEdit::on_text_changed" };
    Signal<juce::String> on_focus_lost { "TextEdit::on_focus_lost" };
};
}
