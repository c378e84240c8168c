#pragma once

#include "ui/pages/TheUixBase.h"

// The editor's main tab bar: switches the pages, keeps the buttons' looks in step with the current
// tab, remembers the tab in the model so a reopened editor shows the same page, and greys out the
// pages of chains that are switched off. Message thread only.
namespace vexa
{
class MainTabUix : public TheUixBase
{
public:
    MainTabUix (PluginUi* editor, TheModel* model);

    void init_respond_to_pluginstate() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;
    void on_layout_reloaded() override { init_the_ui(); }

    void switch_to_tab (const juce::String& button_id);
    void update_tab_looks();
    void update_osc_chain_look (const juce::String& name);

    const juce::StringArray tab_names { "browse", "midi", "osc1", "fil", "fx1", "mod" };
    const juce::StringArray button_ids { "browse_btn", "midi_btn", "osc1_btn", "fil_btn", "fx1_btn", "mod_btn" };
    const juce::StringArray page_ids { "browse_tab", "midi_tab", "osc1_tab", "fil_tab", "fx1_tab", "mod_tab" };
};
}
