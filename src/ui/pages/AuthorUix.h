#pragma once

#include "ui/pages/TheUixBase.h"

// The author field: shows the sound's author and edits it; every typed name also becomes the
// user's remembered author name, which a right click offers to put back. Message thread only.
namespace vexa
{
class AuthorUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;

    void init_respond_to_pluginstate() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    void update_author_field();
    void on_author_edited (const juce::String& text);
    // "CHANGE TO: " and the remembered name, while the field shows another name; else empty.
    juce::PopupMenu make_author_menu();
    void show_author_menu();
};

// The author field inside the save dialog, looked up in the dialog's kit.
class AuthorDialogUix : public AuthorUix
{
public:
    AuthorDialogUix (UiKit* kit, PluginUi* editor) : AuthorUix (editor), kit (kit) {}
    UiKit* get_uikit() override { return kit; }

    UiKit* kit;
};
}
