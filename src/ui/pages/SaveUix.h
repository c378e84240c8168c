#pragma once

#include "ui/pages/PatchBarMenus.h"
#include "ui/pages/TheUixBase.h"

// The patch bar: the preset name, the steps through the browser's presets, SAVE (which shows
// unsaved changes), INIT, and the editor's main rows as a drop zone for preset and pack files.
// Message thread only.
namespace vexa
{
class SaveUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;

    void update() override;
    void init_respond_to_pluginstate() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    // Loads the init preset; the sound counts as unsaved only after a change made afterwards.
    void load_init();
    void install_pack (const juce::File& pack);

    void show_main_menu();
    // A chosen preset is loaded and then shown in the browser.
    void show_presets_menu (std::function<void (juce::File)> on_choose);

    // The drop zone's answers for the dragged files; only the first one counts.
    static bool is_interested_in (const juce::StringArray& files);
    static juce::String drop_text_for (const juce::StringArray& files);
    void on_files_dropped (const juce::StringArray& files);

    PatchBarMenus menus { *this };
};
}
