/*
 * Two kinds of source item build their parts into a UiKit that the editor's layout reader places,
 * and they put their "svl" part into the editor's "mod_src" selection group. Each item listens to
 * that group's selected value and keeps _is_selected true only while its own svl is the selection.
 * It then restyles through style_item, which highlights only while the item is selected and
 * item_state is 0. ModSrcWidget also watches its source node and rewrites its label when the
 * controller properties of a CC or MIDI node change. Both constructors read the current selection
 * once, so an item created after a selection starts in the right state.
 */
#include "ui/modulation/ModSrcItemWidgets.h"

#include "ids/StateIds.h"
#include "modulation/ModSrcMidi.h"
#include "ui/framework/PluginUi.h"
#include "ui/modulation/ModSrcValueWidget.h"
#include "ui/widgets/ATVSlider.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
// The group name that every source item joins and listens to.
const juce::String mod_src_group { "mod_src" };

// The group's currently selected item; null without an editor.
Selectable* current_mod_src_selection (PluginUi* editor)
{
    return editor != nullptr ? editor->get_selection_group (mod_src_group)->_the_selected->value : nullptr;
}

// The label colour and the svl's indicator switch together, and the indicator turns invisible when
// the item is not highlighted.
void style_item (TextLabel* label, SelectableLayout<V_Layout>* svl, bool highlighted)
{
    if (label != nullptr)
        label->set_text_colour (highlighted ? "mod_sel" : "mod_normal");
    if (svl != nullptr)
    {
        svl->sel_indicator_clr.name = highlighted ? "mod_sel" : "invisible";
        svl->repaint();
    }
}
}

ModSrcWidget::ModSrcWidget (PluginUi* editor, const juce::String& layout_name, juce::ValueTree source_node)
    : H_Layout (editor, LayoutGeometry {}), kit (layout_name), node (source_node), node_signals (source_node)
{
    kit.add (layout_name, this, false);
    kit.add ("ATV", new ATVSlider (editor), true);
    kit.add ("buttons", new V_Layout (editor, LayoutGeometry {}), true);
    kit.add ("svl", new SelectableLayout<V_Layout> (editor, LayoutGeometry {}), true);
    kit.add ("remove_btn", new RemoveActionButton (editor), true);
    kit.add ("label", new TextLabel (editor, display_name_of (node)), true);
    kit.add ("value", new ModSrcValueWidget (editor, nullptr), true);
    // The kit goes to the layout reader only after all of its parts have been added to it.
    if (editor != nullptr)
        editor->layout_reader.add (kit);

    if (editor != nullptr)
        editor->add_to_selection_group (mod_src_group, kit.get ("svl"));

    // Connected before the first call so that later selection changes show or hide the buttons;
    // they start hidden.
    _is_selected._on_change.connect (this, &ModSrcWidget::set_buttons_visible);
    set_buttons_visible (false);
    if (editor != nullptr)
        editor->get_selection_group (mod_src_group)->_the_selected._on_change.connect (this, &ModSrcWidget::on_mod_src_selected);
    // The starting state comes from whatever the group has already selected.
    _is_selected->set (current_mod_src_selection (editor) == static_cast<Selectable*> (get_svl()));
    update_look();

    const auto type = node.getType().toString();
    // Only CC and MIDI nodes can change their name later; every other label keeps the name given
    // at construction.
    if (type == "CC" || type == "MIDI")
    {
        node_signals._on_property_changed.connect (this, &ModSrcWidget::_on_node_property);
        if (type == "CC")
            update_cc_label();
        else
            update_midi_label();
    }
}

ModSrcWidget::~ModSrcWidget()
{
    unlink_all();
}

juce::String ModSrcWidget::display_name_of (const juce::ValueTree& source)
{
    // "MAIN_ADSR" becomes "MAIN ADSR" and "STRIKE" becomes "VELOCITY"; a "CFO" node with index 2
    // becomes "LFO 2", because the index is appended after the rename.
    auto name = source.getType().toString().replace ("_", " ");
    if (name == "STRIKE")
        name = "VELOCITY";
    if (juce::StringArray { "ADSR", "MOD", "EXP", "CFO", "MATH" }.contains (name))
    {
        if (name == "CFO")
            name = "LFO";
        name << " " << source.getProperty (StateIds::MOD_SRC_INDEX).toString();
    }
    return name;
}

void ModSrcWidget::_on_node_property (juce::ValueTree&, const juce::Identifier& property)
{
    const auto type = node.getType().toString();
    // A CC label depends only on CC_NUM, a MIDI label on CC_NUM and MIDI_SRC; other properties are
    // ignored.
    if (type == "CC" && property == StateIds::CC_NUM)
        update_cc_label();
    else if (type == "MIDI" && (property == StateIds::CC_NUM || property == StateIds::MIDI_SRC))
        update_midi_label();
}

TextLabel* ModSrcWidget::_label()
{
    return uikit_get<TextLabel> (kit, "label");
}

void ModSrcWidget::set_item_state (int state)
{
    item_state = state;
    update_look();
}

SelectableLayout<V_Layout>* ModSrcWidget::get_svl()
{
    return uikit_get<SelectableLayout<V_Layout>> (kit, "svl");
}

ATVSlider* ModSrcWidget::get_atv()
{
    return uikit_get<ATVSlider> (kit, "ATV");
}

void ModSrcWidget::set_buttons_visible (bool visible)
{
    // Without a "buttons" block in the layout nothing is shown or hidden.
    if (auto* buttons = kit.get_checked ("buttons"))
        buttons->setVisible (visible);
}

void ModSrcWidget::on_mod_src_selected (Selectable* newly_selected)
{
    // A null selection deselects every item.
    _is_selected->set (newly_selected != nullptr && newly_selected == static_cast<Selectable*> (get_svl()));
    update_look();
}

void ModSrcWidget::update_look()
{
    // An item that is selected while another main page shows (item_state 1) looks unselected.
    style_item (_label(), get_svl(), _is_selected->value && item_state == 0);
}

void ModSrcWidget::update_cc_label()
{
    const int n = (int) node.getProperty (StateIds::CC_NUM);
    if (auto* label = _label())
        label->set_text (get_cc_name_long (n).toUpperCase());
}

void ModSrcWidget::update_midi_label()
{
    // The modulation system names controllers in mixed case; the editor shows them in capitals.
    auto s = ModSrcMidiBase::get_src_name ((int) node.getProperty (StateIds::MIDI_SRC), (int) node.getProperty (StateIds::CC_NUM)).toUpperCase();
    // Any bracketed tail is cut off, so "X (Y)" becomes "X" before the short-name lookup.
    const int cut = s.indexOf (" (");
    if (cut >= 0)
        s = s.substring (0, cut);
    static const std::pair<const char*, const char*> short_names[] = {
        { "VELOCITY", "VEL" }, { "PITCHBEND", "PB" }, { "PRESSURE", "PRESS" }, { "MODWHEEL", "MODW" }
    };
    // Only exact matches are shortened; the result reads, for example, "MIDI 2 - VEL".
    for (auto [long_name, short_name] : short_names)
        if (s == long_name)
            s = short_name;
    if (auto* label = _label())
        label->set_text ("MIDI " + node.getProperty (StateIds::MOD_SRC_INDEX).toString() + " - " + s);
}

ModSrcExpItemWidget::ModSrcExpItemWidget (PluginUi* editor, const juce::String& name) : H_Layout (editor, LayoutGeometry {})
{
    kit.add ("setup_mod_item", this, false);
    kit.add ("ATV", new ATVSlider (editor), true);
    kit.add ("svl", new SelectableLayout<V_Layout> (editor, LayoutGeometry {}), true);
    kit.add ("label", new TextLabel (editor, name), true);
    kit.add ("value", new ModSrcValueWidget (editor, nullptr), true);
    if (editor != nullptr)
    {
        editor->layout_reader.add (kit);
        editor->add_to_selection_group (mod_src_group, kit.get ("svl"));
    }
    // The tooltip is empty for names other than E1, E2 and E3.
    if (auto* label = uikit_get<TextLabel> (kit, "label"))
        label->set_tooltip (tooltip_for (name));
    if (editor != nullptr)
        editor->get_selection_group (mod_src_group)->_the_selected._on_change.connect (this, &ModSrcExpItemWidget::_on_mod_src_selected);
    // Called once directly, so the item starts highlighted if its svl is already the selection.
    _on_mod_src_selected (current_mod_src_selection (editor));
}

ModSrcExpItemWidget::~ModSrcExpItemWidget()
{
    unlink_all();
}

juce::String ModSrcExpItemWidget::tooltip_for (const juce::String& name)
{
    if (name == "E1")
        return "Expression 1 - this is modulation source for NOTE-ONSET - usually set to midi-velocity.";
    if (name == "E2")
        return "Expression 2 - this is modulation source for INTENSITY - eg modwheel or MPE-pressure.";
    if (name == "E3")
        return "Expression 3 - this is modulation source for TIMBRE - eg CC11 or MPE-slide.";
    return {};
}

void ModSrcExpItemWidget::_on_mod_src_selected (Selectable* newly_selected)
{
    // The same rule as ModSrcWidget: only the item's own svl counts as selected.
    _is_selected->set (newly_selected != nullptr && newly_selected == static_cast<Selectable*> (get_svl()));
    restyle();
}

void ModSrcExpItemWidget::set_item_state (int state)
{
    item_state = state;
    restyle();
}

SelectableLayout<V_Layout>* ModSrcExpItemWidget::get_svl()
{
    return uikit_get<SelectableLayout<V_Layout>> (kit, "svl");
}

ATVSlider* ModSrcExpItemWidget::get_atv()
{
    return uikit_get<ATVSlider> (kit, "ATV");
}

void ModSrcExpItemWidget::restyle()
{
    // Unlike ModSrcWidget, this item has no buttons to show or hide; only its colours change.
    style_item (uikit_get<TextLabel> (kit, "label"), get_svl(), _is_selected->value && item_state == 0);
}
}
