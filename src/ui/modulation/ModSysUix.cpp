/*
 * Wires the modulation section of the editor to the model. Each source in the strip state becomes
 * a strip item with its own page tab; children that are not strip sources bind to fixed expression
 * or macro items of the setup instead. Model signals (insert, reorder, remove, modulation added or
 * removed, state switch) and user actions (plus menu, drag reorder, tab choice, right-click, dial
 * double-click) flow through the methods below. The Parts callbacks are the factory and binding
 * points, and the constructor fills the empty ones. Per-source wiring is kept in svl_tokens and
 * depth_syncers, keyed by object id.
 */
#include "ui/modulation/ModSysUix.h"

#include "core/LockWithCounter.h"
#include "core/VexaUndoManager.h"
#include "model/TheModel.h"
#include "modulation/ModSrcADSR.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "params/PluginParam.h"
#include "ui/framework/Selection.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "processor/TheProcessor.h"
#include "ui/modulation/ATVSyncer.h"
#include "ui/modulation/ModMatrixWidget.h"
#include "ui/modulation/ModSrcItemWidgets.h"
#include "ui/modulation/ModSrcPages.h"
#include "ui/modulation/ModSrcValueWidget.h"
#include "ui/pages/MainTabUix.h"
#include "ui/widgets/ATVSlider.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/StripWidget.h"

namespace vexa
{
namespace
{
    // A plus-menu row: the label shown, the type handed to the provider and the strip state, and
    // the highest number that kind may reach.
    struct PlusEntry
    {
        const char* text;
        const char* type;
        int limit;
    };
    // A kind stays addable while its smallest free number is within its limit; MIDI and MATH
    // sources are never offered.
    const PlusEntry plus_entries[] = {
        { "LFO", "CFO", 3 }, { "ADSR", "ADSR", 2 }, { "MIDI", "MIDI", 0 }, { "KEYTRACK", "KEYTRACK", 1 }, { "MATH", "MATH", 0 },
    };

    // The object id keys the tabs, the strip items and both maps; a node without the property
    // yields an empty string.
    juce::String object_id_of (const juce::ValueTree& node)
    {
        return node.getProperty ("object_id").toString();
    }
}

ModSysUix* UixSet::get_mod_sys_uix() const
{
    return get<ModSysUix>();
}

// One static Parts for the whole program. Callbacks set on it before a ModSysUix is built survive,
// because only empty ones are filled.
ModSysUix::Parts& ModSysUix::default_parts()
{
    static Parts parts;
    return parts;
}

ModSysUix::ModSysUix (PluginUi* e, TheModel* m) : TheUixBase (e, m), parts (default_parts())
{
    _fill_missing_parts();
}

// Fills each empty callback with the default behaviour and keeps any callback already set, so a
// caller can replace any one of them.
void ModSysUix::_fill_missing_parts()
{
    if (! parts.make_item)
        parts.make_item = [] (PluginUi* e, const juce::ValueTree& node) -> std::unique_ptr<juce::Component>
        { return std::make_unique<ModSrcWidget> (e, "mod_item", node); };
    // The processor is null when there is no editor or when its processor is not a TheProcessor;
    // create_mod_src_page receives it as it is.
    if (! parts.make_page)
        parts.make_page = [] (PluginUi* e, const juce::ValueTree& node)
        { return create_mod_src_page (e, e != nullptr ? dynamic_cast<TheProcessor*> (e->processor) : nullptr, node); };
    if (! parts.set_item_state)
        parts.set_item_state = [] (juce::Component& item, int state)
        {
            if (auto* base = dynamic_cast<ModSrcItemWidgetBase*> (&item))
                base->set_item_state (state);
        };
    // Points the item's "value" bar at the provider's source for the id, which the bar reads on
    // its next tick. An item without a bar only has its dials synced.
    if (! parts.bind_value)
        parts.bind_value = [this] (juce::Component& item, const juce::String& id)
        {
            if (auto* bar = dynamic_cast<ModSrcValueWidget*> (_find_child (&item, "value")))
                bar->source = model->mod_src_provider->get_mod_src (id);
            // The item's own dials follow their parameters by their "sync_to" keys.
            if (auto* strip_item = dynamic_cast<ModSrcWidget*> (&item))
                strip_item->kit.sync_widgets_to_params (juce::ValueTree(), model->param_registry.get());
        };
    if (! parts.bind_depth_dial)
        parts.bind_depth_dial = [this] (ATVSlider& dial, const juce::String& id)
        {
            auto group = editor != nullptr ? editor->get_selection_group ("slider") : nullptr;
            if (group == nullptr || model->modulation_registry == nullptr)
                return;
            // Binding the same id again replaces its syncer, so there is at most one syncer per
            // source.
            auto& syncer = depth_syncers[id];
            // Resetting first destroys the old syncer before the new one is built, so the dial is
            // never driven by two syncers at once.
            syncer.reset();
            syncer = std::make_unique<ATVSyncer> (id, group->_the_selected, model->modulation_registry, &dial, editor->undo_manager);
            syncer->refresh();
        };
    if (! parts.add_matrix_row)
        parts.add_matrix_row = [this] (const ModulationInfo& info)
        {
            if (auto* matrix = get<ModMatrixWidget> ("mod_matrix"))
                matrix->add_row (info);
        };
    if (! parts.remove_matrix_row)
        parts.remove_matrix_row = [this] (const juce::String& src, const juce::String& dest)
        {
            if (auto* matrix = get<ModMatrixWidget> ("mod_matrix"))
                matrix->remove_row (src, dest);
        };
}

ModSysUix::~ModSysUix()
{
    unlink_all();
}

StripWidget* ModSysUix::_strip()
{
    return get<StripWidget> ("mod_strip");
}

TabbedLayout* ModSysUix::_mod_tab()
{
    return get<TabbedLayout> ("mod_tab");
}

// "NOSRC" stands for no selected source; it is also returned while the model or its strip state is
// missing.
juce::String ModSysUix::_selected_src() const
{
    return model != nullptr && model->mod_strip_state != nullptr ? model->mod_strip_state->_selected_mod_src_uuid->value
                                                                 : juce::String ("NOSRC");
}

// Depth-first search: each child is checked, then its own children, before any later sibling. A
// match nested inside the first child therefore wins over a direct child further on.
juce::Component* ModSysUix::_find_child (juce::Component* parent, const juce::String& name)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = _find_child (child, name))
            return found;
    }
    return nullptr;
}

Selectable* ModSysUix::_svl_of (juce::Component* item)
{
    return dynamic_cast<Selectable*> (_find_child (item, "svl"));
}

// Each reaction is tied to the widget it changes (the strip or the tabs) or to this object as its
// receiver. Nothing is wired without a strip state.
void ModSysUix::init_respond_to_pluginstate()
{
    if (model == nullptr || model->mod_strip_state == nullptr)
        return;
    auto& strip_state = *model->mod_strip_state;
    auto* strip = _strip();
    auto* tabs = _mod_tab();

    if (strip != nullptr)
    {
        strip_state._on_fx_inserted.add_connection (strip, [this] (juce::ValueTree&, int index) { add_mod_widget (index); });
        strip_state._on_order_changed.add_connection (strip, [this, strip] (int from, int to)
        {
            auto& s = *model->mod_strip_state;
            // Tree children that are not strip sources have no strip item. A move is mirrored only
            // when both ends are sources, after each child index is mapped to its strip position.
            if (s.is_mod_src_at (from) && s.is_mod_src_at (to))
                strip->move_item (s.mod_src_index_of_child (from), s.mod_src_index_of_child (to));
        });
        strip_state._on_fx_removed.add_connection (strip, [this, strip] (juce::ValueTree& node, int)
        {
            const auto id = object_id_of (node);
            // Dropping the token cuts this source's selection wiring before its item is removed.
            svl_tokens.erase (id);
            // The dial's syncer goes before the dial does.
            depth_syncers.erase (id);
            strip->remove_item_with_id (id);
        });
    }
    if (tabs != nullptr)
        strip_state._on_fx_removed.add_connection (tabs, [tabs] (juce::ValueTree& node, int)
        {
            const auto id = object_id_of (node);
            if (tabs->get_tab_names().contains (id))
                tabs->remove_tab (id);
        });

    // Keeps the matrix in step with the registry; each added row is read back from the registry by
    // its source and destination.
    if (auto registry = model->modulation_registry)
    {
        registry->_on_modulation_added.add_connection (this, [this] (juce::String src, juce::String dest)
        {
            if (parts.add_matrix_row)
                parts.add_matrix_row (model->modulation_registry->get_modulation_info (src, dest));
        });
        registry->_on_modulation_removed.add_connection (this, [this] (juce::String src, juce::String dest)
        {
            if (parts.remove_matrix_row)
                parts.remove_matrix_row (src, dest);
        });
    }

    // Records whether no source was selected before a state switch. Only in that case does
    // MainTabUix::deselect_mod_src run once the switch ends.
    model->_on_state_switch_begin.add_connection (this, [this] { nosrc_before_switch = _selected_src() == "NOSRC"; });
    model->_on_state_switch_end.add_connection (this, [this]
    {
        if (! nosrc_before_switch || uix_set == nullptr)
            return;
        if (auto* main_tab = uix_set->get<MainTabUix>())
            main_tab->deselect_mod_src();
    });
}

void ModSysUix::init_respond_to_ui_state()
{
    if (editor == nullptr)
        return;
    if (auto group = editor->get_selection_group ("slider"))
        group->_the_selected._on_change.add_connection (this, [this] (Selectable*) { update_crt_slider_label(); });
}

void ModSysUix::init_respond_to_useractions()
{
    if (model == nullptr || model->mod_strip_state == nullptr)
        return;
    auto& strip_state = *model->mod_strip_state;
    if (auto* strip = _strip())
    {
        strip->get_plus_button().observer._on_mouse_down.add_connection (this, [this]
        {
            log_static ("ModSysUix - user clicked plus");
            show_plus_popupmenu();
        });
        strip->_on_item_changed_order.add_connection (&strip_state, [this] (int from, int to) { on_user_reordered (from, to); });
    }
    if (auto* tabs = _mod_tab())
    {
        // Selection and tabs follow each other. The uuid selects its tab, and a tab change sets
        // the uuid only when it differs, which stops the two from echoing each other.
        strip_state._selected_mod_src_uuid._on_change.add_connection (tabs, [tabs] (juce::String id) { tabs->select_tab (id); });
        tabs->_on_tab_change.add_connection (this, [this] (int, juce::String name)
        {
            auto& selected = model->mod_strip_state->_selected_mod_src_uuid;
            // A tab being removed passes through an empty name, which names no source.
            if (name.isNotEmpty() && selected->value != name)
                selected->set (name);
        });
    }
}

void ModSysUix::init_the_ui()
{
    if (model == nullptr || model->mod_strip_state == nullptr)
        return;
    auto& strip_state = *model->mod_strip_state;
    // Builds one widget for each child already in the tree; later children arrive through
    // _on_fx_inserted.
    for (int i = 0; i < strip_state.get_tree().getNumChildren(); ++i)
        add_mod_widget (i);
    if (auto* tabs = _mod_tab())
        tabs->select_tab (_selected_src());
    if (auto* strip = _strip())
        strip->first_item_movable = false;
    strip_state._selected_mod_src_uuid->set (_selected_src(), true);
    // Adds matrix rows for the modulations that already exist; later ones arrive through the
    // registry's added signal.
    if (parts.add_matrix_row && model->modulation_registry != nullptr)
        for (const auto& info : model->modulation_registry->get_all_modulations())
            parts.add_matrix_row (info);
}

// Builds the strip item for the tree child at index, or hands a child that is not a strip source
// to add_mod_to_setup. An index outside the tree does nothing. The item is placed at the strip
// position mapped from the child index, and it is bound, selected and wired only after the insert
// succeeds.
void ModSysUix::add_mod_widget (int index)
{
    auto& strip_state = *model->mod_strip_state;
    const auto tree = strip_state.get_tree();
    if (! juce::isPositiveAndBelow (index, tree.getNumChildren()))
        return;
    if (! strip_state.is_mod_src_at (index))
        return add_mod_to_setup (index);

    auto node = tree.getChild (index);
    const auto id = object_id_of (node);
    auto* strip = _strip();
    if (strip == nullptr || ! parts.make_item)
        return;
    // A full strip refuses the item before anything is wired to it, and it dies here.
    if (! strip->can_add_item())
        return;
    auto made = parts.make_item (editor, node);
    if (made == nullptr)
        return;
    made->setComponentID (id);
    auto* item = made.get();
    if (! strip->insert_item (std::move (made), strip_state.mod_src_index_of_child (index)))
        return;

    if (parts.bind_value)
        parts.bind_value (*item, id);
    sync_mod_src_item_atv (item, id);
    if (auto* svl = _svl_of (item))
        svl->select();

    // A strip source cannot be removed from its item. A missing remove button means the kit did
    // not build the item as expected, so it is logged.
    if (auto* remove = dynamic_cast<juce::Button*> (_find_child (item, "remove_btn")))
        remove->setEnabled (false);
    else
        log_static_error ("uikit " + id + " failed");

    // The main envelope is never greyed out, and its target menu starts with the fixed hard-wired
    // entry.
    const bool is_main = node.getType().toString() == "MAIN_ADSR";
    auto* layoutable = dynamic_cast<Layoutable*> (item);
    if (! is_main && layoutable != nullptr && model->modulation_registry != nullptr)
    {
        // Re-checks on every modulation added or removed, not only this source's, and lets
        // is_src_used decide. An item that is not a Receiver is greyed once here and never updated
        // after that.
        auto regrey = [this, layoutable, id] (juce::String, juce::String) { grey_out_if_no_targets (layoutable, id); };
        auto* item_receiver = dynamic_cast<Receiver*> (item);
        if (item_receiver != nullptr)
        {
            model->modulation_registry->_on_modulation_added.add_connection (item_receiver, regrey);
            model->modulation_registry->_on_modulation_removed.add_connection (item_receiver, regrey);
        }
        grey_out_if_no_targets (layoutable, id);
    }
    if (layoutable != nullptr)
        layoutable->observer._on_mouse_down.connect_async (this, [this, id, is_main] { _show_target_menu (id, is_main, true); });

    make_mod_src_item_selectable (id, node, item);
}

// Gives the source its page tab once per id, using an empty V_Layout when no page maker is set.
// Then it wires the item's selection toggle: a press selects the source and shows the modulation
// tab, and a selection made elsewhere selects the toggle.
void ModSysUix::make_mod_src_item_selectable (const juce::String& id, juce::ValueTree node, juce::Component* item)
{
    auto* tabs = _mod_tab();
    if (tabs != nullptr && ! tabs->get_tab_names().contains (id))
    {
        auto* page = parts.make_page ? parts.make_page (editor, node) : new V_Layout (editor, LayoutGeometry {});
        if (page != nullptr)
            tabs->add_tab (page, id);
    }

    auto* svl = _svl_of (item);
    auto* svl_layoutable = dynamic_cast<Layoutable*> (svl);
    if (svl == nullptr || svl_layoutable == nullptr)
        return;
    // A fresh token drops the earlier wiring of this item and nothing else.
    auto& token = svl_tokens[id];
    token = std::make_unique<Receiver>();
    auto& strip_state = *model->mod_strip_state;

    svl_layoutable->observer._on_mouse_down.add_connection (token.get(), [this, id]
    {
        // On a macro item, a press that lands on a SliderWidget does not select the source.
        if (id.startsWith ("MAC"))
            if (auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
                under != nullptr && dynamic_cast<SliderWidget*> (under) != nullptr)
                return;
        model->mod_strip_state->_selected_mod_src_uuid->set (id);
    });
    svl_layoutable->observer._on_mouse_down.add_connection (token.get(), [this]
    {
        if (auto* main_tabs = get<TabbedLayout> ("main_tabs"))
            main_tabs->select_tab ("mod_tab");
    });
    strip_state._selected_mod_src_uuid._on_change.add_connection (token.get(), [svl, id] (juce::String selected)
    {
        // The selected check keeps a toggle that is already selected from being selected again.
        if (selected == id && ! svl->selected)
            svl->select();
    });
    auto* main_tabs = get<TabbedLayout> ("main_tabs");
    if (main_tabs != nullptr && parts.set_item_state)
    {
        // The tab connection lives on the token, which can outlast the item; the SafePointer makes
        // the call skip an item that has been deleted.
        juce::Component::SafePointer<juce::Component> safe (item);
        main_tabs->_on_tab_change.add_connection (token.get(), [this, safe] (int, juce::String name)
        {
            if (safe != nullptr)
                parts.set_item_state (*safe, name != "mod_tab" ? 1 : 0);
        });
        parts.set_item_state (*item, main_tabs->get_current_tab_name() != "mod_tab" ? 1 : 0);
    }
}

void ModSysUix::grey_out_if_no_targets (Layoutable* item, const juce::String& id)
{
    if (item != nullptr && model != nullptr && model->modulation_registry != nullptr)
        item->set_greyed_out (! model->modulation_registry->is_src_used (id));
}

// Greys out every kind whose next free number is above its limit: with LFO numbers 1 to 3 taken,
// the next is 4, and 4 > 3. Without a provider every kind counts as having number 1 free, so only
// the kinds with limit 0 are greyed.
juce::PopupMenu ModSysUix::make_plus_menu()
{
    juce::PopupMenu menu;
    for (const auto& entry : plus_entries)
    {
        const juce::String type (entry.type);
        const int next = model != nullptr && model->mod_src_provider != nullptr ? model->mod_src_provider->next_free_number (type) : 1;
        if (next > entry.limit)
        {
            menu.addItem (entry.text, false, false, [] {});
            continue;
        }
        menu.addItem (entry.text, true, false, [this, type]
        {
            auto node = model->mod_strip_state->add_mod_src (type);
            // A new envelope starts from the defaults, also where an earlier one of its number
            // was changed.
            if (type == "ADSR" && node.isValid() && model->mod_src_provider->has_mod_src (object_id_of (node)))
                if (auto adsr = std::dynamic_pointer_cast<ModSrcADSR> (model->mod_src_provider->get_mod_src (object_id_of (node))))
                    adsr->params.reset_to_defaults();
        });
    }
    return menu;
}

void ModSysUix::show_plus_popupmenu()
{
    auto menu = make_plus_menu();
    auto* strip = _strip();
    run_popup (menu, strip != nullptr ? &strip->get_plus_button() : nullptr, 1);
}

// Binds the item's "ATV" dial to this source's depth. A double-click on it removes the modulation
// from this source to the selected slider's parameter. An item without a dial is left unchanged.
void ModSysUix::sync_mod_src_item_atv (juce::Component* item, const juce::String& id)
{
    auto* dial = dynamic_cast<ATVSlider*> (_find_child (item, "ATV"));
    if (dial == nullptr)
        return;
    if (parts.bind_depth_dial)
        parts.bind_depth_dial (*dial, id);
    dial->on_double_click.connect_async (this, [this, id] { remove_modulation_to_selected (id); });
}

void ModSysUix::remove_modulation_to_selected (const juce::String& src_id)
{
    // The destination is empty when no bound slider is selected. The has_modulation check turns
    // that case, and any unconnected pair, into a no-op.
    const auto dest = _selected_dest_id();
    log_static ("ModSysUix - user double clicked atv", "syncer->_mod_src_uuid=" + src_id, "syncer->_crt_slider_uuid=" + dest);
    if (model != nullptr && model->modulation_registry != nullptr && model->modulation_registry->has_modulation (src_id, dest))
        model->modulation_registry->remove_modulation (src_id, dest);
}

// Returns the id of the parameter bound to the selected LabeledSlider. It is empty when nothing is
// selected, when the selection is another widget type, or when the slider is unbound.
juce::String ModSysUix::_selected_dest_id()
{
    auto group = editor != nullptr ? editor->get_selection_group ("slider") : nullptr;
    auto* slider = group != nullptr ? dynamic_cast<LabeledSlider*> (group->_the_selected->value) : nullptr;
    auto param = slider != nullptr && slider->slider != nullptr ? slider->slider->get_bound_param() : nullptr;
    return param != nullptr ? param->description.id : juce::String();
}

// Expression and macro sources live on fixed setup items named by kind and MOD_SRC_INDEX: an EXP
// node with index 2 binds to "exp2", and any other kind binds to "mac" plus its number. Nothing is
// added to the strip. Unless the item exists with a "label" and a "value" child, nothing is wired.
void ModSysUix::add_mod_to_setup (int index)
{
    auto& strip_state = *model->mod_strip_state;
    const auto tree = strip_state.get_tree();
    if (! juce::isPositiveAndBelow (index, tree.getNumChildren()))
        return;
    auto node = tree.getChild (index);
    const auto id = object_id_of (node);
    const auto number = juce::String ((int) node.getProperty ("MOD_SRC_INDEX"));
    const bool is_exp = node.getType().toString() == "EXP";
    auto* item = get<juce::Component> ((is_exp ? "exp" : "mac") + number);
    auto* label = dynamic_cast<Layoutable*> (_find_child (item, "label"));
    auto* value = _find_child (item, "value");
    if (item == nullptr || label == nullptr || value == nullptr)
        return;

    if (parts.bind_value)
        parts.bind_value (*item, id);
    sync_mod_src_item_atv (item, id);
    make_mod_src_item_selectable (id, node, item);
    if (auto* layoutable = dynamic_cast<Layoutable*> (item); layoutable != nullptr && model->modulation_registry != nullptr)
    {
        auto regrey = [this, layoutable, id] (juce::String, juce::String) { grey_out_if_no_targets (layoutable, id); };
        // The added signal is tied to the item and the removed signal to its value child; both
        // re-check the grey-out.
        model->modulation_registry->_on_modulation_added.add_connection (layoutable, regrey);
        if (auto* value_receiver = dynamic_cast<Receiver*> (value))
            model->modulation_registry->_on_modulation_removed.add_connection (value_receiver, regrey);
        grey_out_if_no_targets (layoutable, id);
    }
    label->observer._on_mouse_down.add_connection (this, [this, id] { _show_target_menu (id, false, false); });
}

// Adds one SELECT entry per destination of the source, which selects that parameter's widget. The
// main envelope in the strip opens with a disabled hard-wired header and gets no placeholder.
// Every other case shows "HAS NO TARGETS" when the source has no destinations.
juce::PopupMenu ModSysUix::make_target_menu (const juce::String& id, bool is_main, bool for_strip)
{
    juce::PopupMenu menu;
    if (is_main && for_strip)
    {
        menu.addItem ("HARD WIRED FOR OSC GAIN", false, false, [] {});
        menu.addSeparator();
    }
    const auto targets = model != nullptr && model->modulation_registry != nullptr ? model->modulation_registry->get_modulations_of_src (id)
                                                                                   : juce::Array<ModulationTarget>();
    for (const auto& target : targets)
    {
        const auto dest = target.dest_id;
        menu.addItem ("SELECT " + target.dest_name.toUpperCase(), true, false, [this, dest, for_strip]
        {
            if (for_strip)
                log_static ("ModSysUix - user chose SELECT for", "d._dest_uuid=" + dest);
            if (editor != nullptr)
                editor->select_param_widget (dest);
        });
    }
    if (targets.isEmpty() && (! is_main || ! for_strip))
        menu.addItem ("HAS NO TARGETS", false, false, [] {});
    return menu;
}

void ModSysUix::_show_target_menu (const juce::String& id, bool is_main, bool for_strip)
{
    // Only a right click opens the menu; any other press does nothing here.
    if (! juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;
    auto menu = make_target_menu (id, is_main, for_strip);
    run_popup (menu, nullptr, 1);
}

// Strip position 0 is the fixed first item, so moves from it or onto it are ignored. Strip
// positions are mapped to tree child indices, because the tree also holds children without a strip
// item. The move is made as one undoable transaction.
void ModSysUix::on_user_reordered (int from, int to)
{
    if (from == 0 || to == 0)
        return;
    log_static ("ModSysUix - user changed item order", "old_wid_idx=" + juce::String (from), "new_wid_idx=" + juce::String (to));
    auto& strip_state = *model->mod_strip_state;
    auto tree = strip_state.get_tree();
    const int e = strip_state.child_index_of_mod_src (from);
    const int f = strip_state.child_index_of_mod_src (to);
    if (e < 0 || ! juce::isPositiveAndBelow (e, tree.getNumChildren()) || ! juce::isPositiveAndBelow (f, tree.getNumChildren()))
        return;
    begin_transaction ("Reorder ModSrcs");
    {
        // The tree is changed under the state lock, which is held only for the move itself.
        const ScopedStateLock hold (*model->state_lock);
        tree.moveChild (e, f, editor != nullptr ? editor->undo_manager : nullptr);
    }
    end_transaction();
}

// Shows the upper-cased short name of the selected slider's parameter, or the slider's label text
// when no parameter is bound. Envelope stages read as "ADSR: A" and so on. With nothing selected,
// the label is emptied and hidden.
void ModSysUix::update_crt_slider_label()
{
    auto group = editor != nullptr ? editor->get_selection_group ("slider") : nullptr;
    auto* selected = group != nullptr ? group->_the_selected->value : nullptr;
    if (selected == nullptr)
    {
        set_label_text ("crt_slider_name", {});
        set_visible ("crt_slider_label", false);
        return;
    }
    auto* slider = dynamic_cast<LabeledSlider*> (selected);
    juce::String name;
    if (slider != nullptr)
    {
        auto param = slider->slider != nullptr ? slider->slider->get_bound_param() : nullptr;
        name = param != nullptr ? param->description.short_name.toUpperCase() : (slider->label != nullptr ? slider->label->text : juce::String());
    }
    if (name == "A" || name == "D" || name == "S" || name == "R")
        name = "ADSR: " + name;
    set_label_text ("crt_slider_name", name.toUpperCase());
    // A selection that has left the screen (its page was switched away) is dropped, except for
    // the steps of a sequencer page, which keep their selection while hidden.
    if (slider != nullptr && ! slider->isShowing() && name.isNotEmpty() && ! name.startsWith ("STEP "))
    {
        // Cleared after the selection's announcement has reached every listener: a change from
        // inside it would leave the later listeners on the slider while the group holds none.
        juce::WeakReference<Receiver> alive (this);
        std::weak_ptr<SelectionGroup> weak_group (group);
        // Holds only weak references, so the deferred call does nothing once this object or the
        // group is gone, or once the selection has moved to another widget.
        juce::MessageManager::callAsync ([alive, weak_group, selected]
        {
            auto g = weak_group.lock();
            if (alive != nullptr && g != nullptr && g->_the_selected->value == selected)
                g->clear_selection();
        });
    }
    set_visible ("crt_slider_label", name.isNotEmpty());
}
}
