/*
 * A juce::Label and a juce::TextEditor whose look comes from layout parameters. apply_params maps
 * h_just and v_just to a justification, pushes the text into the label and sets how the editor
 * opens. resized calls it again, so a parameter change shows on the next layout. paint sizes the
 * font through font_height and records where the text landed in text_area, which decides whether
 * presses emit the mouse signals. TextEdit restyles itself on each resize and focus change and
 * reports its text while typing and on losing the focus.
 */
#include "ui/widgets/TextLabel.h"

#include "ui/framework/PaintBackground.h"

namespace vexa
{
TextLabel::TextLabel (PluginUi* root_ui, const juce::String& initial_text)
    : Layoutable (root_ui, *this, LayoutGeometry {}), text (initial_text)
{
    add_string_param ("text", &text);
    add_string_param ("text_clr", &text_clr.name);
    add_float_param ("text_h", &text_h);
    add_float_param ("h_just", &h_just);
    add_float_param ("v_just", &v_just);
    add_string_param ("text_edit_clr", &text_edit_clr.name);
    add_string_param ("edit_frame_clr", &edit_frame_clr.name);
    add_string_param ("edit_back_clr", &edit_back_clr.name);
    add_float_param ("edit_multiline", &edit_multiline);
    add_float_param ("max_len", &max_len);
    add_float_param ("only_uppercase", &only_uppercase);
    add_float_param ("select_all_on_edit", &select_all_on_edit);
    apply_params();
}

TextLabel::~TextLabel()
{
    unlink_all();
}

void TextLabel::set_text (const juce::String& new_text)
{
    // Compared after upper-casing, so "abc" on a label already showing "ABC" changes nothing.
    const auto t = _upper() ? new_text.toUpperCase() : new_text;
    if (t == text)
        return;
    text = t;
    apply_params();
    resized();
}

void TextLabel::set_select_all_on_edit (bool select_all)
{
    // When false, the caret moves to the end as the editor opens, which drops any selection the
    // label made.
    if (select_all)
        onEditorShow = [] {};
    else
        onEditorShow = [this]
        {
            if (auto* editor = getCurrentTextEditor())
                editor->setCaretPosition (editor->getTotalNumChars());
        };
}

void TextLabel::set_text_colour (const juce::String& colour_name)
{
    text_clr.name = colour_name;
    repaint();
}

void TextLabel::make_editable()
{
    setEditable (true, false, false);
}

void TextLabel::apply_params()
{
    // -1 is left, 1 is right, and any other value, 0.5 included, centres; v_just does the same for
    // top, bottom and middle.
    const int h = h_just == -1.0f ? juce::Justification::left : h_just == 1.0f ? juce::Justification::right
                                                                                : juce::Justification::horizontallyCentred;
    const int v = v_just == -1.0f ? juce::Justification::top : v_just == 1.0f ? juce::Justification::bottom
                                                                               : juce::Justification::verticallyCentred;
    const juce::Justification j (h | v);
    // Set and repainted only on a change, since resized runs this on every layout.
    if (j != getJustificationType())
    {
        setJustificationType (j);
        repaint();
    }
    if (text != getText())
    {
        if (_upper())
            text = text.toUpperCase();
        setText (text, juce::sendNotification);
    }
    set_select_all_on_edit (select_all_on_edit > 0.5f);
}

void TextLabel::resized()
{
    apply_params();
    if (auto* editor = getCurrentTextEditor())
        editor->setBounds (getLocalBounds());
}

void TextLabel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    auto colour = isEnabled() ? text_clr.get() : text_disabled_clr.get();
    if (is_greyed_out())
        colour = NamedColour ("grayed_out_label").get();
    g.setColour (colour);
    font.setHeight (font_height());
    g.setFont (font);

    const auto shown = getText();
    // text_area is the box of the glyphs as laid out in at most two lines; with nothing drawn it
    // is the whole label, so a press anywhere counts.
    if (shown.isNotEmpty() && isVisible() && w > 0.0f && h > 0.0f)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, shown, 0.0f, 0.0f, w, h, getJustificationType(), 2);
        text_area = glyphs.getBoundingBox (0, -1, false);
        g.drawFittedText (shown, juce::Rectangle<int> (0, 0, juce::roundToInt (w), juce::roundToInt (h)),
                          getJustificationType(), 2);
    }
    else
        text_area = { 0.0f, 0.0f, w, h };

    paint_background (*this, g, *this);
}

float TextLabel::font_height() const
{
    float h = juce::jmax ((float) getHeight() * text_h, 2.0f);
    const auto shown = getText();
    if (! shrink_to_width || shown.isEmpty())
        return h;
    // The name follows the knob's width, not the height of a tall row, so neighbouring names keep
    // one size; a little room on both sides keeps the widest off its neighbour's.
    const float room = (float) getWidth() * 0.94f;
    // Example: 100 wide, 40 tall, text_h 0.8: h is 32, capped to 20; a name 120 wide at 20 with
    // room 94 gets 20 * 94 / 120, about 15.7.
    h = juce::jmax (juce::jmin (h, (float) getWidth() * 0.2f), 2.0f);
    const float width = juce::Font (font).withHeight (h).getStringWidthFloat (shown);
    // A zero width would divide by zero below.
    if (width <= room || width <= 0.0f)
        return h;
    return juce::jmax (h * room / width, 2.0f);
}

bool TextLabel::_in_text_area (juce::Point<float> p) const
{
    return p.x >= text_area.getX() && p.y >= text_area.getY() && p.x < text_area.getRight() && p.y < text_area.getBottom();
}

void TextLabel::mouseDown (const juce::MouseEvent& e)
{
    // Presses outside the drawn text emit nothing and skip juce::Label::mouseDown entirely.
    if (! _in_text_area (e.position))
        return;
    on_mouse_down.emit();
    if (e.mods.isRightButtonDown())
        on_right_mouse_down.emit();
}

void TextLabel::mouseUp (const juce::MouseEvent& e)
{
    if (_in_text_area (e.position))
        on_mouse_up.emit();
    // The base handling runs whatever the hit area, so single-click editing opens from anywhere in
    // the label.
    juce::Label::mouseUp (e);
}

juce::TextEditor* TextLabel::createEditorComponent()
{
    auto* editor = new juce::TextEditor (getName());
    // The editor uses the plain text_h height, without the shrink_to_width reduction that paint
    // applies.
    editor->applyFontToAllText (font.withHeight (juce::jmax ((float) getHeight() * text_h, 2.0f)));
    editor->setColour (juce::TextEditor::textColourId, text_clr.get());
    editor->setColour (juce::TextEditor::backgroundColourId, edit_back_clr.get());
    editor->setColour (juce::TextEditor::focusedOutlineColourId, edit_frame_clr.get());
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x33FFFFFFu));
    const bool multi = edit_multiline != 0.0f;
    editor->setMultiLine (multi, multi);
    // Both paths apply max_len and allowed_characters; the filter also upper-cases, and the editor
    // takes ownership of it.
    if (_upper())
        editor->setInputFilter (new UpperCaseFilter ((int) max_len, allowed_characters), true);
    else
        editor->setInputRestrictions ((int) max_len, allowed_characters);
    editor->setSelectAllWhenFocused (false);
    return editor;
}

void TextLabel::textEditorTextChanged (juce::TextEditor& editor)
{
    on_text_changing.emit (_upper() ? editor.getText().toUpperCase() : editor.getText());
}

void TextLabel::textWasEdited()
{
    // set_text and the signal get the same upper-cased text; the signal fires even when set_text
    // finds nothing changed.
    const auto t = _upper() ? getText().toUpperCase() : getText();
    set_text (t);
    on_text_edited.emit (t);
}

TextEdit::TextEdit (PluginUi* root_ui) : Layoutable (root_ui, *this, LayoutGeometry {})
{
    add_string_param ("text_clr", &text_clr.name);
    add_string_param ("text_edit_clr", &text_edit_clr.name);
    add_string_param ("edit_frame_clr", &edit_frame_clr.name);
    add_string_param ("empty_txt", &empty_txt);
    add_float_param ("text_h", &text_h);
    add_float_param ("escape_unfocus", &escape_unfocus);
    add_float_param ("return_unfocus", &return_unfocus);

    setTextToShowWhenEmpty (empty_txt, NamedColour ("shade5").get());
    addListener (this);
    setReadOnly (false);
    setMultiLine (true, true);
    setReturnKeyStartsNewLine (true);
    onReturnKey = [this]
    {
        if (return_unfocus > 0.5f)
            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
    };
    // Escape gives the focus away only with escape_unfocus above 0.5.
    onEscapeKey = [this]
    {
        if (escape_unfocus > 0.5f)
            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
    };
    // Applies the colours before the first layout.
    resized();
}

TextEdit::~TextEdit()
{
    unlink_all();
    removeListener (this);
}

void TextEdit::set_text (const juce::String& new_text)
{
    // An equal text is not set again; a different one notifies listeners, this widget included, so
    // on_text_changed fires.
    if (new_text != getText())
        setText (new_text, true);
}

void TextEdit::restyle()
{
    setColour (juce::TextEditor::backgroundColourId, back_clr.get());
    setColour (juce::TextEditor::outlineColourId, back_clr.get());
    setColour (juce::TextEditor::focusedOutlineColourId, edit_frame_clr.get());
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x33FFFFFFu));
    setTextToShowWhenEmpty (empty_txt, NamedColour ("shade5").get());
    const auto colour = has_focus ? text_edit_clr.get() : text_clr.get();
    // True also sets the colour for text typed afterwards.
    applyColourToAllText (colour, true);
}

void TextEdit::resized()
{
    restyle();
    // Example: text_h 0.1 in a box 200 tall gives a 20 px font.
    applyFontToAllText (juce::Font ((float) getHeight() * text_h), true);
    juce::TextEditor::resized();
}

void TextEdit::focusGained (FocusChangeType cause)
{
    // The flag is set before restyle reads it, so the edit colour applies as the focus arrives.
    has_focus = true;
    juce::TextEditor::focusGained (cause);
    restyle();
}

void TextEdit::focusLost (FocusChangeType cause)
{
    has_focus = false;
    juce::TextEditor::focusLost (cause);
    restyle();
    // Emitted after the restyle, with the full current text.
    on_focus_lost.emit (getText());
}

void TextEdit::textEditorTextChanged (juce::TextEditor&)
{
    on_text_changed.emit (getText());
}

void TextEdit::inputAttemptWhenModal()
{
    // A press outside while modal ends the modal state instead of being ignored.
    exitModalState (0);
}
}
