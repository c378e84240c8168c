#pragma once

#include "core/ValueTreeSignals.h"
#include "modulation/MSEGPoint.h"
#include "ui/pages/TheUixBase.h"

#include <vector>

// The controller of one LFO's panel: rate, tempo and retrigger labels, the snap menus that drive
// the MSEG editor's grid, flip and flop, the factory shapes and the LFO presets on disk. Every edit
// is one named undo step on the editor's manager. Message thread only; the LFO source page owns it,
// runs its four start-up steps and calls update from its timer.
namespace vexa
{
class ModSrcCfoUix : public TheUixBase
{
public:
    ModSrcCfoUix (PluginUi* editor, TheModel* model, UiKit* uikit, int lfo_number, juce::ValueTree source_tree);
    ~ModSrcCfoUix() override;

    void update() override;
    void init_respond_to_pluginstate() override;
    void init_respond_to_ui_state() override {}
    void init_respond_to_useractions() override;
    void init_the_ui() override;
    UiKit* get_uikit() override { return uikit; }

    void show_burger_popup (const juce::String& target_id);
    void show_snap_popup (const juce::String& target_id);
    void show_vsnap_popup (const juce::String& target_id);
    juce::PopupMenu make_burger_menu();
    juce::PopupMenu make_snap_menu (bool vertical);

    // retrig or bipolar below 0, snap or vsnap equal to -2: that setting stays.
    void set_mseg_curve (const juce::String& name, const std::vector<MSEGPoint>& points, float retrig, float bipolar,
                         int snap, int vsnap);
    void set_snap (int value, bool own_transaction);
    void set_vsnap (int value, bool own_transaction);
    void flip_mseg();
    void flop_mseg();
    void load_lfo_preset (const juce::File& file, const juce::String& display_name);
    void ask_lfo_preset_name();
    void save_lfo_preset (const juce::String& name);

    // The folder of the LFO presets, made when missing.
    static juce::File get_lfo_preset_dir();
    // "$" of a parameter id template becomes the LFO's number.
    juce::String param_id (const juce::String& id_template) const;

    UiKit* uikit;
    float cached_rate = -1.0f;
    int lfo_number;
    float cached_bpm = -1.0f;
    bool one_shot = false;
    juce::ValueTree source_tree;
    ValueTreeSignals tree_signals;

    // The snap counts of the menus in order; -1 stands for a separator.
    static const juce::Array<int> hsnap_values;
    static const juce::Array<int> vsnap_values;

    void _update_snap_labels();
    void _update_retrig_hint (bool force);
    void _update_lfo_bpm_label();
    void _update_rate_labels();
    void _update_mseg_bipolar();

private:
    void _set_snap_property (const juce::Identifier& id, const juce::String& undo_name, int value, bool own_transaction);
    void _write_shape (const std::vector<MSEGPoint>& points);
    std::vector<MSEGPoint> _read_shape() const;
};
}
