/*
 * The editor builds itself in a fixed order. It makes the components the layout script places by
 * id, registers the script's extra widget factories, sizes itself, binds widgets to parameters,
 * creates the page controllers and runs their init steps, then sets the default look-and-feel
 * colours and the background painter. on_tick drives the controllers only after construction has
 * finished, and it also watches keyboard focus and the high-contrast setting. on_layout_reloaded
 * binds the rebuilt widgets to their parameters again and passes the reload on to every
 * controller.
 */
#include "ui/framework/TheUi.h"

#include "engine/Model.h"
#include "engine/TheOut.h"
#include "params/ParamRegistry.h"
#include "processor/TheProcessor.h"
#include "ui/framework/OGL_Layout.h"
#include "ui/framework/Resources.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/modulation/ModSysUix.h"
#include "ui/pages/BlockStripUix.h"
#include "ui/pages/OscUix.h"
#include "ui/modulation/ModMatrixWidget.h"
#include "ui/modulation/ModSrcItemWidgets.h"
#include "ui/modulation/ModSrcValueWidget.h"
#include "model/TheModel.h"
#include "presets/PresetCollection.h"
#include "ui/pages/FreezeUix.h"
#include "ui/pages/MainTabUix.h"
#include "ui/pages/OtherUix.h"
#include "ui/pages/PresetUix.h"
#include "ui/pages/SaveUix.h"
#include "ui/pages/TheSetupUix.h"
#include "ui/pages/UndoUix.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "ui/widgets/BlockStripWidget.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/IrisDisplay.h"
#include "ui/widgets/LevelDisplays.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/MPEWidget.h"
#include "ui/widgets/PresetList.h"
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/StripWidget.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
    // An unknown name still yields a button around a null image. With two_images the one picture
    // fills both image slots.
    ImageActionButton* image_button (TheUi* editor, const char* image, bool two_images)
    {
        const auto picture = get_binary_image (image);
        if (two_images)
            return new ImageActionButton (editor, picture, picture, 0.8f, 0.9f, 1.0f);
        return new ImageActionButton (editor, picture, 0.8f, 0.9f, 1.0f);
    }
}

// Only "plugin_ui", which is the editor itself, is passed with false. Every widget that depends on
// the model gets a null source or an empty function when the model is missing.
void UiFactory::add_all_components (TheUi* editor)
{
    // Without the full model (a bare processor shell) the model's views are left empty and the
    // displays show nothing.
    const auto the_model = editor->get_the_model();
    // A null processor gives the MPE display a null instrument.
    auto* mpe = editor->the_processor != nullptr ? editor->the_processor->mpe_instrument.get() : nullptr;
    const LayoutGeometry g;

    editor->add_component ("plugin_ui", editor, false);
    // The id "ogl_master" must stay as it is, because enable_background_gradient looks the layout
    // up under it.
    editor->add_component ("ogl_master", new OGL_Layout (editor, *editor, editor->open_gl_disabled, g), true);
    // The whole main area takes dropped preset and pack files, without a visible zone.
    auto* main_rows = new VFileDropLayout (editor, g);
    main_rows->drop_zone_clr.name = "invisible";
    main_rows->text = "DROP TO LOAD PRESET";
    editor->add_component ("main_rows", main_rows, true);
    editor->add_component ("vexa_logo", image_button (editor, "vexa_logo_png", false), true);
    editor->add_component ("ombrex_logo", image_button (editor, "ombrex_logo_png", false), true);
    editor->add_component ("patch_layout", new HFileDropLayout (editor, g), true);
    editor->add_component ("patch_prev", image_button (editor, "prev_png", true), true);
    editor->add_component ("patch_next", image_button (editor, "next_png", true), true);
    editor->add_component ("mpe_display", new MPEWidget (editor, mpe), true);
    editor->add_component ("level_meter_L", new LevelDisplay (editor, the_model != nullptr ? the_model->out->meter_l : nullptr), true);
    editor->add_component ("level_meter_R", new LevelDisplay (editor, the_model != nullptr ? the_model->out->meter_r : nullptr), true);
    editor->add_component ("user_message", new UserMessageWidget (editor), true);
    editor->add_component ("tooltips", new ToolTipWidget (editor, &editor->get_settings()), true);
    editor->add_component ("midi_strip", new BlockStripWidget (editor, 4, "Click to add a MODULE for midi processing.",
                                                               the_model != nullptr ? the_model->midi_chain : nullptr), true);
    editor->add_component ("osc1_strip", new BlockStripWidget (editor, 3, "Click to add a MODULE for OSC Chain.",
                                                               the_model != nullptr ? the_model->get_osc_chain() : nullptr), true);
    editor->add_component ("fil_strip", new BlockStripWidget (editor, 3, "Click to add a MODULE for the Filter.",
                                                              the_model != nullptr ? the_model->get_fil_chain() : nullptr), true);
    editor->add_component ("fx1_strip", new BlockStripWidget (editor, 3, "Click to add a MODULE for FX.",
                                                              the_model != nullptr ? the_model->get_fx_chain() : nullptr), true);
    editor->add_component ("osc1_iris", new IrisDisplay (editor), true);
    std::function<juce::Array<float>()> positions;
    if (the_model != nullptr)
        positions = [weak_model = std::weak_ptr<TheModel> (the_model)] {
            const auto m = weak_model.lock();
            return m != nullptr ? m->get_voice_positions() : juce::Array<float>();
        };
    editor->add_component ("osc1_iris_pos", new IrisPosDisplay (editor, positions, the_model != nullptr ? the_model->get_param ("osc1_pos") : nullptr), true);
    editor->add_component ("osc1_layout", new File2DropLayout (editor, g), true);
    editor->add_component ("preset_notes", new TextEdit (editor), true);
    // This makes the ids exp1 to exp3, labelled E1 to E3.
    for (int n = 1; n <= 3; ++n)
        editor->add_component ("exp" + juce::String (n), new ModSrcExpItemWidget (editor, "E" + juce::String (n)), true);
    editor->add_component ("mod_matrix", new ModMatrixWidget (editor), true);
    std::shared_ptr<PresetCollection> favourites;
    // A negative result from has_collection means there is no "FAVED" collection, and then the
    // list gets a null pointer.
    if (the_model != nullptr && the_model->collection_group != nullptr && the_model->collection_group->has_collection ("FAVED") >= 0)
        favourites = the_model->collection_group->get_collection ("FAVED");
    editor->add_component ("preset_list", new PresetListWidget (editor, favourites), true);
    // This makes the ids browse_col_0 to browse_col_4.
    for (int i = 0; i < 5; ++i)
        editor->add_component ("browse_col_" + juce::String (i), new TagListWidget (editor), true);
    // Every get_binary_svg call parses a new drawing, so the two toggles below never share a
    // Drawable.
    editor->add_component ("fav_icon", new SvgToggleButton (editor, get_binary_svg ("fav_on_svg"), get_binary_svg ("fav_off_svg")), true);
    editor->add_component ("fav_only", new SvgToggleButton (editor, get_binary_svg ("fav_on_svg"), get_binary_svg ("fav_off_svg")), true);
    editor->add_component ("voice_indicator", new VoiceActivity (editor), true);
    editor->add_component ("wave_drag", new SvgActionButton (editor, get_binary_svg ("wave_drag_svg")), true);
    editor->add_component ("clip_ind", new ClipIndicator (editor, the_model != nullptr ? the_model->get_did_clip_fun() : std::function<int()>()), true);
    editor->add_component ("dice", image_button (editor, "dice_png", true), true);
    editor->add_component ("random", image_button (editor, "random_png", true), true);
    editor->add_component ("freeze_prev", image_button (editor, "prev_png", true), true);
    editor->add_component ("freeze_next", image_button (editor, "next_png", true), true);
    editor->add_component ("fork1", image_button (editor, "fork_png", true), true);
}

// Each lambda captures only the editor pointer and makes a new widget on every call, so the reader
// can create any number of widgets of one kind.
void UiFactory::add_factories (LayoutReader& reader, TheUi* editor)
{
    reader.add_factory ("Burger", [editor] { return new BurgerMenuButton (editor); });
    reader.add_factory ("CircleBtn", [editor] { return new SvgToggleButton (editor, get_binary_svg ("circle_svg")); });
    reader.add_factory ("RectBtn", [editor] { return new SvgToggleButton (editor, get_binary_svg ("rect_svg")); });
    reader.add_factory ("Power", [editor] { return new PowerButton (editor); });
    reader.add_factory ("RoundedBtn", [editor] { return new RoundedTextButton (editor); });
    reader.add_factory ("ModStrip", [editor] { return new StripWidget (editor, 7, "Click to add a modulation source."); });
    reader.add_factory ("ModSrcValue", [editor] { return new ModSrcValueWidget (editor, nullptr); });
    reader.add_factory ("RemoveBtn", [editor] { return new RemoveActionButton (editor); });
    reader.add_factory ("Freeze", [editor] { return new ImageActionButton (editor, get_binary_image ("freeze_png"), 0.8f, 0.9f, 1.0f); });
    reader.add_factory ("Gear", [editor] { return new ImageActionButton (editor, get_binary_image ("gear_png"), 0.8f, 0.9f, 1.0f); });
}

TheUi::TheUi (TheProcessor& p, juce::AudioProcessorValueTreeState& state, ControllerMaker make_controllers)
    : PluginUi (p, state, juce::File(), juce::File()), the_processor (&p), model (p.get_model().get())
{
    log ("TheUi ctor");
    // Components and factories are set up before the kit is handed to the layout reader.
    UiFactory::add_all_components (this);
    UiFactory::add_factories (layout_reader, this);
    layout_reader.add (kit);

    set_plugin_dim();
    // A layout reload then runs the colour updater's reload handler.
    layout_reader.on_reload = colour_updater.on_reload;

    auto* registry = model != nullptr ? model->param_registry.get() : nullptr;
    // An invalid tree is the context here. Without a model the registry is null, so nothing gets
    // bound, but the kit still emits _on_synced.
    kit.sync_widgets_to_params (juce::ValueTree(), registry);

    // A maker that is supplied replaces the default controllers entirely.
    if (make_controllers)
        make_controllers (*this, *uixs);
    else
        make_default_controllers (*this, *uixs);
    // Each controller runs all four init steps before the next one starts, in creation order. A
    // controller's init therefore sees the earlier controllers fully initialised and the later
    // ones not yet.
    for (auto& uix : uixs->uixs)
    {
        uix->init_respond_to_pluginstate();
        uix->init_respond_to_ui_state();
        uix->init_respond_to_useractions();
        uix->init_the_ui();
    }
    // get_mod_sys_uix logs "UixSet failed" and returns null when no such controller exists, so
    // this step is then skipped.
    if (auto* mod_sys = uixs->get_mod_sys_uix())
        mod_sys->update_crt_slider_label();

    // These colours are written into JUCE's process-wide default look-and-feel, so they reach
    // every component that draws with it.
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    const std::pair<int, const char*> colours[] = { { juce::TextButton::buttonColourId, "panel_back_clr" },
                                                    { juce::ComboBox::outlineColourId, "shade3" },
                                                    { juce::TextEditor::outlineColourId, "shade9" },
                                                    { juce::TextEditor::backgroundColourId, "shade1" },
                                                    { juce::TextEditor::textColourId, "shade8" },
                                                    { juce::TextEditor::highlightColourId, "shade4" } };
    // Each colour is read once as a value. A later colour reload in on_tick does not run this loop
    // again.
    for (auto [colour_id, name] : colours)
        lf.setColour (colour_id, NamedColour (name).get());

    enable_background_gradient();
    // on_tick does nothing until this flag is set, so an early tick cannot update controllers that
    // are only half built.
    constructed = true;
}

// The order of the adds fixes the order of init and update, and it decides which controller
// UixSet::get finds first for a type. The four block-strip controllers, for midi, osc, filter and
// fx in that order, exist only when there is a model.
void TheUi::make_default_controllers (TheUi& editor, UixSet& set)
{
    auto* the_model = editor.get_the_model().get();
    set.add (std::make_shared<MainTabUix> (&editor, the_model));
    set.add (std::make_shared<SaveUix> (&editor, the_model));
    set.add (std::make_shared<UndoUix> (&editor, the_model));
    set.add (std::make_shared<OtherUix> (&editor, the_model));
    set.add (std::make_shared<ModSysUix> (&editor, the_model));
    set.add (std::make_shared<OscUix> (&editor, the_model));
    if (the_model != nullptr)
        for (const auto& strip : std::vector<std::shared_ptr<BlockStripState>> { the_model->midi_strip, the_model->osc_strip,
                                                                                  the_model->fil_strip, the_model->fx_strip })
            set.add (std::make_shared<BlockStripUix> (&editor, strip));
    set.add (std::make_shared<TheSetupUix> (&editor, the_model));
    set.add (std::make_shared<PresetUix> (&editor, the_model));
    set.add (std::make_shared<FreezeUix> (&editor, the_model));
}

TheUi::~TheUi()
{
    log ("TheUi dtor ...");
    // Open popup menus are closed before the signal connections are cut.
    juce::PopupMenu::dismissAllActiveMenus();
    unlink_all();
}

void TheUi::enable_background_gradient()
{
    // The call returns silently when "ogl_master" is missing or is not an OGL_Layout, and the
    // background then stays unpainted by this code.
    auto* master = dynamic_cast<OGL_Layout*> (kit.get ("ogl_master"));
    if (master == nullptr)
        return;
    // The painter reads high_contrast each time it paints, and assigning it again replaces the
    // earlier one. The gradient is radial, from "gradient_top" at the top middle to back_clr at
    // the bottom middle. At 800 by 600 the centre is at (400, 0) and the radius is 600 pixels.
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
    // A reload may have made new widgets, so they are bound to their parameters again, the same
    // way as in the constructor.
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
    // This reacts once per change of focus. Components registered in a kit get their id as their
    // name, so an unnamed Layoutable that takes focus sends it back to the editor.
    if (focused != last_focused)
    {
        last_focused = focused;
        if (auto* l = dynamic_cast<Layoutable*> (focused); l != nullptr && focused->getName().isEmpty())
            grabKeyboardFocus();
    }

    // The setting is read on every tick. When it changes, the background, the alpha, the static
    // ColourRegistry flag and the reloaded colours all switch before the repaint.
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
