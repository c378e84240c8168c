#pragma once

#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/BoxLayouts.h"

#include <functional>
#include <memory>

// The form that saves the sound as a user preset: name (with invented proposals), author,
// sub-folder of the user presets, notes and tags, and CLOSE, OVERWRITE and SAVE / VERSIONIZE.
// Name, author, notes and tags are edited in the sound's state at once (undoable), so the written
// preset carries them. A panel over the editor's main area, not modal; the editor makes a new one
// for every save. Message thread only.
namespace vexa
{
class TheModel;
class TagsDialogUix;
class AuthorDialogUix;
class TextLabel;

class SavePresetDialog : public V_Layout
{
public:
    explicit SavePresetDialog (PluginUi* editor);
    ~SavePresetDialog() override;

    void init_uix();
    // Without on_save nothing is shown. path: the sound's preset file, empty when it has none.
    void show (const juce::String& path, std::function<void (juce::File)> on_save);
    void close();
    bool is_shown() const;
    void paint (juce::Graphics& g) override;

    // The preset file for the name in the sub-folder: the text after the name's last "." gives
    // way to the preset extension. Empty when the result would not lie in the user presets.
    juce::File target_file (const juce::String& name, const juce::String& subdir) const;
    void update_buttons (const juce::String& name, const juce::String& subdir);
    void refresh_buttons();
    void ensure_subdir();
    void commit_name (const juce::String& text);
    void set_subdir (const juce::String& text);
    juce::PopupMenu make_subdir_menu();
    void show_subdir_menu();
    // with_menu: the menu of proposals (right button); else one proposal taken at once.
    void invent_name (bool with_menu);
    void save();
    void overwrite();

    UiKit kit { "SavePresetDialog" };
    std::unique_ptr<TagsDialogUix> tags_uix;
    std::unique_ptr<AuthorDialogUix> author_uix;
    bool was_shown = false;
    std::function<void (juce::File)> on_save;

private:
    TextLabel* _label (const juce::String& id) const;
    juce::String _directory() const;
    juce::String _patch_name() const;
    juce::File _subdir_folder (const juce::String& subdir) const;
    juce::Component* _master() const;

    TheModel* model = nullptr;
};
}
