#include "ui/framework/TheUi.h"

#include "engine/Model.h"
#include "params/ParamRegistry.h"
#include "processor/TheProcessor.h"
#include "ui/framework/OGL_Layout.h"
#include "ui/framework/Resources.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/modulation/ModSysUix.h"
#include "ui/pages/MainTabUix.h"
#include "ui/pages/OtherUix.h"
#include "ui/pages/TheSetupUix.h"
#include "ui/pages/UndoUix.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/MPEWidget.h"
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/StripWidget.h"

namespace vexa
{
void UiFactory::add_all_components (TheUi* editor)
{
    editor->add_component ("plugin_ui", editor, false);
    editor->add_component ("ogl_master", new OGL_Layout (editor, *editor, editor->open_gl_disabled, LayoutGeometry {}), true);
    editor->add_component ("main_rows", new V_Layout (editor, LayoutGeometry {}), true);
    editor->add_component ("vexa_logo", new ImageActionButton (editor, get_binary_image ("vexa_logo_png"), 0.8f, 0.9f, 1.0f), true);
    editor->add_component ("mpe_display", new MPEWidget (editor, editor->the_processor->mpe_instrument.get()), true);
    editor->add_component ("user_message", new UserMessageWidget (editor), true);
    editor->add_component ("preset_notes", new TextEdit (editor), true);
    editor->add_component ("wave_drag", new SvgActionButton (editor, get_binary_svg ("wave_drag_svg")), true);
}

void UiFactory::add_factories (LayoutReader& reader, TheUi* editor)
{
    reader.add_factory ("Burger", [editor] { return new BurgerMenuButton (editor); });
    reader.add_factory ("CircleBtn", [editor] { return new SvgToggleButton (editor, get_binary_svg ("circle_svg")); });
    reader.add_factory ("RectBtn", [editor] { return new SvgToggleButton (editor, get_binary_svg ("rect_svg")); });
    reader.add_factory ("Power", [editor] { return new PowerButton (editor); });
    reader.add_factory ("RoundedBtn", [editor] { return new RoundedTextButton (editor); });
    reader.add_factory ("ModStrip", [editor] { return new StripWidget (editor, 7, "Click to add a modulation source."); });
    reader.add_factory ("RemoveBtn", [editor] { return new RemoveActionButton (editor); });
    reader.add_factory ("Freeze", [editor] { return new ImageActionButton (editor, get_binary_image ("freeze_png"), 0.8f, 0.9f, 1.0f); });
    reader.add_factory ("Gear", [editor] { return new ImageActionButton (editor, get_binary_image ("gear_png"), 0.8f, 0.9f, 1.0f); });
}

TheUi::TheUi (TheProcessor& p, juce::AudioProcessorValueTreeState& state, ControllerMaker make_controllers)
    : PluginUi (p, state, juce::File(), juce::File()), the_processor (&p), model (p.get_model().get())
{
    log ("TheUi ctor");
    UiFactory::add_all_components (this);
    UiFactory::add_factories (layout_reader, this);
    layout_reader.add (kit);

    set_plugin_dim();
    layout_reader.on_reload = colour_updater.on_reload;

    auto* registry = model != nullptr ? model->param_registry.get() : nullptr;
    kit.sync_widgets_to_params (juce::ValueTree(), registry);

    if (make_controllers)
        make_controllers (*this, *uixs);
    else
        make_default_controllers (*this, *uixs);
    for (auto& uix : uixs->uixs)
    {
        uix->init_respond_to_pluginstate();
        uix->init_respond_to_ui_state();
        uix->init_respond_to_useractions();
        uix->init_the_ui();
    }
    if (auto* mod_sys = uixs->get_mod_sys_uix())
        mod_sys->update_crt_slider_label();

    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    const std::pair<int, const char*> colours[] = { { juce::TextButton::buttonColourId, "panel_back_clr" },
                                                    { juce::ComboBox::outlineColourId, "shade3" },
                                                    { juce::TextEditor::outlineColourId, "shade9" },
                                                    { juce::TextEditor::backgroundColourId, "shade1" },
                                                    { juce::TextEditor::textColourId, "shade8" },
                                                    { juce::TextEditor::highlightColourId, "shade4" } };
    for (auto [colour_id, name] : colours)
        lf.setColour (colour_id, NamedColour (name).get());

    enable_background_gradient();
    constructed = true;
}

void TheUi::make_default_controllers (TheUi& editor, UixSet& set)
{
    auto* the_model = editor.get_the_model().get();
    set.add (std::make_shared<MainTabUix> (&editor, the_model));
    set.add (std::make_shared<UndoUix> (&editor, the_model));
    set.add (std::make_shared<OtherUix> (&editor, the_model));
    set.add (std::make_shared<ModSysUix> (&editor, the_model));
    set.add (std::make_shared<TheSetupUix> (&editor, the_model));
}

TheUi::~TheUi()
{
    log ("TheUi dtor ...");
    juce::PopupMenu::dismissAllActiveMenus();
    unlink_all();
}

void TheUi::enable_background_gradient()
{
    auto* master = dynamic_cast<OGL_Layout*> (kit.get ("ogl_master"));
    if (master == nullptr)
        return;
    master->background_painter = [this] (juce::Graphics& g, OGL_Layout& layout)
    {
        if (high_contrast)
        {
            g.fillAll (juce::Colour (0xFF000000u));
            return;
        }
        const float w = (float) layout.getWidth(), h = (float) layout.getHeight();
        g.setGradientFill (juce::ColourGradient (NamedColour ("gradient_top").get(), w / 2.0f, 0.0f, layout.back_clr.get(),
                                                 w / 2.0f, h, true));
        g.fillAll();
    };
}

void TheUi::on_layout_reloaded()
{
    kit.sync_widgets_to_params (juce::ValueTree(), model != nullptr ? model->param_registry.get() : nullptr);
    for (auto& uix : uixs->uixs)
        uix->on_layout_reloaded();
}

void TheUi::on_tick()
{
    if (! constructed)
        return;
    for (auto& uix : uixs->uixs)
        uix->update();

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != last_focused)
    {
        last_focused = focused;
        if (auto* l = dynamic_cast<Layoutable*> (focused); l != nullptr && focused->getName().isEmpty())
            grabKeyboardFocus();
    }

    const bool hcm = get_settings().getBoolValue ("HighContrastMode", false);
    if (hcm != high_contrast)
    {
        high_contrast = hcm;
        enable_background_gradient();
        apply_alpha (true);
        ColourRegistry::high_contrast = hcm;
        colour_updater.reload();
        repaint();
    }
}
}
