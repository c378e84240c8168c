#pragma once

#include "ui/pages/TheUixBase.h"

#include <functional>

// The setup panel: name, master tune, glide and pitch-bend ranges, CPU quality and the MIDI
// sources of the three expression items of the synth setup, which belongs to the player rather
// than to a sound. Every change of the setup rewrites the user's most recent setup file at once.
// Message thread only.
namespace vexa
{
class Setup;
class TextLabel;
struct TheSetup;

class TheSetupUix : public TheUixBase
{
public:
    TheSetupUix (PluginUi* editor, TheModel* model);
    ~TheSetupUix() override;

    void init_respond_to_ui_state() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    void setup_popup();
    void exp_popup (int i);
    void cpu_popup();
    void mastertune_popup();
    void glide_range_popup();
    void pb_range_popup();

    // The menus the popups show, built when asked.
    juce::PopupMenu make_setup_menu();
    juce::PopupMenu make_exp_menu (int i);
    juce::PopupMenu make_cpu_menu();
    juce::PopupMenu make_mastertune_menu();
    juce::PopupMenu make_glide_range_menu();
    juce::PopupMenu make_pb_range_menu();

    // The shown name of a MIDI source: the long names shortened, anything in parentheses cut.
    static juce::String abbreviate_source_name (const juce::String& name);

    const juce::StringArray quality_names { "ECO", "SMART", "HIGH", "ULTRA" };

private:
    void update_setup_labels();
    TextLabel* get_exp_source_label (int i);
    juce::String exp_source_text (int i);
    void update_cpu_colour();
    void _set (const juce::String& key, const juce::var& value);
    void _save_setup (const juce::File& file);
    int _cpu_index() const;
    TheSetup* _the_setup() const;
    // One entry per value; a choice is logged as "Change <what> to <value>" and stored under key.
    juce::PopupMenu _make_value_menu (const juce::Array<int>& values, const juce::String& what, const juce::String& key);
};
}
