#pragma once

#include "core/VexaUndoManager.h"
#include "params/PluginParam.h"
#include "presets/SubPresets.h"
#include "ui/framework/UiKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The sub-presets of one editor panel: its menu (save the panel's values under a new name, then
// the factory and the user presets of the panel's group) and applying a chosen preset in one undo
// step. Lives as long as its panel. Message thread only.
namespace vexa
{
class SubPresetHandler
{
public:
    // editor: the plug-in's editor component, whose height sets the menu's item height.
    SubPresetHandler (juce::Component* editor, const juce::String& group, UiKit* ui_kit, const juce::StringArray& ids,
                      const juce::File& user_library, const juce::File& factory_library,
                      VexaUndoManager* undo_manager);

    // Builds the menu anew from both files and shows it asynchronously at the target.
    void show_popup (juce::Component* target);
    // The menu show_popup shows: every entry carries its own action.
    juce::PopupMenu make_menu (juce::Component* target);

    // The parameter of the control with that id ("#" replaced by instance_text), or null when the
    // control is missing or bound to nothing.
    std::shared_ptr<PluginParam> find_param (const juce::String& id) const;
    // Stores the panel's current values; nothing is written without a name or a control found.
    void save_as (SubPresets& library, const juce::String& name);
    // Sets the listed controls the panel has and resets its other controls, as one undo step.
    void apply_sub_preset (const SubPreset& preset);
    // Asks for a name in a modal window, then save_as with the cleaned name.
    void show_save_dialog (SubPresets& library, juce::Component* target);

    UiKit* ui_kit;
    juce::StringArray param_ids;
    SubPresets user_lib;
    SubPresets factory_lib;
    juce::String group;
    VexaUndoManager* undo_manager;
    juce::String instance_text;
    juce::Component* editor;

private:
    void _add_presets (SubPresets& library, juce::PopupMenu& menu, bool separator_first);
    void _add_save_as (SubPresets& library, juce::PopupMenu& menu, const juce::String& text, juce::Component* target);

    // Expires with the handler, so the menu's actions and a modal dialog's return that outlive the
    // panel touch nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool> (true);
};
}
