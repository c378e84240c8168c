/*
 * Drives the main tab bar by index: button_ids, page_ids and tab_names line up, so the i-th button
 * selects the i-th page. Every change runs through switch_to_tab, whether it comes from a tab
 * button, a chain's on switch, the tab layout's own signal or startup. switch_to_tab selects the
 * page, stores the button id in model->main_tab and restyles all buttons. Chain switches grey
 * their pages or strips through parameter bindings.
 */
#include "ui/pages/MainTabUix.h"

#include "model/TheModel.h"
#include "ui/modulation/ModSysUix.h"
#include "ui/framework/layouts/TabbedLayout.h"

namespace vexa
{
MainTabUix::MainTabUix (PluginUi* e, TheModel* m) : TheUixBase (e, m) {}

void MainTabUix::switch_to_tab (const juce::String& button_id)
{
    // Requests are ignored while the model is loading and for ids not in button_ids.
    if (model == nullptr || model->is_loading())
        return;
    log_static ("MainTabUix - switch to tab with btn_id =", button_id);
    const int i = button_ids.indexOf (button_id);
    if (i < 0)
        return;
    if (auto* tabs = get<TabbedLayout> ("main_tabs"))
        tabs->select_tab (page_ids[i]);
    model->main_tab.set (button_id);
    update_tab_looks();
    if (uix_set == nullptr)
        log_static_error ("UixSet failed");
    else if (auto* mod_sys = uix_set->get_mod_sys_uix())
        mod_sys->update_crt_slider_label();
}

void MainTabUix::update_tab_looks()
{
    // With no model or an unknown stored tab, cur is -1 and every button gets the unselected look.
    const int cur = model != nullptr ? button_ids.indexOf (model->main_tab.value) : -1;
    for (int i = 0; i < button_ids.size(); ++i)
    {
        const bool selected = i == cur;
        const auto& b = button_ids[i];
        set_layout_property (b + "_indicator", "frame_clr", selected ? "acc_2" : "invisible");
        set_layout_property (b + "_con", "frame_clr", selected ? "tab_back" : "shade0");
        set_layout_property (b + "_back", "frame_clr", selected ? "tab_back" : "tab_back_non_sel");
    }
}

void MainTabUix::update_osc_chain_look (const juce::String& name)
{
    const bool on = is_param_on (name + "_chain_on");
    for (auto* suffix : { "_strip", "_mix_lo", "_on", "_btn", "_btn_indicator" })
        set_grayed_out (name + suffix, ! on);
}

void MainTabUix::init_respond_to_pluginstate()
{
    on_param_change ("osc1_chain_on", [this] { update_osc_chain_look ("osc1"); });
    update_osc_chain_look ("osc1");
    // The MIDI page's play and setup panels act without the MIDI chain, so only the chain's own
    // modules grey with its switch; the filter and FX pages hold nothing but their chain.
    for (auto* chain : { "fil", "fx1", "midi" })
    {
        const juce::String param = juce::String (chain) + "_on";
        // For fil and fx1 the whole "_tab" greys; for midi only the chain's parts do: midi_strip,
        // midi_on, midi_btn and midi_btn_indicator.
        const bool whole_page = juce::String (chain) != "midi";
        for (auto* suffix : { whole_page ? "_tab" : "_strip", "_on", "_btn", "_btn_indicator" })
            connect_on_off (param, chain + juce::String (suffix));
    }
    on_click ("browse_top", this, [this] { switch_to_tab ("browse_btn"); });
}

void MainTabUix::init_respond_to_useractions()
{
    for (auto& b : button_ids)
        if (auto* l = get<Layoutable> (b))
            l->observer._on_mouse_down.add_connection (this, [this, b]
            {
                switch_to_tab (b);
                deselect_mod_src();
            });

    for (auto& n : tab_names)
    {
        // mod, tags and browse get no switch binding. osc1's parameter is osc1_chain_on, and the
        // others use "<name>_on".
        if (n == "mod" || n == "tags" || n == "browse")
            continue;
        const auto param = n == "osc1" ? juce::String ("osc1_chain_on") : n + "_on";
        on_click (n + "_on", this, [this, n, param]
        {
            // The jump to the tab happens only if the parameter reads on when the click is
            // handled.
            if (is_param_on (param))
                switch_to_tab (n + "_btn");
        });
    }

    if (auto* tabs = get<TabbedLayout> ("main_tabs"))
        tabs->_on_tab_change.add_connection (this, [this] (int, juce::String page)
        {
            // Pages not in page_ids are ignored.
            const int i = page_ids.indexOf (page);
            if (i >= 0)
                switch_to_tab (button_ids[i]);
        });
}

void MainTabUix::init_the_ui()
{
    if (model != nullptr)
        switch_to_tab (model->main_tab.value);
}
}
