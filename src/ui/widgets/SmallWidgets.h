#pragma once

#include "core/UserMessage.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/widgets/TextLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The lamp of block panels, the editor's help line and its message line. Message thread only.
namespace vexa
{
// A round lamp without a state of its own: its owner lights it by clearing the greyed-out state.
class SimpleLed : public juce::Component, public Layoutable
{
public:
    explicit SimpleLed (PluginUi* root);
    ~SimpleLed() override;

    void paint (juce::Graphics& g) override;

    NamedColour on_clr { "led_on_clr" };
    NamedColour shine_clr { "led_shine_clr" };
    float pseudo_3D = 1.0f;
};

// Shows the help text of the widget under the mouse every 100 ms; "SHOW_TOOLTIPS" false hides
// every text but the help of the switch that brings them back.
class ToolTipWidget : public TextLabel, public juce::Timer
{
public:
    ToolTipWidget (PluginUi* root, juce::PropertiesFile* settings);
    ~ToolTipWidget() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    // One tick with the component under the mouse (null: none) and whether a button is held.
    void update_from (juce::Component* under_mouse, bool button_down);

    juce::PropertiesFile* settings;
    juce::WeakReference<juce::Component> last_hovered;
    bool update_requested = false;
    // Whether this process owns the window in front; replaceable for tests.
    std::function<bool()> is_foreground = [] { return juce::Process::isForegroundProcess(); };

private:
    void _update_from (juce::Component* under_mouse, bool button_down);
};

// Shows the plug-in's user messages: errors in red, info in green.
class UserMessageWidget : public TextLabel
{
public:
    explicit UserMessageWidget (PluginUi* root);
    ~UserMessageWidget() override;

    void connect (std::shared_ptr<UserMessage> message);
    void on_message (UserMessage::Msg msg);

    NamedColour info_clr { "dialog_green" };
    NamedColour error_clr { "dialog_red" };
    std::shared_ptr<UserMessage> user_message;
};
}
