/*
 * Builds and drives one block's panel in a strip, plus the menus that act on it. The factory looks
 * up the block for a strip entry and constructs a BlockWidget, which builds its named layout into
 * its own kit. The factory then binds the is_on switch and the p_/s_ controls to the block's
 * parameters, and calls init_uix to set up greying and the module menu. Each widget runs a 50 ms
 * timer that polls the switch for greying and the clip counters to recolour the "line" frame. Menu
 * actions go to the strip state, with reset and exchange each wrapped in one undo transaction when
 * an undo manager exists.
 */
#include "ui/widgets/BlockWidget.h"

#include "core/VexaUndoManager.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "ui/widgets/Buttons.h"
#include "synth/Voice.h"
#include "ui/framework/LayoutReader.h"
#include "ui/pages/PresetNameDialog.h"
#include "ui/widgets/BlockUixSetups.h"
#include "ui/widgets/Syncable.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
// Instance numbers of 1 and below keep the plain name: "Filter" with instance 2 gives "Filter 2",
// and with instance 1 stays "Filter".
juce::String with_instance (const juce::String& name, int instance)
{
    return instance > 1 ? name + " " + juce::String (instance) : name;
}
}

juce::String get_display_name (const BlockBase& block)
{
    return with_instance (block.short_name.toUpperCase(), block.instance_number);
}

juce::String get_numbered_name (const BlockBase& block)
{
    return with_instance (block.block_name, block.instance_number);
}

BlockWidget::BlockWidget (PluginUi* root_ui, LayoutReader& reader, const juce::String& layout, const juce::String& display_name,
                          bool drag, std::shared_ptr<VoiceBlock> shown, BlockWidgetFactory* maker)
    : H_Layout (root_ui, LayoutGeometry {}),
      kit (layout),
      uix (&kit, root_ui),
      layout_name (layout),
      block (std::move (shown)),
      presets (block != nullptr ? block->type_id : juce::String()),
      factory (maker)
{
    drag_enabled = drag;
    // The layout's first line opens this component, so its top containers become our children.
    kit.add (layout_name, this, false);
    if (block != nullptr)
    {
        // The block's own hook and then its type's special widgets are registered in the kit
        // before reader.add builds the layout, so the layout can place them by id.
        block->_init_ui (&kit, root_ui);
        init_block_type_ui (*block, kit, root_ui);
    }
    reader.add (kit);
    // Every " 2" and " 3" is removed from the display name, so "FILTER 2" shows as "FILTER" on the
    // label.
    if (auto* label = dynamic_cast<TextLabel*> (kit.find ("block_name")))
        label->set_text (display_name.replace (" 2", "").replace (" 3", ""));
    startTimer (50);
    // The "line" is optional. Its starting frame colour name is kept so the timer can restore it
    // once clipping ends.
    line = dynamic_cast<Layoutable*> (kit.find ("line"));
    if (line != nullptr)
        line_clr.name = line->frame_clr.name;
    if (block != nullptr)
        voice_instances = block->get_instances();
}

void BlockWidget::init_uix()
{
    // The switch may change on any thread (automation): the timer follows it, see bind_is_on.
    if (dynamic_cast<Syncable*> (kit.find ("is_on")) == nullptr)
        log_static_error ("uikit is_on failed");
    else if (block != nullptr && block->is_on_param != nullptr)
        bind_is_on (block->is_on_param);

    // The generic hook runs first and the block type's own editor code second, so the type's code
    // can override what the generic hook set up.
    if (block != nullptr)
    {
        block->_init_uix (kit, uix, this);
        init_block_type_uix (*block, kit, uix, *this);
    }

    // The menu opens later, from a mouse event. The SafePointer turns the call into nothing if the
    // widget has been deleted by then.
    juce::Component::SafePointer<BlockWidget> self (this);
    auto open_menu = [self] {
        if (self != nullptr)
            self->show_block_preset_popup();
    };
    if (kit.find ("block_name") != nullptr)
        uix.on_right_mouse_down ("block_name", open_menu);
    if (kit.find ("burger") != nullptr)
        uix.on_click ("burger", open_menu);
    else if (block != nullptr)
        log_static_error ("Found a block widget w/o burger " + get_numbered_name (*block));
}

void BlockWidget::show_block_preset_popup()
{
    auto menu = create_module_menu();
    uix.run_popup (menu, nullptr, 1);
}

juce::PopupMenu BlockWidget::create_module_menu()
{
    juce::PopupMenu menu;
    // With no block the menu comes back empty, so the popup shows nothing.
    if (block == nullptr)
        return menu;
    auto* strip = block->strip_state;
    // The index is -1 without a chain. The save, reset, remove and exchange entries need both a
    // strip and a found index.
    const int index = block->chain != nullptr ? block->chain->get_active_block_index (block->instance_id) : -1;
    juce::Component::SafePointer<BlockWidget> self (this);
    if (strip != nullptr && index >= 0)
    {
        menu.addItem ("SAVE MODULE PRESET AS ... ", [self] {
            if (self != nullptr)
                self->save_module_preset();
        });
        menu.addSeparator();
        // Without an undo manager the reset still runs, only without a transaction.
        auto* undo = factory != nullptr ? factory->undo : nullptr;
        const auto shown = block;
        // The entry holds its own shared_ptr to the block, so the block outlives the widget if the
        // widget is deleted before the item runs.
        menu.addItem ("RESET TO DEFAULTS", [shown, undo] {
            if (undo != nullptr)
                undo->begin_transaction ("Reset module " + shown->block_prefix + " " + shown->instance_id);
            shown->reset_to_defaults();
            if (undo != nullptr)
                undo->end_transaction();
        });
        if (! block->instance_id.startsWith ("Midi"))
        {
            // The index is captured when the menu is built; the entry removes whatever child sits
            // at that index when chosen.
            menu.addItem ("REMOVE MODULE", [strip, index] { strip->remove_block (strip->strip_tree.getChild (index), true); });
            // Only sort orders 0 to 999 (the draggable middle blocks) can be exchanged, and only
            // when a factory exists to build the plus menu.
            if (block->sort_order >= 0 && block->sort_order < 1000 && factory != nullptr)
            {
                menu.addSubMenu ("EXCHANGE MODULE", factory->create_plus_menu ([self] (BlockBase chosen, std::shared_ptr<VoiceBlock>) {
                    if (self != nullptr)
                        self->exchange_block (chosen);
                }));
                menu.addSeparator();
            }
        }
    }

    presets.for_block();
    // This snapshot of the block's current settings is compared against the presets to decide
    // which entry is ticked.
    const auto current = block->make_block_preset ("current");
    const auto shown = block;
    // The factory's presets, then the user's, each group after a separator; at most one ticked.
    const auto add_presets = [&menu, self, shown] (const juce::StringArray& names, int tick,
                                                   void (BlockPresets::*load) (VoiceBlock&, const juce::String&) const) {
        if (! names.isEmpty())
            menu.addSeparator();
        for (int i = 0; i < names.size(); ++i)
            menu.addItem (names[i], true, i == tick, [self, shown, load, name = names[i]] {
                if (self != nullptr)
                    (self->presets.*load) (*shown, name);
            });
    };
    const int factory_tick = presets.find_matching_factory (current);
    add_presets (presets.get_factory_names(), factory_tick, &BlockPresets::load_factory_preset);
    // A user preset is checked for a tick only when no factory preset matches, so a factory match
    // always wins.
    add_presets (presets.get_user_names(), factory_tick < 0 ? presets.find_matching_user (current) : -1, &BlockPresets::load_user_preset);
    return menu;
}

void BlockWidget::save_module_preset()
{
    if (block == nullptr)
        return;
    // The dialog is placed over the plugin window, or over the primary display's usable area when
    // there is no root.
    auto area = root != nullptr ? root->getScreenBounds() : juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    juce::Component::SafePointer<BlockWidget> self (this);
    show_preset_name_dialog (block->short_name.toUpperCase(), "ENTER THE NAME OF THE PRESET:", presets.make_unique_name (*block), area,
                             [self] (const juce::String& name) {
                                 // The callback may fire after the widget is gone; then nothing is
                                 // saved.
                                 if (self == nullptr)
                                     return;
                                 const auto notice = self->presets.add_user_preset (self->block->make_block_preset (name));
                                 if (self->root != nullptr)
                                     self->root->show_user_message (notice);
                             });
}

// One undo step: the chosen block takes the old one's place.
void BlockWidget::exchange_block (const BlockBase& chosen)
{
    // Relies on a strip state and a chain; the only caller is the exchange entry, which exists
    // only when both do.
    auto* strip = block->strip_state;
    auto* undo = factory != nullptr ? factory->undo : nullptr;
    const auto old_entry = strip->strip_tree.getChild (block->chain->get_active_block_index (block->instance_id));
    const int old_index = strip->strip_tree.indexOf (old_entry);
    // An entry not found in the strip tree gives -1, and nothing is changed or recorded.
    if (old_index < 0)
        return;
    if (undo != nullptr)
        undo->begin_transaction ("Exchange module ");
    // This widget goes with its entry: nothing of it is touched from here on.
    strip->remove_block (old_entry, false);
    const auto new_entry = strip->add_block (chosen);
    // The new entry is moved into the old entry's index, so the strip order is kept.
    strip->swap_blocks (strip->strip_tree.indexOf (new_entry), old_index, false);
    if (undo != nullptr)
        undo->end_transaction();
}

BlockWidget::~BlockWidget()
{
    // The timer is stopped first so no callback runs while members are being torn down.
    stopTimer();
    unlink_all();
    timer_hook = nullptr;
    block.reset();
}

void BlockWidget::set_tooltip (const juce::String& text)
{
    if (auto* label = dynamic_cast<Layoutable*> (kit.find ("block_name")))
        label->set_tooltip (text);
    LayoutReader::set_tooltip_recursive (this, text, false);
}

void BlockWidget::timerCallback()
{
    // The hook runs before greying and clip checks on every tick, every 50 ms.
    if (timer_hook)
        timer_hook();
    _refresh_greyed_out();
    if (line == nullptr || block == nullptr)
        return;
    const bool clipping = _is_clipping();
    // The frame is recoloured and repainted only when the clip state changes, not on every tick.
    if (clipping == clip_shown)
        return;
    line->frame_clr.name = clipping ? clip_clr.name : line_clr.name;
    line->get_component().repaint();
    clip_shown = clipping;
}

// A voice's copy counts only while its voice plays; the counters are written by the audio thread.
bool BlockWidget::_is_clipping() const
{
    // A block with no voice is a single shared copy and is asked directly.
    if (block->voice == nullptr)
        return block->is_clipping();
    for (auto* instance : voice_instances)
        if (instance->voice != nullptr && instance->voice->is_active() && instance->is_clipping())
            return true;
    return false;
}

void BlockWidget::bind_is_on (std::shared_ptr<PluginParam> param)
{
    _is_on = std::move (param);
    _refresh_greyed_out();
}

// The switch may change on any thread (automation), so the timer follows it.
void BlockWidget::_refresh_greyed_out()
{
    // The widget flips only when the greyed state differs from the switch: a value of 0.5 greys
    // it, while 0.51 does not.
    if (_is_on != nullptr && is_greyed_out_by_switch != (_is_on->get_value01() <= 0.5f))
    {
        is_greyed_out_by_switch = ! is_greyed_out_by_switch;
        set_greyed_out (is_greyed_out_by_switch);
    }
}

BlockWidgetFactory::BlockWidgetFactory (std::shared_ptr<BlockChain> shown_chain, LayoutReader& layout_reader, VexaUndoManager* undo_manager)
    : chain (std::move (shown_chain)), reader (layout_reader), undo (undo_manager)
{
}

juce::String BlockWidgetFactory::get_widget_kind (const VoiceBlock& block)
{
    const auto kind = block.get_widget_type();
    // With no widget type set, a block with 4 parameters gets "GenericBlockWidget_4".
    return kind.isNotEmpty() ? kind : "GenericBlockWidget_" + juce::String (block.num_params);
}

juce::Component* BlockWidgetFactory::create_block_widget (PluginUi* root_ui, const juce::ValueTree& entry)
{
    // Null when there is no chain or the entry has no block.
    auto block = chain != nullptr ? chain->find_block_for_entry (entry) : nullptr;
    if (block == nullptr)
        return nullptr;
    // Only middle blocks (sort orders 0 to 999) can be dragged.
    const bool middle = block->sort_order >= 0 && block->sort_order < 1000;
    auto widget = std::make_unique<BlockWidget> (root_ui, reader, get_widget_kind (*block), get_display_name (*block), middle, block, this);
    widget->set_tooltip (block->help_text);
    auto& kit = widget->kit;

    // A block without an on/off parameter gets its switch hidden instead of bound.
    if (block->is_on_param != nullptr)
    {
        if (auto* is_on = uikit_get<SyncableButton> (kit, "is_on"))
            is_on->sync_to (block->is_on_param, undo);
    }
    else if (auto* is_on = kit.get_checked ("is_on"))
        is_on->setVisible (false);

    // p_i binds parameter i. s_j below num_extra binds parameter num_params + j when one exists,
    // and s_j from num_extra up to num_params is hidden. With n = 4 and m = 2, s_0 and s_1 bind
    // parameters 4 and 5, and s_2 and s_3 are hidden.
    const int n = block->num_params, m = block->num_extra;
    for (int i = 0; i < n; ++i)
        if (auto* control = dynamic_cast<Syncable*> (kit.find ("p_" + juce::String (i))))
            control->sync_to (block->param_ptr (i), undo);
    for (int j = 0; j < m; ++j)
        if (auto* control = dynamic_cast<Syncable*> (kit.find ("s_" + juce::String (j))))
            if (auto param = block->param_ptr (n + j))
                control->sync_to (param, undo);
    for (int j = m; j < n; ++j)
        if (auto* control = kit.find ("s_" + juce::String (j)))
            control->setVisible (false);
    // init_uix comes after binding, because its greying reads the is_on parameter.
    widget->init_uix();

    // Blocks before the middle (negative sort order) and after it (1000 and up) get the left and
    // right accents.
    if (block->sort_order < 0)
        Layoutable::set_string_param_in_tree (widget.get(), "block_acc", "block_left_acc", true);
    else if (block->sort_order >= 1000)
        Layoutable::set_string_param_in_tree (widget.get(), "block_acc", "block_right_acc", true);
    // Ownership passes to the caller.
    return widget.release();
}

juce::PopupMenu BlockWidgetFactory::create_plus_menu (std::function<void (BlockBase, std::shared_ptr<VoiceBlock>)> callback) const
{
    // With no chain the menu is empty.
    juce::PopupMenu menu;
    if (chain == nullptr)
        return menu;
    juce::String previous_name, previous_group;
    bool added = false;
    int units = 0, next_id = 0;
    // Ids only keep JUCE from taking an entry for "nothing chosen"; the actions do the work.
    auto add_entry = [&] (const juce::String& text, bool enabled, std::function<void()> action) {
        juce::PopupMenu::Item item (text);
        item.itemID = ++next_id;
        item.isEnabled = enabled;
        item.action = std::move (action);
        menu.addItem (std::move (item));
    };
    // Closes a run of one block name. If every instance in the run was in use, the name still
    // appears, disabled.
    auto close_name = [&] {
        if (previous_name.isNotEmpty() && ! added)
            add_entry (previous_name, false, nullptr);
    };
    for (int k = 0; k < chain->pool.size(); ++k)
    {
        auto instance = chain->pool[k];
        const auto group = k < chain->pool_groups.size() ? chain->pool_groups[k] : juce::String();
        // Pool entries with the same block_name must be adjacent to form one run and one menu
        // entry.
        if (instance->block_name != previous_name)
        {
            close_name();
            previous_name = instance->block_name;
            added = false;
        }
        if (group != previous_group)
        {
            // Each header counts 2 units and each enabled entry 1. Past 12 units, the next group
            // starts a new column.
            if (units > 12)
            {
                menu.addColumnBreak();
                units = 0;
            }
            // A group name starting with "-" gives a plain separator instead of a header.
            if (group.startsWith ("-"))
                menu.addSeparator();
            else
                menu.addSectionHeader (group);
            units += 2;
            previous_group = group;
        }
        if (! added && ! instance->in_use)
        {
            // The first free instance of each name is the one offered; later free ones in the same
            // run are skipped.
            add_entry (instance->block_name, true, [callback, instance] {
                if (callback)
                    callback (BlockBase (*instance), instance);
            });
            ++units;
            added = true;
        }
    }
    close_name();
    return menu;
}
}
