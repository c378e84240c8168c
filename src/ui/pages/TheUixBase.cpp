/*
 * Implements the shared controller base that the editor's pages build on. Widgets are found by id
 * in the editor's UiKit, parameters come from the model's registry, and undo steps go to the
 * editor's undo manager. Nearly every method first checks the editor, the model or the widget for
 * null and quietly does nothing when one is missing; only the widget lookups write a log line.
 * Each menu choice from the menu builders runs inside begin_transaction and end_transaction, so
 * one choice is one undo step. Popup display and mouse queries go through the static desktop seams
 * when these are set.
 */
#include "ui/pages/TheUixBase.h"

#include "core/FileHelpers.h"
#include "core/UserMessage.h"
#include "core/VexaUndoManager.h"
#include "model/TheModel.h"
#include "modulation/LfoFreq.h"
#include "modulation/ModStripState.h"
#include "params/ParamRegistry.h"
#include "processor/PluginProcessor.h"
#include "ui/framework/Selection.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "core/TheState.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/SliderValueDisplay.h"
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
// Delegates to the two-argument form. The model is taken from the editor, or is null when there is
// no editor.
TheUixBase::TheUixBase (PluginUi* e) : TheUixBase (e, e != nullptr ? e->get_the_model().get() : nullptr) {}

TheUixBase::TheUixBase (PluginUi* e, TheModel* m) : editor (e), model (m) {}

TheUixBase::~TheUixBase()
{
    // No handler of this controller may run once its members are gone.
    unlink_all();
}

UiKit* TheUixBase::get_uikit()
{
    // The kit is a member of the editor, so it lives exactly as long as the editor does.
    return editor != nullptr ? &editor->kit : nullptr;
}

void TheUixBase::set_label_text (const juce::String& id, const juce::String& text)
{
    // A missing or mistyped widget is logged inside get and then skipped.
    if (auto* label = get<TextLabel> (id))
        label->set_text (text);
}

void TheUixBase::set_slider_text (const juce::String& slider_id, const juce::String& text)
{
    auto* kit = get_uikit();
    // Looks the widget up in the kit directly rather than through get, so the failure log can
    // carry the text and the id.
    auto* slider = kit != nullptr ? dynamic_cast<LabeledSlider*> (kit->get (slider_id)) : nullptr;
    if (slider == nullptr)
    {
        log_static_error ("cant set slider text", "new_text=" + text, "slider_uid=" + slider_id);
        return;
    }
    // A slider without a label is skipped without any log line.
    if (slider->label != nullptr)
        slider->label->set_text (text);
}

void TheUixBase::set_layout_property (const juce::String& id, const juce::String& key, const juce::String& value)
{
    auto* layoutable = get<Layoutable> (id);
    // When set_property rejects the key, nothing is refreshed. On success the new values are
    // applied first, then the layout is redone, then the widget is repainted.
    if (layoutable == nullptr || ! layoutable->set_property (key, value))
        return;
    layoutable->on_params_applied();
    layoutable->get_component().resized();
    layoutable->get_component().repaint();
}

void TheUixBase::set_tooltip (const juce::String& id, const juce::String& text)
{
    // Goes through the layout property, so a tooltip change gets the same refresh as any other
    // property.
    set_layout_property (id, "tooltip", text);
}

void TheUixBase::set_visible (const juce::String& id, bool visible)
{
    if (auto* c = get<juce::Component> (id))
        c->setVisible (visible);
}

void TheUixBase::set_grayed_out (const juce::String& id, bool grayed)
{
    if (auto* l = get<Layoutable> (id))
        l->set_greyed_out (grayed);
}

void TheUixBase::set_label_colour (const juce::String& label_id, const juce::String& colour_name)
{
    if (auto* label = get<TextLabel> (label_id))
        label->set_text_colour (colour_name);
}

void TheUixBase::on_click (const juce::String& id, Receiver* receiver, std::function<void()> fn)
{
    // The handler connects asynchronously, with receiver passed as the owner of the connection.
    if (auto* l = get<Layoutable> (id))
        l->observer._on_mouse_down.connect_async (receiver, std::move (fn));
}

void TheUixBase::on_right_mouse_down (const juce::String& id, Receiver* receiver, std::function<void()> fn)
{
    if (auto* l = get<Layoutable> (id))
        l->observer._on_right_mouse_down.connect_async (receiver, std::move (fn));
}

void TheUixBase::on_mouse_up (const juce::String& id, Receiver* receiver, std::function<void()> fn)
{
    if (auto* l = get<Layoutable> (id))
        l->observer._on_mouse_up.connect_async (receiver, std::move (fn));
}

void TheUixBase::on_label_text_edited (const juce::String& label_id, std::function<void (juce::String)> fn)
{
    // This controller owns the connection, so unlink_all in the destructor drops it.
    if (auto* label = get<TextLabel> (label_id))
        label->on_text_edited.add_connection (this, std::move (fn));
}

void TheUixBase::on_param_change (const juce::String& param_id, std::function<void()> fn)
{
    // The changed value is ignored; fn is copied into the handler and called without arguments.
    if (auto p = _param (param_id))
        p->float_value->_on_value01_changed.connect_async (this, [fn] (float) { fn(); });
}

void TheUixBase::connect_on_off (const juce::String& param_id, const juce::String& widget_id)
{
    // The widget is checked first, so nothing is connected when the widget is missing.
    if (get<juce::Component> (widget_id) == nullptr)
        return;
    auto p = _param (param_id);
    if (p == nullptr)
        return;
    // Captures this and the ids by value. The destructor's unlink_all keeps this handler from
    // running on a dead controller.
    auto react = [this, param_id, widget_id] { set_grayed_out (widget_id, ! is_param_on (param_id)); };
    p->float_value->_on_value01_changed.connect_async (this, [react] (float) { react(); });
    // Runs once right away, so the grey state matches the parameter before any change arrives.
    react();
}

std::shared_ptr<PluginParam> TheUixBase::_param (const juce::String& id) const
{
    // Returns null when the model, the registry or the parameter is missing; every caller treats
    // null as "skip".
    if (model == nullptr || model->param_registry == nullptr)
        return nullptr;
    return model->param_registry->get_param (id);
}

void TheUixBase::set_param_value (const juce::String& id, float value01)
{
    if (auto p = _param (id))
    {
        // Brackets the write in a gesture. The value is first clamped into 0..1, so for example
        // 1.3 is written as 1.0.
        p->float_value->begin_gesture();
        p->float_value->set_value01 (juce::jlimit (0.0f, 1.0f, value01));
        p->float_value->end_gesture();
    }
}

void TheUixBase::set_param_real_value (const juce::String& id, double value)
{
    // Takes a real, unnormalised value narrowed to float, with no gesture around it.
    if (auto p = _param (id))
        p->set_value ((float) value);
}

double TheUixBase::get_param_value (const juce::String& id)
{
    auto p = _param (id);
    // A missing parameter reads as 0.0, which looks the same as a real zero.
    return p != nullptr ? (double) p->float_value->get_value() : 0.0;
}

bool TheUixBase::is_param_on (const juce::String& id)
{
    auto p = _param (id);
    // Compares the normalised value, so exactly 0.5 counts as off. A missing parameter also counts
    // as off.
    return p != nullptr && p->float_value->get_value01() > 0.5f;
}

void TheUixBase::begin_transaction (const juce::String& name)
{
    // With no undo manager the transaction is skipped; begin and end must still be called in
    // pairs.
    if (editor != nullptr && editor->undo_manager != nullptr)
        editor->undo_manager->begin_transaction (name);
}

void TheUixBase::end_transaction()
{
    if (editor != nullptr && editor->undo_manager != nullptr)
        editor->undo_manager->end_transaction();
}

void TheUixBase::log (const juce::String& text) const
{
    if (editor != nullptr)
        editor->log (text);
}

void TheUixBase::log_instance_error (const juce::String& text) const
{
    if (editor != nullptr)
        editor->log_error (text);
}

void TheUixBase::show_info_message (const juce::String& text)
{
    // The text is written to the log before it is shown as the processor's user message.
    log (text);
    if (editor != nullptr)
        if (auto* message = editor->processor->get_user_message())
            message->show_info (text);
}

void TheUixBase::show_error_message (const juce::String& text)
{
    log_instance_error (text);
    if (editor != nullptr)
        if (auto* message = editor->processor->get_user_message())
            message->show_error (text);
}

void TheUixBase::run_popup (juce::PopupMenu& menu, juce::Component* target, int columns)
{
    // Closes any open menu first, so at most one menu is shown at a time.
    juce::PopupMenu::dismissAllActiveMenus();
    // A test seam takes over the whole display.
    if (desktop.show_popup)
        return desktop.show_popup (menu, target, columns);
    if (editor == nullptr)
        return;
    // Item height follows the editor: a 600 px editor gives 20 px items. The deletion check ties
    // the menu to the editor, and a null parent shows it as its own desktop window.
    auto options = juce::PopupMenu::Options()
                       .withStandardItemHeight (editor->getHeight() / 30)
                       .withMinimumNumColumns (columns)
                       .withDeletionCheck (*editor)
                       .withParentComponent (nullptr);
    // With no target, the menu is anchored at the mouse: the point rectangle is grown by 1 px on
    // each side into a 2 by 2 area.
    if (target != nullptr)
        options = options.withTargetComponent (target);
    else
        options = options.withTargetComponent (editor).withTargetScreenArea (
            juce::Rectangle<int> (juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition()).expanded (1));
    menu.showMenuAsync (options);
}

void TheUixBase::run_popup_at (juce::PopupMenu& menu, const juce::String& target_id, int columns)
{
    // An empty id and a missing widget both end up as a null target, so the menu opens at the
    // mouse.
    run_popup (menu, target_id.isNotEmpty() ? get<juce::Component> (target_id) : nullptr, columns);
}

juce::Component* TheUixBase::get_component_under_mouse()
{
    // The seam, when set, answers instead of the real main mouse source.
    if (desktop.component_under_mouse)
        return desktop.component_under_mouse();
    return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
}

bool TheUixBase::is_right_button_down()
{
    if (desktop.right_button_down)
        return desktop.right_button_down();
    return juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers().isRightButtonDown();
}

bool TheUixBase::is_alternate_click()
{
    // Reads the realtime modifiers for the keys. The right button comes from is_right_button_down,
    // so its seam applies here too.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    // Any one of the right button, Shift, Ctrl or Alt makes an alternate click.
    return is_right_button_down() || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
}

void TheUixBase::deselect_mod_src()
{
    if (editor == nullptr)
        return;
    // Looks the tab up in the kit directly, so a missing tab is skipped without a log line.
    if (auto* tabs = dynamic_cast<TabbedLayout*> (editor->kit.get ("mod_tab")))
        tabs->select_tab ("NOSRC");
    // Sets the model's selection to the same "NOSRC" marker, so the tab and the model agree.
    if (model != nullptr && model->mod_strip_state != nullptr)
        model->mod_strip_state->_selected_mod_src_uuid->set ("NOSRC");
    // The selection is cleared only when something is selected.
    if (auto group = editor->get_selection_group ("mod_src"); group != nullptr && group->_the_selected->value != nullptr)
        group->clear_selection();
}

bool TheUixBase::is_existing_audio_file (const juce::String& path)
{
    // Rejects empty and relative paths before the juce::File is built, because juce::File expects
    // an absolute path.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    return file.existsAsFile() && is_audio_file (file);
}

void TheUixBase::set_button_text_colour (const juce::String& button_id, const juce::String& colour_name)
{
    auto* button = get<TextToggleButton> (button_id);
    // Does nothing when the colour name is unchanged, which avoids a needless repaint.
    if (button == nullptr || button->off_clr.name == colour_name)
        return;
    button->off_clr = NamedColour (colour_name);
    button->repaint();
}

void TheUixBase::flag_tooltip_widget()
{
    // Uses a direct kit lookup so the failure is logged with its own message.
    auto* tips = editor != nullptr ? dynamic_cast<ToolTipWidget*> (editor->kit.get ("tooltips")) : nullptr;
    if (tips == nullptr)
    {
        log_static_error ("uikit tooltips failed");
        return;
    }
    // Only raises the flag; the widget acts on it later.
    tips->update_requested = true;
}

void TheUixBase::connect_user_message_widget (const juce::String& id)
{
    auto* widget = get<UserMessageWidget> (id);
    if (widget != nullptr && editor != nullptr)
        if (auto* p = editor->processor)
            widget->connect (p->user_message);
}

void TheUixBase::on_patch_filename_changed (Receiver* receiver, std::function<void()> fn)
{
    // The change signal's connection is owned by receiver.
    if (model != nullptr && model->state != nullptr)
        model->state->_on_patch_filename_change.add_connection (receiver, std::move (fn));
}

void TheUixBase::set_patch_name (const juce::String& name)
{
    if (model != nullptr && model->state != nullptr)
        model->state->set_patch_name (name, true);
}

std::shared_ptr<PluginParam> TheUixBase::_slider_param (const juce::String& slider_id)
{
    auto* slider = get<LabeledSlider> (slider_id);
    // Null when there is no widget, no inner slider, or no parameter bound to it.
    return slider != nullptr && slider->slider != nullptr ? slider->slider->get_bound_param() : nullptr;
}

juce::PopupMenu TheUixBase::make_bpm_menu (const juce::String& sync_param_id, const juce::String& bpm_param_id, const juce::String& undo_name)
{
    juce::PopupMenu menu;
    // Makes 180 items, tempos 20 to 199 inclusive.
    for (int bpm = 20; bpm < 200; ++bpm)
        menu.addItem (juce::String (bpm), true, false, [this, bpm, sync_param_id, bpm_param_id, undo_name]
        {
            // One transaction per choice, so turning sync off and writing the tempo undo together.
            begin_transaction (undo_name);
            // From now on the tempo follows the parameter instead of the host.
            if (is_param_on (sync_param_id))
                set_param_value (sync_param_id, 0.0f);
            // The tempo is written as a real value, for example 120 rather than a normalised
            // fraction.
            set_param_real_value (bpm_param_id, bpm);
            end_transaction();
        });
    return menu;
}

void TheUixBase::show_bpm_popup (const juce::String& target_id, const juce::String& sync_param_id, const juce::String& bpm_param_id,
                                 const juce::String& undo_name)
{
    auto menu = make_bpm_menu (sync_param_id, bpm_param_id, undo_name);
    // At least 18 columns, which puts the 180 tempos about ten to a column.
    run_popup_at (menu, target_id, 18);
}

juce::PopupMenu TheUixBase::make_rate_menu (const juce::String& slider_id, const juce::String& undo_name, bool up_to_4_bars)
{
    juce::PopupMenu menu;
    // order maps each display position to an index into names and rates.
    const SyncRateTable table;
    // The parameter is resolved once, while the menu is built. If it is null, every item does
    // nothing when chosen.
    auto param = _slider_param (slider_id);
    for (int position = 0; position < table.order.size(); ++position)
    {
        // With up_to_4_bars, positions 5 to 11 are left out, which is seven entries.
        if (up_to_4_bars && position >= 5 && position <= 11)
            continue;
        const int index = table.order[position];
        const auto& name = table.names[index];
        const float rate = (float) table.rates[index];
        menu.addItem (name, true, false, [this, param, rate, undo_name]
        {
            if (param == nullptr)
                return;
            begin_transaction (undo_name);
            param->set_value (rate);
            end_transaction();
        });
        // Starts a new column after any name that begins with "1/32", and after positions 5 and
        // 11. When 5 is skipped, the break comes after position 4 instead.
        if (name.startsWith ("1/32") || position == 5 || position == 11 || (up_to_4_bars && position == 4))
            menu.addColumnBreak();
    }
    return menu;
}

void TheUixBase::show_rate_popup (const juce::String& target_id, const juce::String& slider_id, const juce::String& undo_name,
                                  bool up_to_4_bars)
{
    auto menu = make_rate_menu (slider_id, undo_name, up_to_4_bars);
    // Asks for a minimum of 5 columns.
    run_popup_at (menu, target_id, 5);
}

void TheUixBase::add_slider_context_menu_on_right_mouse_down (const juce::String& slider_id, juce::Component* target,
                                                              const juce::StringArray& names, const juce::Array<float>& values)
{
    // When the names and values lists differ in length, nothing is connected.
    if (names.size() != values.size())
        return;
    auto param = _slider_param (slider_id);
    if (param == nullptr)
        return;
    // The menu is built fresh on each right press from the names and values copied into the
    // handler.
    on_right_mouse_down (slider_id, this, [this, target, param, names, values]
    {
        juce::PopupMenu menu;
        for (int i = 0; i < names.size(); ++i)
        {
            const float value = values[i];
            menu.addItem (names[i], true, false, [this, param, value]
            {
                // The undo entry is named after the parameter's short name.
                begin_transaction ("Set value for param " + param->description.short_name);
                param->set_value (value);
                end_transaction();
            });
        }
        // Opens at target, or at the mouse when target is null, in at least 2 columns.
        run_popup (menu, target, 2);
    });
}

void TheUixBase::enable_slider_values (const juce::String& slider_id)
{
    auto* slider = get<LabeledSlider> (slider_id);
    if (slider == nullptr)
        return;
    // The name is looked up on every call, so a later rebinding shows up. "unsynced" is used while
    // no parameter is bound.
    auto name = [slider]
    {
        auto p = slider->slider != nullptr ? slider->slider->get_bound_param() : nullptr;
        return p != nullptr ? p->description.short_name : juce::String ("unsynced");
    };
    SliderValuesDisplayer::enable (this, slider, slider->label.get(), name, SliderValuesDisplayer::create_normal_conversion_function (slider));
}

void TheUixBase::enable_slider_values_with (const juce::String& slider_id, std::function<juce::String (float)> conversion)
{
    if (auto* slider = get<LabeledSlider> (slider_id))
        SliderValuesDisplayer::enable (this, slider, std::move (conversion));
}

void TheUixBase::show_slider_values_always (const juce::String& slider_id, const juce::String& prefix, const juce::String& suffix)
{
    if (auto* slider = get<LabeledSlider> (slider_id))
        SliderValuesDisplayer::show_always (this, slider, prefix, suffix);
}

std::function<juce::String (float)> TheUixBase::_lfo_rate_conversion (std::shared_ptr<LfoFreq> freq, int decimals,
                                                                     const juce::StringArray& sync_names, const juce::String& unit_suffix)
{
    // One record shared by every handler of the label.
    struct RateText
    {
        std::shared_ptr<LfoFreq> freq;
        int decimals;
        juce::StringArray sync_names;
        juce::String unit_suffix;
    };
    // The strings are copied once into one shared record; every copy of the returned function
    // points to that record.
    auto record = std::make_shared<RateText> (RateText { std::move (freq), decimals, sync_names, unit_suffix });
    return [record] (float) -> juce::String {
        auto& f = record->freq;
        // Returns empty text when the LFO, its rate parameter or its sync parameter is missing.
        if (f == nullptr || f->rate_param == nullptr || f->sync_param == nullptr)
            return {};
        const auto text = _lfo_rate_text (*f->rate_param, *f->sync_param, record->decimals, record->sync_names);
        // The unit suffix is added only while the sync switch is off (normalised value below 0.5);
        // synced text is used as it is.
        return f->sync_param->float_value->get_value01() < 0.5f ? text + record->unit_suffix : text;
    };
}

void TheUixBase::connect_lfo_rate (const juce::String& slider_id, std::shared_ptr<LfoFreq> freq, int decimals,
                                   const juce::StringArray& sync_names, const juce::String& unit_suffix)
{
    if (auto* slider = get<LabeledSlider> (slider_id))
        SliderValuesDisplayer::enable (this, slider, _lfo_rate_conversion (std::move (freq), decimals, sync_names, unit_suffix));
}

void TheUixBase::connect_lfo_rate_show_always (const juce::String& slider_id, std::shared_ptr<LfoFreq> freq, int decimals,
                                               const juce::StringArray& sync_names, const juce::String& unit_suffix)
{
    if (auto* slider = get<LabeledSlider> (slider_id))
        SliderValuesDisplayer::show_always (this, slider, _lfo_rate_conversion (std::move (freq), decimals, sync_names, unit_suffix));
}

// cache belongs to the caller and keeps the last shown value between calls.
void TheUixBase::_update_synced_rate_label (const juce::String& slider_id, const juce::String& label_id, float& cache)
{
    auto param = _slider_param (slider_id);
    if (param == nullptr)
        return;
    const float value = param->float_value->get_value();
    // An exact float comparison, so the label is rewritten only when the value really changes.
    if (value == cache)
        return;
    cache = value;
    set_label_text (label_id, SyncRateTable().name_for (value).toUpperCase());
}

void TheUixBase::_update_bpm_label (const juce::String& sync_param_id, const juce::String& bpm_param_id, const juce::String& label_id,
                                    float& cache)
{
    if (model == nullptr)
        return;
    // With sync on, the host tempo comes from the model; otherwise the tempo parameter is read.
    // For example, 119.6 is shown as "120".
    const float bpm = (float) (is_param_on (sync_param_id) ? model->get_bpm() : get_param_value (bpm_param_id));
    if (bpm == cache)
        return;
    cache = bpm;
    set_label_text (label_id, juce::String (std::round (bpm), 0));
}
}
