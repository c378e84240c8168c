#pragma once

#include "ui/pages/TheUixBase.h"

#include <functional>
#include <map>

// The section menus and the dice. A section preset keeps one section of the sound (the values of
// its parameter group and its module strip) in a small file; restoring one replaces just that
// section as one undo step. The dice moves about one parameter in ten of the main sections by a
// random step, once after the press and then every fifth editor tick while held; "random" loads
// a random preset of the browser's list. Message thread only.
namespace vexa
{
class BlockStripState;

class FreezeUix : public TheUixBase
{
public:
    FreezeUix (PluginUi* editor, TheModel* model);
    ~FreezeUix() override;

    void update() override;
    void init_respond_to_useractions() override;

    void show_popup_for_section (const juce::String& section);
    juce::PopupMenu make_section_menu (const juce::String& section);

    juce::ValueTree make_section_tree (const juce::String& section);
    bool save_section_preset (const juce::String& section, const juce::String& name);
    void restore_section_preset (const juce::File& folder, const juce::String& section, const juce::String& name);
    // Restores the next (step 1) or previous (step -1) of the section's presets in the menu's
    // order, factory ones first, wrapping around; the first step forward restores the first.
    void step_section_preset (const juce::String& section, int step);
    void reset_section (const juce::String& section);
    // A section's preset files under base, in name order: the order of its menu and its arrows.
    juce::Array<juce::File> section_preset_files (const juce::File& base, const juce::String& section);
    juce::StringArray list_section_presets (const juce::File& base, const juce::String& section);
    juce::File section_folder (const juce::File& base, const juce::String& section);
    juce::String default_section_preset_name (const juce::String& section);
    static void copy_properties_substituted (const juce::ValueTree& from, juce::ValueTree& to, const juce::String& find,
                                             const juce::String& replace);

    void randomize_parameters();
    void random_preset();
    void start_randomizing();
    void stop_randomizing() { auto_random = false; }

    // The per-section rules, all derived from the section id.
    static juce::String menu_label (const juce::String& section);
    static juce::String preset_root_type (const juce::String& section);
    static juce::String strip_part (const juce::String& section);
    static juce::String folder_kind (const juce::String& section);

    juce::StringArray sections { "ARP", "OSC1", "FIL", "FX1", "IRIS1", "MOD" };
    bool auto_random = false;
    int countdown = -1;
    // Per section, the place in its preset list that the arrows restored last.
    std::map<juce::String, int> stepped;

    // Seams: the name dialog (calls back only with a confirmed name), the file browser and the
    // load-and-locate action of the preset file actions.
    std::function<void (const juce::String& title, const juce::String& default_name, std::function<void (const juce::String&)> on_name)>
        ask_section_preset_name;
    std::function<void (const juce::File& folder)> reveal_folder;
    std::function<void (const juce::String& path)> load_and_locate;

private:
    std::shared_ptr<BlockStripState> _strip_of (const juce::String& section) const;
};
}
