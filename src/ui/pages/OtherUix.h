#pragma once

#include "ui/pages/TheUixBase.h"

#include <functional>
#include <memory>

// The controls that belong to no page: logo, PANIC, tooltips switch, wave drag of the last played
// notes, preset notes, the mono and glissando groups, the version and the message bar. It also
// keeps the MPE display's margins and the FX send's grey-out in step with the state.
// Message thread only.
namespace vexa
{
class OtherUix : public TheUixBase
{
public:
    OtherUix (PluginUi* editor, TheModel* model);
    ~OtherUix() override;

    void update() override;
    void init_respond_to_pluginstate() override;
    void init_respond_to_ui_state() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    // Fifteen invented preset names and a way to keep the current one; needs no controller.
    static juce::PopupMenu get_new_name_popup (std::function<void (juce::String)> on_name);
    // The same with names from the given generator, so that they can be foreseen.
    static juce::PopupMenu get_new_name_popup (std::function<void (juce::String)> on_name, std::function<juce::String()> next_name);

    juce::PopupMenu make_renders_menu();

    int refresh_countdown = -1;
    // Watches the editor for a resting mouse; nothing reacts to it yet.
    std::unique_ptr<juce::MouseInactivityDetector> inactivity;
    bool wave_drag_shown = false;
    bool wave_drag_look_pending = true;

private:
    void update_preset_notes();
    void store_preset_notes();
    void toggle_tooltips (bool on);
    void on_panic_clicked();
    void on_logo_clicked();
    void start_wave_drag();
    void show_renders_menu();
    bool _wave_drag_available() const;
    void _refresh_slow_items();
    void _update_mpe_margins();

    struct NoReaction : juce::MouseInactivityDetector::Listener
    {
        void mouseBecameActive() override {}
        void mouseBecameInactive() override {}
    } no_reaction;
};
}
