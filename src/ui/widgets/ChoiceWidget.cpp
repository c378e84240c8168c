#include "ui/widgets/ChoiceWidget.h"

#include "ui/framework/PaintBackground.h"

namespace vexa
{
ChoiceWidget::ChoiceWidget (PluginUi* root_ui) : Layoutable (root_ui, *this, LayoutGeometry {}), Syncable (static_cast<Layoutable&> (*this))
{
    add_string_param ("dot_on_clr", &dot_on_clr.name);
    add_string_param ("dot_off_clr", &dot_off_clr.name);
    add_string_param ("text_clr", &text_clr.name);
    add_string_param ("text_off_clr", &text_off_clr.name);
    add_float_param ("text_h", &text_h);
    add_float_param ("dot_area_h", &dot_area_h);
    add_float_param ("dot_size", &dot_size);
    add_float_param ("zero_is_off", &zero_is_off);
    add_float_param ("as_switch", &as_switch);
    observer._on_mouse_down.connect (this, &ChoiceWidget::on_click);
}

ChoiceWidget::~ChoiceWidget()
{
    unlink_all();
}

void ChoiceWidget::sync_to (std::shared_ptr<PluginParam> new_param, VexaUndoManager* undo)
{
    param = std::move (new_param);
    syncer.reset();
    if (param != nullptr)
    {
        syncer = std::make_shared<FloatValueSyncer> (param->float_value, undo);
        syncer->_on_float_value_changed.connect_async (this, &ChoiceWidget::_on_value);
        if (param->description.description.isNotEmpty())
            set_tooltip (param->description.description);
    }
    repaint();
}

int ChoiceWidget::num_choices() const
{
    return param != nullptr ? param->description.choices.size() : 0;
}

int ChoiceWidget::get_choice() const
{
    return param != nullptr ? param->get_int_value() : 0;
}

bool ChoiceWidget::in_switch_mode() const
{
    // Switch mode needs exactly two choices; with any other count the dots show even when
    // "as_switch" is set.
    return as_switch > 0.5f && param != nullptr && num_choices() == 2;
}

void ChoiceWidget::make_choice (int index)
{
    if (syncer == nullptr)
        return;
    syncer->set_value_with_gesture ((float) index);
    changed.emit();
}

void ChoiceWidget::on_click()
{
    // A parameter without choices has nothing to step to.
    if (param == nullptr || num_choices() == 0)
        return;
    if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
    {
        juce::PopupMenu menu;
        const auto& choices = param->description.choices;
        // The menu outlives this call, so each item holds a SafePointer and does nothing if the
        // widget is deleted before the pick.
        juce::Component::SafePointer<ChoiceWidget> self (this);
        for (int i = 0; i < choices.size(); ++i)
            menu.addItem (choices[i], true, false, [self, i]
                          {
                              if (self != nullptr)
                                  self->make_choice (i);
                          });
        auto options = juce::PopupMenu::Options().withTargetComponent (this).withDeletionCheck (*this);
        // Item height follows the window: a 600 pixel top-level component gives 20 pixel items.
        if (auto* top = getTopLevelComponent(); top != nullptr && top->getHeight() >= 30)
            options = options.withStandardItemHeight (top->getHeight() / 30);
        menu.showMenuAsync (options);
        return;
    }
    // A left click cycles and wraps: choice 2 of 3 goes to 0.
    make_choice ((get_choice() + 1) % num_choices());
}

void ChoiceWidget::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const bool as_sw = in_switch_mode();
    // The bottom dot_area_h of the height holds the dots and the rest the caption; switch mode
    // gives the caption all of it. With H = 50 and 0.2, the text is 40 tall and the dots sit from
    // y = 40.
    const float top = (1.0f - dot_area_h) * H;
    const float dh = juce::jmax (H - top, 0.0f);
    const float th = as_sw ? H : juce::jmax (H - dot_area_h * H, 0.0f);

    juce::Colour colour = text_clr.get();
    if (as_sw && param->get_value01() <= 0.5f)
        colour = text_off_clr.get();
    g.setColour (colour);
    g.setFont (juce::Font (juce::jmax (2.0f, th * text_h)));

    juce::String shown ("???");
    if (param != nullptr)
        shown = param->description.choices[get_choice()];
    g.drawFittedText (shown, juce::Rectangle<int> (0, 0, juce::roundToInt (W), juce::roundToInt (th)), juce::Justification::centred,
                      10, 0.0f);

    if (! as_sw && param != nullptr)
    {
        const int n = num_choices(), c = get_choice();
        const float s = dh * dot_size, p = (dh - s) / 2.0f;
        for (int i = 0; i < n; ++i)
        {
            g.setColour (i == c ? dot_on_clr.get() : dot_off_clr.get());
            // Each dot is centred in a dh-wide cell, and the row of cells is centred. With W =
            // 100, n = 3, dh = 10 and dot_size 0.5, the dots are 5 wide at x = 37.5, 47.5 and
            // 57.5.
            g.fillEllipse ((float) i * dh + (W - (float) n * dh) / 2.0f + p, top + p, s, s);
        }
    }
    paint_background (*this, g, *this);
}
}
