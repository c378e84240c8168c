#pragma once

#include "core/Signal.h"
#include "ui/framework/PluginUi.h"
#include "ui/framework/UixSet.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The common base of the editor's page controllers: it keeps the editor and the model and offers
// what every controller needs to find widgets by id, set their state, connect their events, reach
// parameters and undo, and show menus. Message thread only.
namespace vexa
{
class TheModel;
class PluginParam;
class LfoFreq;

class TheUixBase : public Uix, public Receiver
{
public:
    explicit TheUixBase (PluginUi* editor);
    TheUixBase (PluginUi* editor, TheModel* model);
    ~TheUixBase() override;

    UiKit* get_uikit() override;

    // The widget with this id as T; null (and "UixSet failed") when it is missing or of another kind.
    template <typename T>
    T* get (const juce::String& id)
    {
        auto* kit = get_uikit();
        auto* result = kit != nullptr ? dynamic_cast<T*> (kit->get (id)) : nullptr;
        if (result == nullptr)
            log_static_error ("UixSet failed");
        return result;
    }

    void set_label_text (const juce::String& id, const juce::String& text);
    void set_slider_text (const juce::String& slider_id, const juce::String& text);
    void set_layout_property (const juce::String& id, const juce::String& key, const juce::String& value);
    void set_tooltip (const juce::String& id, const juce::String& text);
    void set_visible (const juce::String& id, bool visible);
    void set_grayed_out (const juce::String& id, bool grayed);
    void set_label_colour (const juce::String& label_id, const juce::String& colour_name);
    void set_button_text_colour (const juce::String& button_id, const juce::String& colour_name);
    // The help line shows the remembered widget's text again at its next tick, button held or not.
    void flag_tooltip_widget();
    void connect_user_message_widget (const juce::String& id);

    void on_click (const juce::String& id, Receiver* receiver, std::function<void()> fn);
    void on_click (const juce::String& id, std::function<void()> fn) { on_click (id, this, std::move (fn)); }
    void on_right_mouse_down (const juce::String& id, Receiver* receiver, std::function<void()> fn);
    void on_right_mouse_down (const juce::String& id, std::function<void()> fn) { on_right_mouse_down (id, this, std::move (fn)); }
    void on_mouse_up (const juce::String& id, Receiver* receiver, std::function<void()> fn);
    void on_label_text_edited (const juce::String& label_id, std::function<void (juce::String)> fn);
    void on_param_change (const juce::String& param_id, std::function<void()> fn);
    void on_patch_filename_changed (Receiver* receiver, std::function<void()> fn);
    // Greys the widget out while the switch parameter is off; the widget never writes it.
    void connect_on_off (const juce::String& param_id, const juce::String& widget_id);

    void set_param_value (const juce::String& id, float value01);
    void set_param_real_value (const juce::String& id, double value);
    double get_param_value (const juce::String& id);
    bool is_param_on (const juce::String& id);
    bool is_param_off (const juce::String& id) { return ! is_param_on (id); }

    void begin_transaction (const juce::String& name);
    void end_transaction();
    void log (const juce::String& text) const;
    void log_instance_error (const juce::String& text) const;
    void show_info_message (const juce::String& text);
    void show_error_message (const juce::String& text);
    void set_patch_name (const juce::String& name);

    void run_popup (juce::PopupMenu& menu, juce::Component* target, int columns);
    // Where the desktop is asked; tests put their own answers in. Empty means the real desktop.
    struct DesktopSeams
    {
        std::function<void (juce::PopupMenu&, juce::Component*, int)> show_popup;
        std::function<juce::Component*()> component_under_mouse;
        std::function<bool()> right_button_down;
    };
    static inline DesktopSeams desktop;
    static juce::Component* get_component_under_mouse();
    static bool is_right_button_down();
    void run_popup_at (juce::PopupMenu& menu, const juce::String& target_id, int columns);
    static bool is_alternate_click();
    // Tempos 20 to 199; a choice turns the sync switch off in the same transaction.
    void show_bpm_popup (const juce::String& target_id, const juce::String& sync_param_id, const juce::String& bpm_param_id,
                         const juce::String& undo_name);
    juce::PopupMenu make_bpm_menu (const juce::String& sync_param_id, const juce::String& bpm_param_id, const juce::String& undo_name);
    // The tempo-synced rates in five columns (four without the rates longer than 4 bars).
    void show_rate_popup (const juce::String& target_id, const juce::String& slider_id, const juce::String& undo_name, bool up_to_4_bars);
    juce::PopupMenu make_rate_menu (const juce::String& slider_id, const juce::String& undo_name, bool up_to_4_bars);
    void add_slider_context_menu_on_right_mouse_down (const juce::String& slider_id, juce::Component* target,
                                                      const juce::StringArray& names, const juce::Array<float>& values);

    void enable_slider_values (const juce::String& slider_id);
    void enable_slider_values_with (const juce::String& slider_id, std::function<juce::String (float)> conversion);
    void show_slider_values_always (const juce::String& slider_id, const juce::String& prefix, const juce::String& suffix);
    // The slider's label shows the LFO's rate while it is dragged (always, for the second form):
    // a sync name while synced, else the number with the unit suffix.
    void connect_lfo_rate (const juce::String& slider_id, std::shared_ptr<LfoFreq> freq, int decimals,
                           const juce::StringArray& sync_names, const juce::String& unit_suffix);
    void connect_lfo_rate_show_always (const juce::String& slider_id, std::shared_ptr<LfoFreq> freq, int decimals,
                                       const juce::StringArray& sync_names, const juce::String& unit_suffix);

    // Preset files (PresetFileActions.cpp). The callback gets the file to write: the existing one
    // or its next free numbered name; nothing when the user keeps the file.
    void show_file_exists_dialog (const juce::String& path, std::function<void (juce::File)> on_answer);
    // Opens a new save dialog for the sound's own file; the dialog's choice is written by the model.
    void do_save();
    void show_save_dialog (const juce::String& path, std::function<void (juce::File)> on_save);
    // The parameters named in keep_param_ids keep their values over the load.
    bool load_preset_file (const juce::String& path, const juce::StringArray& keep_param_ids);
    void show_load_preset_chooser (const juce::StringArray& keep_param_ids);
    void export_preset();
    // The neighbours in the browser's current list, wrapping at both ends.
    void load_previous_preset();
    void load_next_preset();
    void load_and_locate_preset (const juce::String& path);
    // The modal file chooser: (title, start file or folder, patterns, save mode) gives the chosen
    // file, or none when cancelled. Replaceable for tests.
    static inline std::function<juce::File (const juce::String&, const juce::File&, const juce::String&, bool)> run_file_chooser;

    // Returns the modulation page to "NOSRC" with no source selected.
    void deselect_mod_src();
    static bool is_existing_audio_file (const juce::String& path);

    PluginUi* editor;
    TheModel* model;

    // For update overrides: the labels change only when the shown value does.
    void _update_synced_rate_label (const juce::String& slider_id, const juce::String& label_id, float& cache);
    void _update_bpm_label (const juce::String& sync_param_id, const juce::String& bpm_param_id, const juce::String& label_id,
                            float& cache);

protected:
    std::function<juce::String (float)> _lfo_rate_conversion (std::shared_ptr<LfoFreq> freq, int decimals,
                                                              const juce::StringArray& sync_names, const juce::String& unit_suffix);
    juce::File _chooser_start_folder() const;
    std::shared_ptr<PluginParam> _param (const juce::String& id) const;
    std::shared_ptr<PluginParam> _slider_param (const juce::String& slider_id);
};
}
