/*
 * Fills one TagListWidget per tag group, named tags0, tags1 and so on in the order of the model's
 * groups, and keeps their ticks equal to the plugin state's tags. init_the_ui fills and ticks the
 * lists. Each list's toggle goes to on_tag_toggled, which changes the stored tags and then
 * re-ticks every list from them. A tags change reported by the plugin state re-ticks the lists
 * asynchronously. Without a model or tag groups nothing is filled or wired.
 */
#include "ui/pages/TagsUix.h"

#include "core/ThePluginState.h"
#include "model/TheModel.h"
#include "presets/TagGroups.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
// Group 0 maps to the list 'tags0', whose caption label is 'tags0_label'.
juce::String list_id_of (int group) { return "tags" + juce::String (group); }
}

juce::Array<TagGroup> TagsUix::_groups() const
{
    // A copy of the groups; it is empty without a model or tag groups.
    return model != nullptr && model->tag_groups != nullptr ? model->tag_groups->groups : juce::Array<TagGroup>();
}

void TagsUix::init_respond_to_pluginstate()
{
    if (model != nullptr && model->plugin_state != nullptr)
        model->plugin_state->_on_tags_change.connect_async (this, [this] { update_tag_lists(); });
}

void TagsUix::init_respond_to_useractions()
{
    const auto groups = _groups();
    for (int g = 0; g < groups.size(); ++g)
        init_respond_to_tags_toggle (list_id_of (g), groups[g].tags);
}

void TagsUix::init_respond_to_tags_toggle (const juce::String& list_id, const juce::StringArray& group_tags)
{
    if (auto* list = get<TagListWidget> (list_id))
        list->_on_tag_toggled.add_connection (this, [this, list_id, group_tags] (int row, bool ticked)
        {
            on_tag_toggled (list_id, group_tags, row, ticked, is_alternate_click());
        });
}

void TagsUix::on_tag_toggled (const juce::String& list_id, const juce::StringArray& group_tags, int row, bool ticked, bool alternate)
{
    auto* list = get<TagListWidget> (list_id);
    if (list == nullptr || model == nullptr || model->plugin_state == nullptr)
        return;
    auto& state = *model->plugin_state;
    const auto tag = list->get_tag_text (row);
    // Removes all of the group's tags and adds the clicked one inside one transaction, so a single
    // undo restores the old set; with 'Bass' ticked, an alternate click on 'Lead' in the same
    // group leaves only 'Lead'.
    if (alternate)
    {
        begin_transaction ("Set tag '" + tag + "' as only tag in group ");
        state.remove_tags (group_tags);
        // The tags are read again after the removal, so tags of other groups survive when the
        // whole list is stored.
        auto tags = state.get_tags();
        tags.add (tag);
        state._store_tags (tags);
        end_transaction();
    }
    else if (ticked)
        state.add_tag (tag);
    else
        state.remove_tag (tag);
    // The list flipped the row already; the stored tags decide what stays ticked.
    update_tag_lists();
}

void TagsUix::init_the_ui()
{
    const auto groups = _groups();
    for (int g = 0; g < groups.size(); ++g)
        _fill_tag_list (list_id_of (g), groups.getReference (g));
    update_tag_lists();
}

void TagsUix::_fill_tag_list (const juce::String& list_id, const TagGroup& group)
{
    if (auto* list = get<TagListWidget> (list_id))
        for (auto& tag : group.tags)
            list->add_tag (tag, false);
    set_label_text (list_id + "_label", group.name);
}

void TagsUix::update_tag_lists()
{
    if (model == nullptr || model->plugin_state == nullptr)
        return;
    const auto tags = model->plugin_state->get_tags();
    for (int g = 0; g < _groups().size(); ++g)
        _update_tag_list (list_id_of (g), tags);
}

void TagsUix::_update_tag_list (const juce::String& list_id, const juce::StringArray& tags)
{
    auto* list = get<TagListWidget> (list_id);
    if (list == nullptr)
        return;
    // Each row is ticked exactly when its text is among the stored tags, so rows get unticked as
    // well as ticked.
    for (int row = 0; row < (int) list->tags.size(); ++row)
        list->set_tag_selected (row, tags.contains (list->get_tag_text (row)));
    list->repaint();
}
}
