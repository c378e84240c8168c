/*
 * Builds the editor's buttons on JUCE button classes, each also a Layoutable whose named params,
 * bound in the constructors, let the layout set colours, sizes and texts by key. Symbol buttons
 * hand DrawableButton one tinted copy of a white drawable per button state. Image buttons choose
 * an image and an overlay colour and cache the last choice. The text, cross, burger and toggle
 * buttons paint themselves from the bound values. Clicks and state changes go out through Signal
 * members, and each destructor calls unlink_all.
 */
#include "ui/widgets/Buttons.h"

#include "ui/framework/PaintBackground.h"

namespace vexa
{
namespace
{
// Keeps the current typeface and only sets the height, never below 2, so a tiny or zero-sized
// button still gets a usable font.
juce::Font font_of_height (juce::Graphics& g, float h)
{
    return g.getCurrentFont().withHeight (juce::jmax (h, 2.0f));
}

// Rounds each float on its own for the integer-rect overload of drawFittedText: (0, 0, 99.6, 20.4)
// becomes (0, 0, 100, 20).
juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
}

// Only the copy is edited, so a symbol shared between buttons keeps its white and can be tinted
// again.
std::unique_ptr<juce::Drawable> recoloured_symbol (const juce::Drawable* symbol, juce::Colour colour)
{
    if (symbol == nullptr)
        return nullptr;
    auto copy = symbol->createCopy();
    copy->replaceColour (juce::Colours::white, colour);
    return copy;
}

// ----------------------------------------------------------------------------------------------
SvgActionButton::SvgActionButton (PluginUi* root_ui, const void* svg_data, size_t size)
    : SvgActionButton (root_ui, std::shared_ptr<juce::Drawable> (juce::Drawable::createFromImageData (svg_data, size)))
{
}

SvgActionButton::SvgActionButton (PluginUi* root_ui, std::shared_ptr<juce::Drawable> s)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageOnButtonBackground),
      Layoutable (root_ui, *this, LayoutGeometry {}),
      SyncableButton (this, this),
      symbol (std::move (s))
{
    // The colour keys must be registered before the first images are built; resized rebuilds them
    // later, after the layout may have changed the names.
    init();
    update_images();
}

SvgActionButton::~SvgActionButton()
{
    unlink_all();
}

void SvgActionButton::init()
{
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("off_clr", &off_clr.name);
    add_string_param ("disabled_clr", &disabled_clr.name);
    add_string_param ("tooltip_off", &tooltip_off);
    // JUCE calls onStateChange on every move between normal, over and down. Entering hover is
    // filtered out, so only presses and returns to normal emit, and listeners may get the same
    // toggle value twice.
    onStateChange = [this]
    {
        if (getState() != juce::Button::buttonOver)
            on_toggle_state_change.emit (getToggleState());
    };
}

void SvgActionButton::update_images()
{
    // A symbol that did not parse builds no state images.
    if (symbol == nullptr)
        return;
    // The press images swap colours: down while off uses the brightened on colour, and down while
    // on uses the brightened off colour. This previews the state a toggle would move to. One
    // disabled image serves both toggle states.
    const auto off = off_clr.get(), on = on_clr.get();
    auto normal = recoloured_symbol (symbol.get(), off);
    auto over = recoloured_symbol (symbol.get(), brighter_of (off));
    auto down = recoloured_symbol (symbol.get(), brighter_of (on));
    auto disabled = recoloured_symbol (symbol.get(), disabled_clr.get());
    auto normal_on = recoloured_symbol (symbol.get(), on);
    auto over_on = recoloured_symbol (symbol.get(), brighter_of (on));
    auto down_on = recoloured_symbol (symbol.get(), brighter_of (off));
    setImages (normal.get(), over.get(), down.get(), disabled.get(), normal_on.get(), over_on.get(), down_on.get(), disabled.get());
}

// on_click fires before the JUCE base handles the press and after_click fires after it. On a
// button that toggles on mouse down, such as SvgToggleButton, on_click therefore gets the old
// state and after_click the new one.
void SvgActionButton::mouseDown (const juce::MouseEvent& e)
{
    on_click.emit (getToggleState(), e);
    juce::DrawableButton::mouseDown (e);
    after_click.emit (getToggleState());
}

void SvgActionButton::resized()
{
    juce::DrawableButton::resized();
    // updating stops re-entry in case rebuilding the images leads back into resized.
    if (updating)
        return;
    const juce::ScopedValueSetter<bool> guard (updating, true);
    update_images();
}

// The symbol is drawn by the drawable that setImages installs; this override swaps the default
// button face for the shared background.
void SvgActionButton::paintButton (juce::Graphics& g, bool, bool)
{
    paint_background (*this, g, *this);
}

// While off, a non-empty tooltip_off replaces the layout's tooltip.
juce::String SvgActionButton::get_tooltip() const
{
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    return Layoutable::get_tooltip();
}

// ----------------------------------------------------------------------------------------------
ImageActionButton::ImageActionButton (PluginUi* root_ui, juce::Image img, float normal, float over, float down)
    : juce::ImageButton (juce::String()),
      Layoutable (root_ui, *this, LayoutGeometry {}),
      SyncableButton (this, this),
      image (std::move (img)),
      opacity_normal (normal),
      opacity_over (over),
      opacity_down (down)
{
    _bind_keys();
    update_images();
}

ImageActionButton::ImageActionButton (PluginUi* root_ui, juce::Image img, juce::Image on_img, float normal, float over, float down)
    : ImageActionButton (root_ui, std::move (img), normal, over, down)
{
    on_image = std::move (on_img);
    add_string_param ("hoover_clr", &hoover_clr.name);
    update_images();
}

ImageActionButton::~ImageActionButton()
{
    unlink_all();
}

void ImageActionButton::_bind_keys()
{
    add_float_param ("opacity_normal", &opacity_normal);
    add_float_param ("opacity_over", &opacity_over);
    add_float_param ("opacity_down", &opacity_down);
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("off_clr", &off_clr.name);
    add_string_param ("tooltip_off", &tooltip_off);
}

void ImageActionButton::update_images()
{
    // The on image is used only when one was given and the button is on; otherwise the base image
    // serves both states.
    const bool use_on = on_image.isValid() && getToggleState();
    const auto& chosen = use_on ? on_image : image;
    auto overlay = use_on ? on_clr.get() : off_clr.get();
    // Any hover colour other than "invisible" replaces the state overlay while the observer
    // reports the pointer over the button.
    if (observer.hovered->value && hoover_clr.name != "invisible")
        overlay = hoover_clr.get();
    // paint runs this on every frame, so the call returns early when the image and the overlay's
    // ARGB match the last call. Two colour names with equal values count as unchanged.
    if (chosen == getNormalImage() && overlay.getARGB() == last_overlay)
        return;
    // The flags mean no resizing to the image, rescaling with the button, and kept proportions.
    // All three states share the image and overlay and differ only in opacity. The alpha threshold
    // of 0 lets the whole area take clicks.
    setImages (false, true, true, chosen, opacity_normal, overlay, chosen, opacity_over, overlay, chosen, opacity_down, overlay, 0.0f);
    last_overlay = overlay.getARGB();
}

void ImageActionButton::paint (juce::Graphics& g)
{
    update_images();
    paint_background (*this, g, *this);
    juce::ImageButton::paint (g);
}

void ImageActionButton::resized()
{
    juce::ImageButton::resized();
    update_images();
}

juce::String ImageActionButton::get_tooltip() const
{
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    return Layoutable::get_tooltip();
}

// ----------------------------------------------------------------------------------------------
TextActionButton::TextActionButton (PluginUi* root_ui, const juce::String& t)
    : juce::TextButton (juce::String()), Layoutable (root_ui, *this, LayoutGeometry {}), SyncableButton (this, this), text (t)
{
    add_string_param ("text", &text);
    add_float_param ("text_h", &text_h);
    add_string_param ("text_clr", &text_clr.name);
    add_string_param ("disabled_clr", &disabled_clr.name);
    add_string_param ("back_clr", &back_clr.name);
    add_float_param ("draw_border", &draw_border);
    add_float_param ("border_strength", &border_strength);
    setButtonText (text);
}

TextActionButton::~TextActionButton()
{
    unlink_all();
}

void TextActionButton::set_text (const juce::String& new_text)
{
    text = new_text;
    setButtonText (text);
}

void TextActionButton::resized()
{
    // Re-applies text on each layout pass, so a caption written into text through its param shows
    // up without set_text.
    setButtonText (text);
}

void TextActionButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (back_clr.get());
    g.fillRect (0.0f, 0.0f, w, h);
    auto c = disabled_clr.get();
    // Over and down are both true during a hovered press, so the colour is brightened twice. A
    // disabled button keeps disabled_clr whatever the mouse does.
    if (isEnabled())
    {
        c = text_clr.get();
        if (over)
            c = brighter_of (c);
        if (down)
            c = brighter_of (c);
    }
    g.setColour (c);
    if (draw_border > 0.0f)
        g.drawRect (0.0f, 0.0f, w, h, border_strength);
    // text_h is a fraction of the button height: with h = 30 and the default 0.9 the font is 27
    // tall, fitted into at most 10 lines.
    g.setFont (font_of_height (g, h * text_h));
    g.drawFittedText (getButtonText(), rounded (0.0f, 0.0f, w, h), juce::Justification::centred, 10);
    paint_background (*this, g, *this);
}

// ----------------------------------------------------------------------------------------------
RemoveActionButton::RemoveActionButton (PluginUi* root_ui)
    : juce::TextButton (juce::String()), Layoutable (root_ui, *this, LayoutGeometry {}), SyncableButton (this, this)
{
    add_float_param ("h_just", &h_just);
    add_float_param ("v_just", &v_just);
    add_float_param ("thick", &thick);
    add_string_param ("cross_clr", &cross_clr.name);
}

RemoveActionButton::~RemoveActionButton()
{
    unlink_all();
}

void RemoveActionButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    if (! isEnabled())
        return;
    g.setColour (down ? clicked_clr.get() : over ? hoovered_clr.get() : cross_clr.get());
    // thick is a percent of the square's side, so a 40 pixel square with the default 20 gets 8
    // pixel strokes. A disabled button draws nothing at all.
    const auto square = justified_square (getLocalBounds(), h_just, v_just).toFloat();
    const float stroke = square.getWidth() / 100.0f * thick;
    g.drawLine (square.getX(), square.getY(), square.getRight(), square.getBottom(), stroke);
    g.drawLine (square.getRight(), square.getY(), square.getX(), square.getBottom(), stroke);
    paint_background (*this, g, *this);
}

// ----------------------------------------------------------------------------------------------
BurgerMenuButton::BurgerMenuButton (PluginUi* root_ui)
    : juce::TextButton (juce::String()), Layoutable (root_ui, *this, LayoutGeometry {}), SyncableButton (this, this)
{
    add_string_param ("normal_clr", &normal_clr.name);
    add_string_param ("hoovered_clr", &hoovered_clr.name);
    // Both keys write the hover colour, so a layout may use either spelling.
    add_string_param ("hoover_clr", &hoovered_clr.name);
    add_string_param ("clicked_clr", &clicked_clr.name);
}

BurgerMenuButton::~BurgerMenuButton()
{
    unlink_all();
}

void BurgerMenuButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    if (! isEnabled())
        return;
    g.setColour (down ? clicked_clr.get() : over ? hoovered_clr.get() : normal_clr.get());
    const float w = (float) getWidth(), h = (float) getHeight();
    // The icon is a square of side min(w, h), centred, holding three bars 0.2 of the side tall at
    // 0, 0.4 and 0.8 of it. A 40 by 30 button gives s = 30, x = 5, and bars at y = 0, 12 and 24,
    // each 6 tall.
    const float s = juce::jmin (w, h);
    const float x = (w - s) / 2.0f, y = (h - s) / 2.0f;
    for (float top : { 0.0f, 0.4f, 0.8f })
        g.fillRect (x, y + top * s, s, 0.2f * s);
}

// ----------------------------------------------------------------------------------------------
SvgToggleButton::SvgToggleButton (PluginUi* root_ui, std::shared_ptr<juce::Drawable> s) : SvgActionButton (root_ui, std::move (s))
{
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
}

SvgToggleButton::SvgToggleButton (PluginUi* root_ui, std::shared_ptr<juce::Drawable> on_symbol, std::shared_ptr<juce::Drawable> off)
    : SvgToggleButton (root_ui, std::move (on_symbol))
{
    // The base constructor's update_images call ran while this object was still an
    // SvgActionButton, so only single-symbol images exist until this rebuild.
    off_symbol = std::move (off);
    update_images();
}

void SvgToggleButton::update_images()
{
    if (off_symbol == nullptr || symbol == nullptr)
    {
        SvgActionButton::update_images();
        return;
    }
    const auto off = off_clr.get(), on = on_clr.get(), disabled = disabled_clr.get();
    // Each state shows its own symbol, and a press only brightens that state's colour. The
    // disabled image also keeps the current state's symbol.
    auto normal = recoloured_symbol (off_symbol.get(), off);
    auto over = recoloured_symbol (off_symbol.get(), brighter_of (off));
    auto down = recoloured_symbol (off_symbol.get(), brighter_of (off));
    auto dis = recoloured_symbol (off_symbol.get(), disabled);
    auto normal_on = recoloured_symbol (symbol.get(), on);
    auto over_on = recoloured_symbol (symbol.get(), brighter_of (on));
    auto down_on = recoloured_symbol (symbol.get(), brighter_of (on));
    auto dis_on = recoloured_symbol (symbol.get(), disabled);
    setImages (normal.get(), over.get(), down.get(), dis.get(), normal_on.get(), over_on.get(), down_on.get(), dis_on.get());
}

// ----------------------------------------------------------------------------------------------
// The ring lies between radii 46.5 and 40, the disc has radius 30, both around (49.4, 50) once
// transformed.
const char* const PowerButton::power_svg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">)svg"
    R"svg(<path fill="#ffffff" fill-rule="evenodd" transform="matrix(1.30986,0,0,1.30986,-18.0502,-12.2183)" )svg"
    R"svg(d="M87,47.5 A35.5,35.5 0 1,0 16,47.5 A35.5,35.5 0 1,0 87,47.5 Z )svg"
    R"svg(M82.038,47.5 A30.538,30.538 0 1,0 20.962,47.5 A30.538,30.538 0 1,0 82.038,47.5 Z"/>)svg"
    R"svg(<circle fill="#ffffff" fill-rule="evenodd" transform="matrix(1.15385,0,0,1.15385,-14.054,-10)" cx="55" cy="52" r="26"/>)svg"
    R"svg(</svg>)svg";

std::shared_ptr<juce::Drawable> PowerButton::make_power_symbol()
{
    return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromImageData (power_svg, strlen (power_svg)));
}

PowerButton::PowerButton (PluginUi* root_ui) : SvgToggleButton (root_ui, make_power_symbol())
{
}

// ----------------------------------------------------------------------------------------------
TextToggleButton::TextToggleButton (PluginUi* root_ui)
    : juce::ToggleButton (juce::String()), Layoutable (root_ui, *this, LayoutGeometry {}), SyncableButton (this, this)
{
    init();
}

TextToggleButton::~TextToggleButton()
{
    unlink_all();
}

void TextToggleButton::init()
{
    add_string_param ("text", &text);
    add_string_param ("on_text", &on_text);
    add_string_param ("off_text", &off_text);
    add_string_param ("state", &state);
    add_string_param ("tooltip_off", &tooltip_off);
    add_float_param ("group_id", &group_id);
    add_float_param ("text_h", &text_h);
    add_float_param ("draw_text", &draw_text);
    add_float_param ("draw_border", &draw_border);
    add_float_param ("border_strength", &border_strength);
    add_float_param ("draw_circle", &draw_circle);
    add_float_param ("circle_thick", &circle_thick);
    add_float_param ("circle_diam", &circle_diam);
    add_float_param ("fix_text_clr", &fix_text_clr);
    add_float_param ("underline", &underline);
    add_float_param ("underline_h", &underline_h);
    add_float_param ("h_just", &h_just);
    add_float_param ("v_just", &v_just);
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("off_clr", &off_clr.name);
    add_string_param ("disabled_clr", &disabled_clr.name);
    add_string_param ("text_clr", &text_clr.name);
    onStateChange = [this]
    {
        if (getState() != juce::Button::buttonOver)
            on_toggle_state_change.emit (getToggleState());
    };
    // Sets a caption from the default texts before any params arrive; on_params_applied sets it
    // again afterwards.
    update_text();
}

void TextToggleButton::update_text()
{
    // A non-empty text wins in both states. Otherwise on_text or off_text follows the toggle
    // state.
    setButtonText (text.isNotEmpty() ? text : getToggleState() ? on_text : off_text);
}

void TextToggleButton::resized()
{
    // group_id is truncated: 2.7 joins radio group 2, and 0 leaves the button in no group.
    setRadioGroupId ((int) group_id);
}

void TextToggleButton::on_params_applied()
{
    // Only the exact value "on" acts, turning the button on with a notification so listeners see
    // it. Any other value leaves the state alone, so this never turns a button off.
    if (state == "on")
        setToggleState (true, juce::sendNotification);
    update_text();
}

void TextToggleButton::buttonStateChanged()
{
    // Runs on hover and press changes as well, so both signals fire then too, not only when the
    // toggle flips.
    update_text();
    on_state_changed.emit();
    on_new_state.emit (getToggleState());
}

juce::String TextToggleButton::get_tooltip() const
{
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    if (tooltip.isNotEmpty())
        return tooltip;
    return "Button state is set to: " + getButtonText();
}

juce::Colour TextToggleButton::_state_colour (bool over, bool down) const
{
    if (! isEnabled())
        return disabled_clr.get();
    const bool on = getToggleState();
    const auto own = on ? on_clr.get() : off_clr.get();
    const auto other = on ? off_clr.get() : on_clr.get();
    // Pressing an off button, for example, shows the brightened on_clr.
    if (down)
        return brighter_of (other);
    return over ? brighter_of (own) : own;
}

juce::Justification TextToggleButton::_justification() const
{
    // Only the exact values -1 and 1 pick an edge; any other value, 0.5 included, centres on that
    // axis.
    const int h = h_just == -1.0f ? juce::Justification::left
                : h_just == 1.0f  ? juce::Justification::right
                                  : juce::Justification::horizontallyCentred;
    const int v = v_just == -1.0f ? juce::Justification::top
                : v_just == 1.0f  ? juce::Justification::bottom
                                  : juce::Justification::verticallyCentred;
    return juce::Justification (h | v);
}

void TextToggleButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto c = _state_colour (over, down);
    g.setColour (c);
    if (draw_circle > 0.5f)
    {
        // t is the ring's stroke as a share of H, u is the ring's size inside two strokes, and d
        // is the dot's diameter as a share of u. With H = 20 and the defaults, t = 1, u = 18 and d
        // = 12.6, placing the dot at 3.7.
        const float t = H * circle_thick;
        const float u = H - 2.0f * t;
        const float d = u * circle_diam;
        if (draw_text > 0.5f)
        {
            if (fix_text_clr > 0.5f)
                g.setColour (text_clr.get());
            g.setFont (font_of_height (g, H * text_h));
            // The caption starts 2 pixels right of an H-wide square kept for the circle; its width
            // is clamped at zero on narrow buttons.
            g.drawFittedText (getButtonText(), rounded (H + 2.0f, 0.0f, juce::jmax (W - H - 2.0f, 0.0f), H),
                              juce::Justification::left, 10);
        }
        g.setColour (c);
        g.fillEllipse ((u - d) / 2.0f + t, (u - d) / 2.0f + t, d, d);
        // While on, the ring is outlined in off_clr and only the dot shows the state colour.
        if (getToggleState())
            g.setColour (off_clr.get());
        g.drawEllipse (t, t, u, u, t);
    }
    else
    {
        if (draw_border > 0.0f)
            g.drawRect (0.0f, 0.0f, W, H, border_strength);
        if (draw_text > 0.5f)
        {
            g.setFont (font_of_height (g, H * text_h));
            g.drawFittedText (getButtonText(), rounded (0.0f, 0.0f, W, H), _justification(), 10);
        }
        if (underline > 0.0f && getToggleState())
        {
            // The bar is the caption width plus 10% of W, centred, and runs from (1 - underline_h)
            // of H to the bottom. With H = 30 and the default 0.1 it is 3 pixels tall from y = 27.
            const float b = g.getCurrentFont().getStringWidthFloat (getButtonText()) + 0.1f * W;
            const float y = (1.0f - underline_h) * H;
            g.fillRect ((W - b) / 2.0f, y, b, H - y);
        }
    }
    paint_background (*this, g, *this);
}

void RoundedTextButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // While on, a pill with radius H/2 is filled in on_clr and the caption uses text_clr. While
    // off there is no pill, and the caption itself takes off_clr, brightened on hover or press.
    if (getToggleState())
    {
        auto pill = on_clr.get();
        g.setColour (over || down ? brighter_of (pill) : pill);
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, H * 0.5f);
        g.setColour (text_clr.get());
    }
    else
    {
        auto off = off_clr.get();
        g.setColour (over || down ? brighter_of (off) : off);
    }
    g.setFont (font_of_height (g, H * text_h));
    g.drawFittedText (getButtonText(), rounded (0.0f, 0.0f, W, H), _justification(), 10);
}
}
