/*
 * Drives the patch bar from the sound's state and the user's clicks. init_the_ui limits the name
 * label's characters and length and shows the current name. init_respond_to_pluginstate keeps that
 * label and the state's current preset file in step with later changes.
 * init_respond_to_useractions wires the bar's buttons to loads, steps and menus, and makes the
 * main rows a drop zone whose three callbacks test the dragged list the same way. update recolours
 * SAVE between its clean and dirty looks, and menu work is handed to the PatchBarMenus member.
 */
#include "ui/pages/SaveUix.h"

#include "core/TheState.h"
#include "model/TheModel.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetLocation.h"
#include "presets/PresetPacks.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
// Returns early while the button already has the wanted colour, so it repaints only when the dirty
// flag flips; for example, going from clean to dirty turns shade5 into save_alert and the border
// strength from 1 to 2.
void SaveUix::update()
{
    if (model == nullptr)
        return;
    const bool dirty = model->state->is_dirty();
    const juce::String wanted = dirty ? "save_alert" : "shade5";
    auto* button = get<TextActionButton> ("save_patch");
    if (button == nullptr || button->text_clr.name == wanted)
        return;
    button->text_clr = NamedColour (wanted);
    button->border_strength = dirty ? 2.0f : 1.0f;
    button->repaint();
}

void SaveUix::init_respond_to_pluginstate()
{
    if (model == nullptr)
        return;
    // The label follows each later change of the state's name; init_the_ui only shows the name at
    // that moment.
    model->state->_on_patch_name_change.add_connection (this, [this] { set_label_text ("patch_name", model->state->get_patch_name()); });
    // Keeps the state's current preset file equal to the model's patch file whenever the file name
    // changes.
    on_patch_filename_changed (this, [this] { model->state->current_preset_file = model->get_patch_file(); });
}

void SaveUix::init_respond_to_useractions()
{
    if (auto* l = get<Layoutable> ("save_patch"))
        l->observer._on_mouse_down.add_connection (this, [this] { do_save(); });
    // An edited name goes through set_patch_name rather than staying in the label, so the state
    // holds it too.
    on_label_text_edited ("patch_name", [this] (juce::String text) { set_patch_name (text); });
    if (auto* l = get<Layoutable> ("patch_burger"))
        l->observer._on_mouse_down.add_connection (this, [this] { show_main_menu(); });
    if (auto* l = get<Layoutable> ("presets_burger"))
        l->observer._on_mouse_down.add_connection (this, [this]
        {
            show_presets_menu ([this] (juce::File file)
            {
                // Loads by full path first, then moves the browser to the file; the browser step
                // is skipped when the model or its browser is absent.
                load_preset_file (file.getFullPathName(), {});
                if (model != nullptr && model->preset_browser != nullptr)
                    model->preset_browser->show_location (file, true, true);
            });
        });
    // INIT reacts to the left button only, while the other buttons here take any mouse-down.
    if (auto* l = get<Layoutable> ("init"))
        l->observer._on_left_mouse_down.add_connection (this, [this] { load_init(); });
    if (auto* l = get<Layoutable> ("patch_prev"))
        l->observer._on_mouse_down.add_connection (this, [this] { load_previous_preset(); });
    if (auto* l = get<Layoutable> ("patch_next"))
        l->observer._on_mouse_down.add_connection (this, [this] { load_next_preset(); });

    // The three callbacks run the same tests in the same order, preset before pack, so the shown
    // text always matches what a drop will do.
    if (auto* zone = get<VFileDropLayout> ("main_rows"))
    {
        zone->is_interested_in_files = [] (const juce::StringArray& files) { return is_interested_in (files); };
        zone->text_for_files = [] (const juce::StringArray& files) { return drop_text_for (files); };
        zone->on_files_dropped = [this] (const juce::StringArray& files) { on_files_dropped (files); };
    }
}

void SaveUix::init_the_ui()
{
    if (auto* name = get<TextLabel> ("patch_name"))
    {
        // Names keep only letters, digits, space and _ . + -, with a max_len of 36.
        name->allowed_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";
        name->max_len = 36.0f;
    }
    if (model != nullptr)
        set_label_text ("patch_name", model->state->get_patch_name());
}

void SaveUix::load_init()
{
    if (model == nullptr)
        return;
    model->load_init_patch ({});
    // The load marks the state dirty from the message loop; the clean mark has to come after it.
    juce::WeakReference<Receiver> alive (this);
    // The weak reference turns the posted call into nothing if this bar is gone before the message
    // loop runs it.
    juce::MessageManager::callAsync ([alive, this]
    {
        if (alive != nullptr)
            model->state->set_dirty (false);
    });
}

void SaveUix::install_pack (const juce::File& pack)
{
    menus.install_pack (pack);
}

void SaveUix::show_main_menu()
{
    menus.show_main_menu();
}

void SaveUix::show_presets_menu (std::function<void (juce::File)> on_choose)
{
    menus.show_presets_menu (std::move (on_choose));
}

bool SaveUix::is_interested_in (const juce::StringArray& files)
{
    return is_preset_file_list (files) || is_pack_file_list (files);
}

juce::String SaveUix::drop_text_for (const juce::StringArray& files)
{
    if (is_preset_file_list (files))
        return "DROP TO LOAD PRESET";
    if (is_pack_file_list (files))
        return "DROP TO INSTALL PACK";
    return "INVALID FILE";
}

void SaveUix::on_files_dropped (const juce::StringArray& files)
{
    // A list that passes both tests is loaded as a preset; a list that passes neither is ignored.
    if (is_preset_file_list (files))
        load_preset_file (files[0], {});
    else if (is_pack_file_list (files))
        install_pack (juce::File (files[0]));
}
}
