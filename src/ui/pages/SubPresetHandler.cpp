/*
 * Builds and acts on one panel's sub-preset menu. make_menu puts the save entry first, then the
 * factory presets and, after a separator when there are any, the user presets; each entry is a
 * closure that checks the _alive token before touching the handler. Saving reads the bound
 * parameter of each listed id through find_param and hands the result to the user library, whose
 * notice the editor shows. Applying sets the stored values and resets the panel's other controls
 * between begin_transaction and end_transaction.
 */
#include "ui/pages/SubPresetHandler.h"

#include "ui/framework/PluginUi.h"
#include "ui/pages/PresetNameDialog.h"
#include "ui/widgets/ParamBinding.h"

namespace vexa
{
SubPresetHandler::SubPresetHandler (juce::Component* editor_, const juce::String& group_, UiKit* ui_kit_,
                                    const juce::StringArray& ids, const juce::File& user_library,
                                    const juce::File& factory_library, VexaUndoManager* undo_manager_)
    : ui_kit (ui_kit_),
      param_ids (ids),
      user_lib (user_library),
      factory_lib (factory_library),
      group (group_),
      undo_manager (undo_manager_),
      editor (editor_)
{
}

void SubPresetHandler::show_popup (juce::Component* target)
{
    // The item height is one thirtieth of the editor's height, for example 600 px gives 20;
    // without an editor 0 is passed.
    const int item_height = editor != nullptr ? editor->getHeight() / 30 : 0;
    make_menu (target).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target).withStandardItemHeight (item_height));
}

juce::PopupMenu SubPresetHandler::make_menu (juce::Component* target)
{
    juce::PopupMenu menu;
    _add_save_as (user_lib, menu, "SAVE SUB-PRESET AS ...", target);
    menu.addSeparator();
    // Factory presets follow the separator below the save entry directly, so they add no separator
    // of their own.
    _add_presets (factory_lib, menu, false);
    _add_presets (user_lib, menu, true);
    return menu;
}

void SubPresetHandler::_add_presets (SubPresets& library, juce::PopupMenu& menu, bool separator_first)
{
    const auto presets = library.read (group);
    // An empty library adds no separator, so no empty section appears in the menu.
    if (! presets.isEmpty() && separator_first)
        menu.addSeparator();
    for (const auto& preset : presets)
    {
        if (! preset.is_valid())
            continue;
        std::weak_ptr<bool> alive = _alive;
        // The preset is captured by value, so the entry keeps its own copy after the list read
        // here is gone.
        menu.addItem (preset.name, [this, alive, preset] {
            if (! alive.expired())
                apply_sub_preset (preset);
        });
    }
}

void SubPresetHandler::_add_save_as (SubPresets& library, juce::PopupMenu& menu, const juce::String& text,
                                     juce::Component* target)
{
    std::weak_ptr<bool> alive = _alive;
    juce::Component::SafePointer<juce::Component> safe_target (target);
    // library is one of this handler's members, so the reference is guarded by the same alive
    // check as this; safe_target becomes null if the target is deleted before the entry is chosen.
    menu.addItem (text, [this, alive, &library, safe_target] {
        if (! alive.expired())
            show_save_dialog (library, safe_target.getComponent());
    });
}

std::shared_ptr<PluginParam> SubPresetHandler::find_param (const juce::String& id) const
{
    if (ui_kit == nullptr)
        return nullptr;
    // The '#' in an id is replaced by instance_text, so 'cutoff#' with instance_text '2' looks up
    // 'cutoff2'; a control that is not a ParamBinding gives null.
    if (const auto* bound = dynamic_cast<const ParamBinding*> (ui_kit->find (id.replace ("#", instance_text))))
        return bound->get_bound_param();
    return nullptr;
}

void SubPresetHandler::save_as (SubPresets& library, const juce::String& name)
{
    SubPreset preset { group, name, {}, {} };
    // Only ids whose control is found are stored, so the id and value lists stay parallel and may
    // be shorter than param_ids.
    for (const auto& id : param_ids)
        if (const auto param = find_param (id))
        {
            preset.param_ids.add (id);
            preset.values.add ((double) param->get_value());
        }
    const auto notice = library.add (preset);
    if (auto* ui = dynamic_cast<PluginUi*> (editor))
        ui->show_user_message (notice);
}

void SubPresetHandler::apply_sub_preset (const SubPreset& preset)
{
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Used Subpreset from " + group + "::" + preset.name);

    for (int i = 0; i < preset.param_ids.size(); ++i)
    {
        const auto& id = preset.param_ids[i];
        // Stored ids that this panel does not list are skipped, so a preset saved from a longer
        // list cannot reach other controls.
        if (! param_ids.contains (id))
            continue;
        if (const auto param = find_param (id))
            param->set_value ((float) preset.values[i]);
    }
    // Listed controls the preset lacks go back to their defaults, so the panel ends up matching
    // the preset instead of keeping old values.
    for (const auto& id : param_ids)
        if (! preset.param_ids.contains (id))
            if (const auto param = find_param (id))
                param->reset_to_default();

    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

void SubPresetHandler::show_save_dialog (SubPresets& library, juce::Component* target)
{
    juce::AlertWindow window (group, "ENTER THE NAME OF THE PRESET:", juce::MessageBoxIconType::QuestionIcon, target);
    apply_alert_colours (window, juce::LookAndFeel::getDefaultLookAndFeel(), sub_preset_alert_colours);
    window.addTextEditor ("preset_name", "NEW PRESET", {});
    window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("CANCEL", -1, juce::KeyPress (juce::KeyPress::escapeKey));

    std::weak_ptr<bool> alive = _alive;
#if JUCE_MODAL_LOOPS_PERMITTED
    const int result = window.runModalLoop();
#else
    // Without modal loops the result is -1, the CANCEL code, so nothing is saved.
    const int result = -1;
#endif
    // The host may have closed the editor, and with it this panel, while the window was open.
    if (alive.expired())
        return;
    // OK gives 1 and CANCEL or Escape gives -1; deliver_preset_name gets that code together with
    // the typed text.
    deliver_preset_name (result, window.getTextEditorContents ("preset_name"),
                         [this, &library] (const juce::String& name) { save_as (library, name); });
}
}
