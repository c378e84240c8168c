#pragma once

#include "ui/pages/TheUixBase.h"

// The tag chooser: one list per tag group, a row ticked while the sound carries its tag. A plain
// click adds or removes the tag; an alternate click (right button, shift, ctrl or alt) makes it
// the only tag of its group. Every change is one undo step. Message thread only.
namespace vexa
{
struct TagGroup;

class TagsUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;

    void init_respond_to_pluginstate() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    void init_respond_to_tags_toggle (const juce::String& list_id, const juce::StringArray& group_tags);
    void update_tag_lists();
    // The reaction to a toggled row of a group's list.
    void on_tag_toggled (const juce::String& list_id, const juce::StringArray& group_tags, int row, bool ticked, bool alternate);

private:
    void _fill_tag_list (const juce::String& list_id, const TagGroup& group);
    void _update_tag_list (const juce::String& list_id, const juce::StringArray& tags);
    juce::Array<TagGroup> _groups() const;
};

// The chooser inside the save dialog, looking its lists up in the dialog's kit.
class TagsDialogUix : public TagsUix
{
public:
    TagsDialogUix (UiKit* kit, PluginUi* editor) : TagsUix (editor), kit (kit) {}
    UiKit* get_uikit() override { return kit; }

    UiKit* kit;
};
}
