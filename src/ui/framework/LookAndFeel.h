#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The one look-and-feel of the process, shared by all editors: popup menus, table headers,
// alert boxes and fonts in the editor's named colours, and the trash-can cursor while a strip
// item is dragged out. Message thread only.
namespace vexa
{
// What a popup item text's markers say: "%" marks a text with markers, "§" a check item (a cross
// when not ticked), "$" draws the tick or cross in the active colour.
struct CheckMarkers
{
    bool is_check_item = false;
    bool active = true;
    juce::String text;
};

juce::String add_check_markers (const juce::String& text, bool active);
juce::String add_all_check_markers (const juce::String& text);
CheckMarkers read_check_markers (const juce::String& text);

class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    // The font and the tick cell a popup item of that area uses.
    struct PopupItemMetrics
    {
        float font_height = 0.0f;
        int tick_cell = 0;
    };
    PopupItemMetrics get_popup_item_metrics (juce::Rectangle<int> area) const;

    juce::MouseCursor getMouseCursorFor (juce::Component& component) override;
    juce::Font getTextButtonFont (juce::TextButton&, int button_height) override;
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& text_area,
                       juce::TextLayout& text_layout) override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool is_separator, bool is_active,
                            bool is_highlighted, bool is_ticked, bool has_sub_menu, const juce::String& text,
                            const juce::String& shortcut_text, const juce::Drawable* icon,
                            const juce::Colour* text_colour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& column_name,
                                int column_id, int width, int height, bool is_mouse_over, bool is_mouse_down,
                                int column_flags) override;

    // This system's own column flag, beside JUCE's: the name is centred.
    static constexpr int centred_column_flag = 256;

    // Popup menu font height; the editor sets it to its height / 40 within [14, 40].
    float text_height = 20.0f;
    bool trash_cursor_wanted = false;
    std::shared_ptr<juce::MouseCursor> trash_cursor;
};
}
