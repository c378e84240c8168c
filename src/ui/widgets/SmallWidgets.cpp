/*
 * Three small widgets. A round lamp is coloured from layout-script keys. A help line polls the
 * component under the mouse every 100 ms and shows its tooltip. A message line shows UserMessage
 * signals, colouring errors and info differently.
 */
#include "ui/widgets/SmallWidgets.h"

#include "ui/framework/PaintBackground.h"

namespace vexa
{
// Exposes the lamp's colours and 3D switch to the layout script.
SimpleLed::SimpleLed (PluginUi* root_ui) : Layoutable (root_ui, *this, LayoutGeometry {})
{
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("shine_clr", &shine_clr.name);
    add_float_param ("pseudo_3D", &pseudo_3D);
}

SimpleLed::~SimpleLed()
{
    unlink_all();
}

// The lamp fills the largest justified square, shrunk by a pixel so the 1-pixel outline stays
// inside.
void SimpleLed::paint (juce::Graphics& g)
{
    const auto square = justified_square (getLocalBounds(), 0.0f, 0.0f);
    const auto box = square.reduced (1).toFloat();
    const auto lamp = on_clr.get();
    if (pseudo_3D > 0.5f)
    {
        // The dark end scales each colour channel by the same factor and keeps alpha; a red of 180
        // becomes 100.
        const auto dark = juce::Colour ((juce::uint8) (lamp.getRed() * 0.5555556f), (juce::uint8) (lamp.getGreen() * 0.5555556f),
                                        (juce::uint8) (lamp.getBlue() * 0.5555556f), lamp.getAlpha());
        g.setGradientFill (juce::ColourGradient (lamp, box.getTopLeft(), dark, box.getBottomRight(), false));
    }
    else
        g.setColour (lamp);
    g.fillEllipse (box);
    g.setColour (shine_clr.get());
    g.drawEllipse (box, 1.0f);
}

// ----------------------------------------------------------------------------------------------
ToolTipWidget::ToolTipWidget (PluginUi* root_ui, juce::PropertiesFile* settings_file)
    : TextLabel (root_ui, juce::String()), settings (settings_file)
{
    // Polling every 100 ms drives the help line; no mouse listener is used.
    startTimer (100);
}

ToolTipWidget::~ToolTipWidget()
{
    stopTimer();
    unlink_all();
}

// Without a settings file tooltips show. Text containing "TOOLTIPS" shows even when they are
// turned off.
void ToolTipWidget::paint (juce::Graphics& g)
{
    const auto shown = getText();
    const bool show_all = settings == nullptr || settings->getBoolValue ("SHOW_TOOLTIPS", true);
    if ((shown.isNotEmpty() && show_all) || shown.toUpperCase().contains ("TOOLTIPS"))
        TextLabel::paint (g);
}

// A button held or a drag in progress freezes the text.
void ToolTipWidget::timerCallback()
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    update_from (source.getComponentUnderMouse(), source.isDragging() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

// update_requested holds for one tick only, and is cleared whatever that tick did.
void ToolTipWidget::update_from (juce::Component* under_mouse, bool button_down)
{
    _update_from (under_mouse, button_down);
    update_requested = false;
}

// Nothing under the mouse clears the text. A component in another window, a background process or
// a modal block leaves the text as it was. While a button is held, the text changes only if a
// refresh was requested, from the last hovered widget. A non-layout component clears it.
void ToolTipWidget::_update_from (juce::Component* under_mouse, bool button_down)
{
    if (under_mouse == nullptr)
    {
        set_text ({});
        last_hovered = nullptr;
        return;
    }
    if (under_mouse->getTopLevelComponent() != getTopLevelComponent())
        return;
    if (is_foreground && ! is_foreground())
        return;
    if (button_down)
    {
        if (update_requested)
            if (auto* l = dynamic_cast<Layoutable*> (last_hovered.get()))
                set_text (l->get_tooltip());
        return;
    }
    if (auto* l = dynamic_cast<Layoutable*> (under_mouse))
    {
        if (under_mouse->isCurrentlyBlockedByAnotherModalComponent())
            return;
        set_text (l->get_tooltip());
        last_hovered = under_mouse;
        return;
    }
    set_text ({});
    last_hovered = nullptr;
}

// ----------------------------------------------------------------------------------------------
UserMessageWidget::UserMessageWidget (PluginUi* root_ui) : TextLabel (root_ui, juce::String())
{
}

UserMessageWidget::~UserMessageWidget()
{
    unlink_all();
}

// Null only drops the previous message source.
void UserMessageWidget::connect (std::shared_ptr<UserMessage> message)
{
    user_message = std::move (message);
    if (user_message != nullptr)
        user_message->_on_message.connect (this, &UserMessageWidget::on_message);
}

void UserMessageWidget::on_message (UserMessage::Msg msg)
{
    // An empty message only clears the line; the colour of the last text stays.
    if (msg.text.isNotEmpty())
        text_clr.name = msg.is_error ? error_clr.name : info_clr.name;
    // Repaints explicitly so the colour change shows even when the text is unchanged.
    set_text (msg.text);
    repaint();
}
}
