/*
 * Keeps the author label and the plugin state's author name in step: a change signalled by the
 * state rewrites the label, a typed name goes into the state and, when the model has author
 * properties, into the remembered author setting, and a right click offers to put the remembered
 * name back. init_the_ui fills the label once; later changes arrive through the state's signal.
 */
#include "ui/pages/AuthorUix.h"

#include "core/ThePluginState.h"
#include "core/TheSetup.h"
#include "model/TheModel.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
void AuthorUix::init_respond_to_pluginstate()
{
    if (model != nullptr && model->plugin_state != nullptr)
        model->plugin_state->_on_author_name_change.add_connection (this, [this] { update_author_field(); });
}

void AuthorUix::init_respond_to_useractions()
{
    on_label_text_edited ("author", [this] (juce::String text) { on_author_edited (text); });
    on_right_mouse_down ("author", [this] { show_author_menu(); });
}

void AuthorUix::init_the_ui()
{
    update_author_field();
}

void AuthorUix::update_author_field()
{
    if (model != nullptr && model->plugin_state != nullptr)
        set_label_text ("author", model->plugin_state->get_author_name());
}

void AuthorUix::on_author_edited (const juce::String& text)
{
    if (model == nullptr || model->plugin_state == nullptr)
        return;
    model->plugin_state->set_author_name (text, true);
    // The plugin state is set even when there are no author properties; only the remembered
    // setting is skipped then.
    if (model->author_properties != nullptr)
        set_author_name_setting (*model->author_properties, text);
    log ("Changed author name to " + text);
}

juce::PopupMenu AuthorUix::make_author_menu()
{
    juce::PopupMenu menu;
    auto* label = get<TextLabel> ("author");
    if (label == nullptr || model == nullptr || model->author_properties == nullptr)
        return menu;
    const auto user_name = get_author_name_setting (*model->author_properties);
    // The menu's choice arrives after it closed; the controller may be gone by then.
    juce::WeakReference<Receiver> alive (this);
    // With the label already showing the remembered name the menu stays empty.
    if (label->text != user_name)
        menu.addItem ("CHANGE TO: " + user_name, true, false, [this, alive, user_name]
        {
            if (alive == nullptr)
                return;
            // Only the state is set here, because the remembered setting already holds this name;
            // the label follows through the state's change signal.
            model->plugin_state->set_author_name (user_name, true);
            log ("Changed author name via menu to " + user_name);
        });
    return menu;
}

void AuthorUix::show_author_menu()
{
    auto menu = make_author_menu();
    // An empty menu shows nothing, so a right click on a field that already shows the remembered
    // name does nothing.
    if (menu.getNumItems() > 0)
        run_popup_at (menu, "author", 1);
}
}
