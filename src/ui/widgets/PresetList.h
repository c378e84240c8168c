/*
 * Declares the preset list's row item and the list widget. Items hold only their row and owner and
 * ask the owner for everything they paint, so pointing an item at another row needs only set_row.
 * The widget owns the presets and the favourites and reports clicks through three signals, each
 * carrying the preset and its row.
 */
#pragma once

#include "presets/PresetCollection.h"
#include "presets/PresetInfo.h"
#include "ui/widgets/ListBoxes.h"

#include <memory>

// The browser's list of presets: a favourite star and the name per row, the current preset
// highlighted. Clicks are only reported; the browser's controller acts on them. Message thread only.
namespace vexa
{
class PresetListWidget;

class PresetListItem : public juce::Component, public Layoutable, public virtual Receiver
{
public:
    PresetListItem (PluginUi* root, int row, PresetListWidget* owner);
    ~PresetListItem() override;

    void set_row (int new_row);
    juce::Rectangle<int> get_fav_area() const;

    // These overrides are empty; hover repaints come from the observer connection instead.
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Indexes the owner's presets; any value is accepted because the owner checks the range.
    int row;
    PresetListWidget* owner;

private:
    void _on_hover (bool) { repaint(); }
};

class PresetListWidget : public SemiSimpleListBox<PresetListItem, PresetListWidget>
{
public:
    PresetListWidget (PluginUi* root, std::shared_ptr<PresetCollection> favourites);
    ~PresetListWidget() override;

    // Rebuilds only when the list differs from the one shown.
    void set_presets (const juce::Array<PresetInfo>& list);
    void set_current_preset (const juce::File& file);
    // With scroll true, the list scrolls to the current row if one is found.
    void select_crt_preset (bool scroll);
    PresetInfo get_preset (int row) const;
    bool is_favourite (int row) const;
    bool is_tutorial (int row) const;
    bool is_crt_row (int row) const { return row == crt_row; }

    NamedColour normal_clr { "text_on" };
    NamedColour sel_clr { "text_selected" };
    NamedColour fav_icon_clr { "fav_icon" };
    NamedColour fav_icon_off_clr { "fav_icon_off" };
    NamedColour tutorial_clr { "tutorial_clr" };
    float text_h = 0.7f;
    float fav_w = 0.1f;
    juce::Array<PresetInfo> presets;
    juce::File crt_preset_file;
    // Stays -1 while the current file is not in the list.
    int crt_row = -1;
    std::shared_ptr<juce::Drawable> fav_on;
    std::shared_ptr<juce::Drawable> fav_off;
    std::shared_ptr<PresetCollection> favourites;

    // These signals report, in order, clicks on the name, clicks on the star area and right
    // clicks.
    Signal<PresetInfo, int> _on_preset_clicked;
    Signal<PresetInfo, int> _on_favourite_clicked;
    Signal<PresetInfo, int> _on_preset_right_clicked;

private:
    void _on_left_at (int row, int x);
    void _on_right (int row);
};
}
