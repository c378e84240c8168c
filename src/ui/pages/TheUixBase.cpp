#include "ui/pages/TheUixBase.h"

#include "core/FileHelpers.h"
#include "core/UserMessage.h"
#include "core/VexaUndoManager.h"
#include "model/TheModel.h"
#include "modulation/ModStripState.h"
#include "params/ParamRegistry.h"
#include "processor/PluginProcessor.h"
#include "ui/framework/Selection.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
TheUixBase::TheUixBase (PluginUi* e) : TheUixBase (e, e != nullptr ? e->get_the_model().get() : nullptr) {}

TheUixBase::TheUixBase (PluginUi* e, TheModel* m) : editor (e), model (m) {}

TheUixBase::~TheUixBase()
{
    // No handler of this controller may run once its members are gone.
    unlink_all();
}

UiKit* TheUixBase::get_uikit()
{
    return editor != nullptr ? &editor->kit : nullptr;
}

void TheUixBase::set_label_text (const juce::String& id, const juce::String& text)
{
    if (auto* label = get<TextLabel> (id))
        label->set_text (text);
}

void TheUixBase::set_slider_text (const juce::String& slider_id, const juce::String& text)
{
    auto* kit = get_uikit();
    auto* slider = kit != nullptr ? dynamic_cast<LabeledSlider*> (kit->get (slider_id)) : nullptr;
    if (slider == nullptr)
    {
        log_static_error ("cant set slider text", "new_text=" + text, "slider_uid=" + slider_id);
        return;
    }
    if (slider->label != nullptr)
        slider->label->set_text (text);
}

void TheUixBase::set_layout_property (const juce::String& id, const juce::String& key, const juce::String& value)
{
    auto* layoutable = get<Layoutable> (id);
    if (layoutable == nullptr || ! layoutable->set_property (key, value))
        return;
    layoutable->on_params_applied();
    layoutable->get_component().resized();
    layoutable->get_component().repaint();
}

void TheUixBase::set_tooltip (const juce::String& id, const juce::String& text)
{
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
    if (auto* label = get<TextLabel> (label_id))
        label->on_text_edited.add_connection (this, std::move (fn));
}

void TheUixBase::on_param_change (const juce::String& param_id, std::function<void()> fn)
{
    if (auto p = _param (param_id))
        p->float_value->_on_value01_changed.connect_async (this, [fn] (float) { fn(); });
}

void TheUixBase::connect_on_off (const juce::String& param_id, const juce::String& widget_id)
{
    if (get<juce::Component> (widget_id) == nullptr)
        return;
    auto p = _param (param_id);
    if (p == nullptr)
        return;
    auto react = [this, param_id, widget_id] { set_grayed_out (widget_id, ! is_param_on (param_id)); };
    p->float_value->_on_value01_changed.connect_async (this, [react] (float) { react(); });
    react();
}

std::shared_ptr<PluginParam> TheUixBase::_param (const juce::String& id) const
{
    if (model == nullptr || model->param_registry == nullptr)
        return nullptr;
    return model->param_registry->get_param (id);
}

void TheUixBase::set_param_value (const juce::String& id, float value01)
{
    if (auto p = _param (id))
    {
        p->float_value->begin_gesture();
        p->float_value->set_value01 (juce::jlimit (0.0f, 1.0f, value01));
        p->float_value->end_gesture();
    }
}

void TheUixBase::set_param_real_value (const juce::String& id, double value)
{
    if (auto p = _param (id))
        p->set_value ((float) value);
}

double TheUixBase::get_param_value (const juce::String& id)
{
    auto p = _param (id);
    return p != nullptr ? (double) p->float_value->get_value() : 0.0;
}

bool TheUixBase::is_param_on (const juce::String& id)
{
    auto p = _param (id);
    return p != nullptr && p->float_value->get_value01() > 0.5f;
}

void TheUixBase::begin_transaction (const juce::String& name)
{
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
    juce::PopupMenu::dismissAllActiveMenus();
    if (editor == nullptr)
        return;
    auto options = juce::PopupMenu::Options()
                       .withStandardItemHeight (editor->getHeight() / 30)
                       .withMinimumNumColumns (columns)
                       .withDeletionCheck (*editor)
                       .withParentComponent (nullptr);
    if (target != nullptr)
        options = options.withTargetComponent (target);
    else
        options = options.withTargetComponent (editor).withTargetScreenArea (
            juce::Rectangle<int> (juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition()).expanded (1));
    menu.showMenuAsync (options);
}

void TheUixBase::run_popup_at (juce::PopupMenu& menu, const juce::String& target_id, int columns)
{
    run_popup (menu, target_id.isNotEmpty() ? get<juce::Component> (target_id) : nullptr, columns);
}

bool TheUixBase::is_alternate_click()
{
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    return mods.isRightButtonDown() || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
}

void TheUixBase::deselect_mod_src()
{
    if (editor == nullptr)
        return;
    if (auto* tabs = dynamic_cast<TabbedLayout*> (editor->kit.get ("mod_tab")))
        tabs->select_tab ("NOSRC");
    if (model != nullptr && model->mod_strip_state != nullptr)
        model->mod_strip_state->_selected_mod_src_uuid->set ("NOSRC");
    if (auto group = editor->get_selection_group ("mod_src"); group != nullptr && group->_the_selected->value != nullptr)
        group->clear_selection();
}

bool TheUixBase::is_existing_audio_file (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    return file.existsAsFile() && is_audio_file (file);
}
}
