#pragma once

#include "core/Logging.h"
#include "core/UserMessage.h"
#include "ui/framework/LayoutReader.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/framework/Selection.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/UixSet.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The base of the plug-in's editor window and the root of its layout tree: colours, layout
// script, the kit "plugin_ui", selection groups, controllers, the shared look-and-feel, the
// editor's size and scale, and its 50 ms tick. Message thread only.
namespace vexa
{
class PluginProcessor;
class Model;
class TheModel;
class PluginParam;
class VexaUndoManager;
class LookAndFeel;
class SavePresetDialog;
class FileExistsDialog;

class PluginUi : public juce::AudioProcessorEditor, public Layoutable, public juce::Timer, public Logging
{
public:
    PluginUi (PluginProcessor& processor, juce::AudioProcessorValueTreeState& value_tree_state,
              const juce::File& colour_file, const juce::File& layout_file);
    ~PluginUi() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override { return on_key (key); }
    void resized() override;
    void timerCallback() override { on_tick(); }

    virtual bool on_key (const juce::KeyPress&) { return false; }
    virtual void on_empty_hook() {}
    virtual void on_layout_reloaded() = 0;
    virtual void on_tick() {}

    std::shared_ptr<TheModel> get_the_model() const;
    std::shared_ptr<Model> get_model() const;
    juce::PropertiesFile& get_settings() const;
    void add_component (const juce::String& id, juce::Component* component, bool owned);
    juce::Component* find_widget_for_param (const juce::String& param_id);
    juce::Component* find_widget_for (const std::shared_ptr<PluginParam>& param);
    bool bring_up (juce::Component* component);
    void select_param_widget (const juce::String& param_id);
    void show_error_message (const juce::String& text);
    void show_message (const juce::String& text);
    // An error or an info line as the message says; an empty message shows nothing.
    void show_user_message (const UserMessage::Msg& message);
    int get_popup_item_height() const { return getHeight() / 30; }
    std::shared_ptr<SelectionGroup> get_selection_group (const juce::String& name) { return selection_groups.get_selection_group (name); }
    void add_to_selection_group (const juce::String& name, juce::Component* component) { selection_groups.add_to_selection_group (name, component); }
    void start_uikit_updater();

    // Size and scale: heights are scales of 800 px, widths the height times the kit's aspect ratio.
    void set_plugin_dim();
    juce::Rectangle<int> max_area();
    void set_ui_scale (float scale);
    void store_crt_ui_dimensions();
    void store_ui_scale (double scale);

    // The process's shared look-and-feel while an editor is open; null otherwise.
    static LookAndFeel* get_shared_look_and_feel();

    static constexpr int base_height = 800;

    ColourRegistryUpdater colour_updater;
    LayoutReader layout_reader;
    SelectionGroups selection_groups;
    UiKit kit { "plugin_ui" };
    juce::AudioProcessorValueTreeState& value_tree_state;
    PluginProcessor* processor;
    VexaUndoManager* undo_manager;
    bool open_gl_disabled = true;
    std::shared_ptr<UixSet> uixs = std::make_shared<UixSet>();
    // The panels laid over the main area: a new save dialog for every save, one file-exists
    // question made on first use and reused.
    std::shared_ptr<SavePresetDialog> save_preset_dialog;
    std::shared_ptr<FileExistsDialog> file_exists_dialog;
    bool should_store_size = false;
    bool high_contrast = false;
    juce::Component* last_focused = nullptr;
    bool file_drag_hover = false;
    int size_factor = 2;
    LookAndFeel* look_and_feel = nullptr;

private:
    void _release_look_and_feel();
};
}
