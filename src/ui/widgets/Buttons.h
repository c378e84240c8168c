#pragma once

#include "core/Signal.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/widgets/Syncable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's clickable symbols, captions and switches. A button has no action of its own: page
// controllers connect its click, and "sync_to" binds its toggle state to an on/off value.
// Message thread only.
namespace vexa
{
// The colour a hovered or pressed button shows: JUCE's brighter (0.4).
inline juce::Colour brighter_of (juce::Colour c) { return c.brighter (0.4f); }

// A copy of symbol with every opaque white recoloured; null for a null symbol.
std::unique_ptr<juce::Drawable> recoloured_symbol (const juce::Drawable* symbol, juce::Colour colour);

class SvgActionButton : public juce::DrawableButton, public Layoutable, public SyncableButton
{
public:
    SvgActionButton (PluginUi* root, const void* svg_data, size_t size);
    SvgActionButton (PluginUi* root, std::shared_ptr<juce::Drawable> symbol);
    ~SvgActionButton() override;

    void init();
    virtual void update_images();

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool over, bool down) override;
    juce::String get_tooltip() const override;

    std::shared_ptr<juce::Drawable> symbol;
    NamedColour disabled_clr { "symb_disabled" };
    NamedColour off_clr { "symb_off" };
    NamedColour on_clr { "symb_on" };
    juce::String tooltip_off;
    bool updating = false;

    Signal<bool, const juce::MouseEvent&> on_click { "SvgActionButton::on_click" };
    Signal<bool> after_click { "SvgActionButton::after_click" };
    Signal<bool> on_toggle_state_change { "SvgActionButton::on_toggle_state_change" };
};

// The strip widget's plus button; the strip gives it its symbol.
class PlusButton : public SvgActionButton
{
public:
    using SvgActionButton::SvgActionButton;
};

class ImageActionButton : public juce::ImageButton, public Layoutable, public SyncableButton
{
public:
    ImageActionButton (PluginUi* root, juce::Image image, float opacity_normal, float opacity_over, float opacity_down);
    ImageActionButton (PluginUi* root, juce::Image image, juce::Image on_image, float opacity_normal, float opacity_over,
                       float opacity_down);
    ~ImageActionButton() override;

    void update_images();

    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String get_tooltip() const override;

    juce::Image image;
    juce::Image on_image;
    float opacity_normal;
    float opacity_over;
    float opacity_down;
    NamedColour on_clr { "invisible" };
    NamedColour off_clr { "invisible" };
    NamedColour hoover_clr { "invisible" };
    juce::String tooltip_off;
    juce::uint32 last_overlay = 0;

private:
    void _bind_keys();
};

class TextActionButton : public juce::TextButton, public Layoutable, public SyncableButton
{
public:
    TextActionButton (PluginUi* root, const juce::String& text);
    ~TextActionButton() override;

    // Stores the caption and shows it at once.
    void set_text (const juce::String& new_text);

    void resized() override;
    void paintButton (juce::Graphics& g, bool over, bool down) override;
    bool passes_drag_to_container() const override { return false; }

    juce::String text;
    float text_h = 0.9f;
    NamedColour text_clr { "text_normal" };
    NamedColour disabled_clr { "text_disabled" };
    NamedColour back_clr { "invisible" };
    float draw_border = 0.0f;
    float border_strength = 3.0f;
};

class RemoveActionButton : public juce::TextButton, public Layoutable, public SyncableButton
{
public:
    explicit RemoveActionButton (PluginUi* root);
    ~RemoveActionButton() override;

    void paintButton (juce::Graphics& g, bool over, bool down) override;
    bool passes_drag_to_container() const override { return false; }

    float h_just = 0.0f;
    float v_just = 0.0f;
    // Stroke width in percent of the cross's side.
    float thick = 20.0f;
    NamedColour cross_clr { "remove_cross_active" };
    NamedColour hoovered_clr { "remove_cross_hoovered" };
    NamedColour clicked_clr { "remove_cross_clicked" };
};

class BurgerMenuButton : public juce::TextButton, public Layoutable, public SyncableButton
{
public:
    explicit BurgerMenuButton (PluginUi* root);
    ~BurgerMenuButton() override;

    void paintButton (juce::Graphics& g, bool over, bool down) override;
    bool passes_drag_to_container() const override { return false; }

    NamedColour normal_clr { "burger_normal" };
    NamedColour hoovered_clr { "burger_hoovered" };
    NamedColour clicked_clr { "burger_clicked" };
};

// Toggles on mouse press. With an off symbol the symbol itself shows the state and a press no
// longer previews the other state's colour.
class SvgToggleButton : public SvgActionButton
{
public:
    SvgToggleButton (PluginUi* root, std::shared_ptr<juce::Drawable> symbol);
    SvgToggleButton (PluginUi* root, std::shared_ptr<juce::Drawable> on_symbol, std::shared_ptr<juce::Drawable> off_symbol);

    void update_images() override;

    std::shared_ptr<juce::Drawable> off_symbol;
};

class PowerButton : public SvgToggleButton
{
public:
    explicit PowerButton (PluginUi* root);

    // A ring and a disc in white on a 100 x 100 view box.
    static std::shared_ptr<juce::Drawable> make_power_symbol();
    static const char* const power_svg;
};

// A switch drawn as a caption, an underlined caption or a radio circle with a caption.
class TextToggleButton : public juce::ToggleButton, public Layoutable, public SyncableButton
{
public:
    explicit TextToggleButton (PluginUi* root);
    ~TextToggleButton() override;

    void init();
    void update_text();

    void resized() override;
    void paintButton (juce::Graphics& g, bool over, bool down) override;
    void buttonStateChanged() override;
    void on_params_applied() override;
    juce::String get_tooltip() const override;

    juce::String text;
    juce::String on_text { "ON" };
    juce::String off_text { "OFF" };
    juce::String state;
    juce::String tooltip_off;
    float group_id = 0.0f;
    float text_h = 0.9f;
    float draw_text = 1.0f;
    float draw_border = 0.0f;
    float border_strength = 3.0f;
    float draw_circle = 0.0f;
    float circle_thick = 0.05f;
    float circle_diam = 0.7f;
    float fix_text_clr = 0.0f;
    float underline = 0.0f;
    float underline_h = 0.1f;
    float h_just = 0.0f;
    float v_just = 0.0f;
    NamedColour on_clr { "text_on" };
    NamedColour off_clr { "text_off" };
    NamedColour disabled_clr { "text_disabled" };
    NamedColour text_clr { "text_normal" };

    Signal<> on_state_changed { "TextToggleButton::on_state_changed" };
    Signal<bool> on_new_state { "TextToggleButton::on_new_state" };
    Signal<bool> on_toggle_state_change;

protected:
    // The state colour: a press previews the other state, the mouse over brightens.
    juce::Colour _state_colour (bool over, bool down) const;
    juce::Justification _justification() const;
};

// A caption on a pill that lights while on.
class RoundedTextButton : public TextToggleButton
{
public:
    using TextToggleButton::TextToggleButton;
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};
}
