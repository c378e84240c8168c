/*
 * Drives one module strip's widget from its strip state and turns the widget's gestures back into
 * edits of that state. init_respond_to_pluginstate connects the state's insert, remove and reorder
 * signals to the widget. init_the_ui connects the plus button, the drag reorder and the drag-out
 * to state edits, then builds one block widget per child already in the strip tree. Block widgets
 * come from a factory over the strip's reference chain. The plus menu's choice ends in add_module,
 * which wraps its edits in one undo transaction.
 */
#include "ui/pages/BlockStripUix.h"

#include "core/PluginLog.h"
#include "core/VexaUndoManager.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/VoiceBlock.h"
#include "ui/widgets/BlockStripWidget.h"
#include "ui/widgets/BlockWidget.h"
#include "ui/widgets/ChoiceWidget.h"

namespace vexa
{
namespace
{
std::shared_ptr<BlockWidgetFactory> make_factory (PluginUi* editor, const std::shared_ptr<BlockStripState>& strip)
{
    // Without an editor or strip there is no factory, and add_block_widget and create_plus_menu
    // then do nothing.
    if (editor == nullptr || strip == nullptr)
        return nullptr;
    return std::make_shared<BlockWidgetFactory> (strip->reference_chain, editor->layout_reader, editor->undo_manager);
}

// The chain-on switch of the four main strips; source pages have none.
juce::String chain_switch_of (const juce::String& strip_widget_id)
{
    if (strip_widget_id == "midi_strip")
        return "midi_on";
    if (strip_widget_id == "osc1_strip")
        return "osc1_chain_on";
    if (strip_widget_id == "fil_strip")
        return "fil_on";
    if (strip_widget_id == "fx1_strip")
        return "fx1_on";
    // Any other id gives an empty name, which add_module takes as no switch to turn on.
    return {};
}

// Inside a block widget these take their own right-clicks.
bool keeps_its_right_click (juce::Component* under_mouse, juce::Component* block_widget)
{
    // Walks up from the component under the mouse and stops at the block widget, so components
    // outside the block are never checked.
    for (auto* c = under_mouse; c != nullptr && c != block_widget; c = c->getParentComponent())
    {
        if (dynamic_cast<ChoiceWidget*> (c) != nullptr || dynamic_cast<juce::Slider*> (c) != nullptr)
            return true;
        if (auto* l = dynamic_cast<Layoutable*> (c); l != nullptr && (l->id == "block_name" || l->id == "burger"))
            return true;
    }
    return false;
}
}

BlockStripUix::BlockStripUix (PluginUi* e, std::shared_ptr<BlockStripState> s, const juce::String& id, UiKit* k)
    : BlockStripUix (e, s, make_factory (e, s), id, k)
{
}

BlockStripUix::BlockStripUix (PluginUi* e, std::shared_ptr<BlockStripState> s, std::shared_ptr<BlockWidgetFactory> f,
                              const juce::String& id, UiKit* k)
    : TheUixBase (e),
      factory (std::move (f)),
      strip (std::move (s)),
      strip_widget_id (id.isNotEmpty() ? id : get_strip_name() + "_strip"),
      kit (k != nullptr ? k : (e != nullptr ? &e->kit : nullptr))
{
}

BlockStripUix::~BlockStripUix()
{
    unlink_all();
}

juce::String BlockStripUix::get_strip_name() const
{
    return strip != nullptr ? strip->strip_name.toString() : juce::String();
}

BlockStripWidget* BlockStripUix::_strip_widget()
{
    return get<BlockStripWidget> (strip_widget_id);
}

void BlockStripUix::init_respond_to_pluginstate()
{
    auto* widget = _strip_widget();
    if (widget == nullptr || strip == nullptr)
        return;
    // The mirror ends with the widget; the controller may go first, hence the weak check.
    juce::WeakReference<Receiver> self (this);
    // Each connection is owned by the widget; only the insert needs the controller (factory, kit),
    // so only it checks that the controller still exists.
    strip->_on_fx_inserted.add_connection (widget, [this, self] (juce::ValueTree&, int index) {
        if (self != nullptr)
            add_block_widget (index);
    });
    strip->_on_fx_removed.add_connection (widget, [widget] (juce::ValueTree&, int index) { widget->remove_block_widget (index); });
    strip->_on_order_changed.add_connection (widget, [widget] (int from, int to) { widget->move_block_widget (from, to); });
}

void BlockStripUix::init_the_ui()
{
    auto* widget = _strip_widget();
    if (widget == nullptr || strip == nullptr)
        return;
    widget->get_plus_button().on_click.add_connection (this, [this] (bool, const juce::MouseEvent&) {
        log_static ("User clicked plus for module-strip " + get_strip_name());
        auto menu = create_plus_menu();
        run_popup (menu, nullptr, 1);
    });
    widget->_on_item_changed_order.add_connection (this, [this] (int from, int to) {
        log_static ("Change order of modules for " + get_strip_name() + " old_idx=" + juce::String (from) + " new_idx="
                    + juce::String (to));
        // Only the state is edited; the widget moves its block when the state's order signal comes
        // back.
        strip->swap_blocks (from, to, true);
    });
    widget->_on_block_dragged_out.connect_async (this, [this] (int index) {
        log_static ("Remove module for " + get_strip_name() + " vt_idx=" + juce::String (index));
        strip->remove_block (strip->strip_tree.getChild (index), true);
    });
    // Builds the blocks already present; blocks added later arrive through _on_fx_inserted.
    for (int i = 0; i < strip->strip_tree.getNumChildren(); ++i)
        add_block_widget (i);
}

void BlockStripUix::add_block_widget (int index)
{
    auto* widget = _strip_widget();
    if (widget == nullptr || factory == nullptr)
        return;
    const auto entry = strip->strip_tree.getChild (index);
    std::unique_ptr<juce::Component> made (factory->create_block_widget (editor, entry));
    if (made == nullptr)
        return;
    // The strip widget's colours are pushed into the new block's "block_name" and "block_acc"
    // parts.
    Layoutable::set_string_param_in_tree (made.get(), "block_name", widget->block_name_clr, true);
    Layoutable::set_string_param_in_tree (made.get(), "block_acc", widget->block_acc_clr, true);
    // Blocks on the midi strip get no right-click REMOVE menu.
    if (get_strip_name() != "midi")
        if (auto* l = dynamic_cast<Layoutable*> (made.get()))
        {
            auto* block_widget = made.get();
            // The raw pointer stays valid after the unique_ptr is moved into the strip widget
            // below.
            l->observer._on_mouse_down.add_connection (this, [this, block_widget, entry] { _on_block_mouse_down (block_widget, entry); });
        }
    widget->add_block_widget (std::move (made), entry, index);
}

juce::PopupMenu BlockStripUix::create_plus_menu()
{
    if (factory == nullptr)
        return {};
    return factory->create_plus_menu ([this] (BlockBase chosen, std::shared_ptr<VoiceBlock> block) { add_module (chosen, block); });
}

void BlockStripUix::add_module (BlockBase block_base, std::shared_ptr<VoiceBlock> block)
{
    if (strip == nullptr)
        return;
    // The strip's undo manager is the editor's; its own edits (swap, remove) go there as well.
    auto* undo = strip->undo_manager;
    if (undo != nullptr)
        undo->begin_transaction ("Add module");
    const auto chain_switch = chain_switch_of (strip_widget_id);
    // The switch is set inside the transaction, so one undo both removes the block and turns the
    // chain back off; adding to "fil_strip" while "fil_on" is off sets "fil_on" to 1.
    if (chain_switch.isNotEmpty() && is_param_off (chain_switch))
        set_param_value (chain_switch, 1.0f);
    strip->add_block (block_base);
    // Runs before end_transaction, so it still falls inside the "Add module" transaction.
    if (block != nullptr)
        block->on_added_by_user();
    if (undo != nullptr)
        undo->end_transaction();
}

void BlockStripUix::_on_block_mouse_down (juce::Component* block_widget, juce::ValueTree entry)
{
    // Left clicks, and right clicks over choices, sliders, the name or the burger, pass on without
    // a menu.
    if (! is_right_button_down() || keeps_its_right_click (get_component_under_mouse(), block_widget))
        return;
    juce::PopupMenu menu;
    menu.addItem ("REMOVE", true, false, [this, entry] {
        log_static ("User chose REMOVE for block strip " + get_strip_name());
        // The captured tree entry, not an index, picks the block, so an earlier reorder does not
        // change which block goes.
        strip->remove_block (entry, true);
    });
    run_popup_at (menu, {}, 1);
}
}
