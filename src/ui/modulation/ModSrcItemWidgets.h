#pragma once

#include "core/Property.h"
#include "core/ValueTreeSignals.h"
#include "ui/framework/NamedColour.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/BoxLayouts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The items that stand for modulation sources around the modulation strip: the strip's own
// items and the fixed expression items. Each shows its source's name, live value and depth dial,
// and is highlighted only while it is selected in the "mod_src" group and the modulation page
// shows. The strip controller binds their dials and makes them select their sources.
// Message thread only.
namespace vexa
{
class ATVSlider;
class TextLabel;

class ModSrcItemWidgetBase
{
public:
    // 1 while the main tabs show another page than the modulation page, else 0; restyles.
    virtual void set_item_state (int state) = 0;
    // The kit's selectable part; null, with "uikit svl failed", when the layout lacks it.
    virtual SelectableLayout<V_Layout>* get_svl() = 0;
    // The kit's depth dial; null, with "uikit ATV failed", when the layout lacks it.
    virtual ATVSlider* get_atv() = 0;
    virtual ~ModSrcItemWidgetBase() = default;

    int item_state = 0;
};

// An item of the modulation strip, built from the layout block named by layout_name.
class ModSrcWidget : public H_Layout, public ModSrcItemWidgetBase
{
public:
    ModSrcWidget (PluginUi* editor, const juce::String& layout_name, juce::ValueTree source_node);
    ~ModSrcWidget() override;

    void set_item_state (int state) override;
    SelectableLayout<V_Layout>* get_svl() override;
    ATVSlider* get_atv() override;

    void set_buttons_visible (bool visible);
    void on_mod_src_selected (Selectable* newly_selected);
    void update_look();
    void update_cc_label();
    void update_midi_label();

    // "MAIN ADSR", "LFO 2", "ADSR 1", "KEYTRACK": the name a source node shows before any
    // controller choice refines it.
    static juce::String display_name_of (const juce::ValueTree& node);

    UiKit kit;
    SharedProperty<bool> _is_selected { "ModSrcWidget::_is_selected", false };
    NamedColour sel_clr { "mod_sel" };
    NamedColour normal_clr { "mod_normal" };
    NamedColour invisible_clr { "invisible" };
    juce::ValueTree node;
    ValueTreeSignals node_signals;

private:
    void _on_node_property (juce::ValueTree& tree, const juce::Identifier& property);
    TextLabel* _label();
};

// One of the three expression items E1, E2, E3 of the setup page.
class ModSrcExpItemWidget : public H_Layout, public ModSrcItemWidgetBase
{
public:
    ModSrcExpItemWidget (PluginUi* editor, const juce::String& name);
    ~ModSrcExpItemWidget() override;

    void set_item_state (int state) override;
    SelectableLayout<V_Layout>* get_svl() override;
    ATVSlider* get_atv() override;

    void restyle();

    // The help text of an expression item's label, empty for other names.
    static juce::String tooltip_for (const juce::String& name);

    UiKit kit { "setup_mod_item" };
    SharedProperty<bool> _is_selected { "ModSrcSetupWidget::_is_selected", false };
    NamedColour sel_clr { "mod_sel" };
    NamedColour normal_clr { "mod_normal" };
    NamedColour invisible_clr { "invisible" };

private:
    void _on_mod_src_selected (Selectable* newly_selected);
};
}
