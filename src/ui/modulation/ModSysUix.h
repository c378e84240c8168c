#pragma once

#include "ui/pages/TheUixBase.h"

#include <functional>
#include <map>
#include <memory>

// The modulation-strip controller: keeps the strip of source items, the modulation tabs (one page
// per source and "NOSRC" for the matrix) and the matrix rows in step with the model's source strip
// and modulations, decides which source is selected, offers the new-source menu, the target menus
// and the name of the selected parameter. Message thread only.
namespace vexa
{
class ATVSlider;
class ATVSyncer;
class Selectable;
class StripWidget;
class TabbedLayout;
struct ModulationInfo;

class ModSysUix : public TheUixBase
{
public:
    // What this controller needs from the source items, pages and matrix, which the modulation
    // editors build. An item is a component whose own kit names its selectable layout "svl", its
    // depth dial "ATV" and its remove button "remove_btn"; missing hooks leave their part out.
    struct Parts
    {
        std::function<std::unique_ptr<juce::Component> (PluginUi*, const juce::ValueTree& node)> make_item;
        std::function<juce::Component* (PluginUi*, const juce::ValueTree& node)> make_page;
        // 1 while the main tabs show another page than "mod_tab", else 0.
        std::function<void (juce::Component& item, int state)> set_item_state;
        // Binds the item's value bar to its live source.
        std::function<void (juce::Component& item, const juce::String& src_id)> bind_value;
        // Lets the dial show and edit the depth from the source to the selected parameter.
        std::function<void (ATVSlider& dial, const juce::String& src_id)> bind_depth_dial;
        std::function<void (const ModulationInfo& info)> add_matrix_row;
        std::function<void (const juce::String& src_id, const juce::String& dest_id)> remove_matrix_row;
    };
    static Parts& default_parts();

    ModSysUix (PluginUi* editor, TheModel* model);
    ~ModSysUix() override;

    void init_respond_to_pluginstate() override;
    void init_respond_to_ui_state() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    void add_mod_widget (int child_index);
    void make_mod_src_item_selectable (const juce::String& id, juce::ValueTree node, juce::Component* item);
    void grey_out_if_no_targets (Layoutable* item, const juce::String& id);
    void show_plus_popupmenu();
    juce::PopupMenu make_plus_menu();
    void sync_mod_src_item_atv (juce::Component* item, const juce::String& id);
    void add_mod_to_setup (int child_index);
    void update_crt_slider_label();

    // The menu of a source's targets; is_main adds the hard-wired gain of the main envelope and
    // for_strip the log line of a strip item's choice.
    juce::PopupMenu make_target_menu (const juce::String& id, bool is_main, bool for_strip);
    // The user's drag of an item from one strip position to another.
    void on_user_reordered (int from, int to);
    // A double click on a dial: the modulation from the source to the dial's parameter goes.
    void remove_modulation_to_selected (const juce::String& src_id);

    bool nosrc_before_switch = false;
    Parts parts;

private:
    StripWidget* _strip();
    TabbedLayout* _mod_tab();
    juce::String _selected_src() const;
    juce::String _selected_dest_id();
    void _show_target_menu (const juce::String& id, bool is_main, bool for_strip);
    static juce::Component* _find_child (juce::Component* parent, const juce::String& name);
    static Selectable* _svl_of (juce::Component* item);
    void _fill_missing_parts();

    // One connection group per item's selectable layout, so that re-wiring it never cuts the
    // wiring of its selection group.
    std::map<juce::String, std::unique_ptr<Receiver>> svl_tokens;
    // The depth dials' syncers by source id; the dials do not own them.
    std::map<juce::String, std::unique_ptr<ATVSyncer>> depth_syncers;
};
}
