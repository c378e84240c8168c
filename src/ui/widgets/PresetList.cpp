/*
 * Draws the preset browser list and reports clicks on it. Each PresetListItem reads its preset,
 * favourite state and colours from the owning PresetListWidget by row, and hands its presses to
 * its parent. The widget keeps the presets, finds the current row by file, and turns row clicks
 * into favourite, preset or right-click signals.
 */
#include "ui/widgets/PresetList.h"

#include "presets/PresetLocation.h"
#include "ui/framework/Resources.h"

namespace vexa
{
namespace
{
std::shared_ptr<juce::Drawable> recoloured_star (const juce::String& name, juce::Colour colour)
{
    // A missing icon gives null, which paint skips; only pure white in the icon takes the new
    // colour.
    auto star = get_binary_svg (name);
    if (star != nullptr)
        star->replaceColour (juce::Colours::white, colour);
    return star;
}
}

PresetListItem::PresetListItem (PluginUi* root_ui, int r, PresetListWidget* list)
    : Layoutable (root_ui, *this, LayoutGeometry {}), row (r), owner (list)
{
    // A hover change only repaints, to switch between the hover and normal colours.
    observer._on_hover_changed.connect (this, &PresetListItem::_on_hover);
    set_row (r);
}

PresetListItem::~PresetListItem()
{
    unlink_all();
}

void PresetListItem::set_row (int new_row)
{
    row = new_row;
    // The tooltip follows the preset at the row; without an owner it is left as it was.
    if (owner != nullptr)
        set_tooltip (owner->get_preset (row).get_display_text());
    repaint();
}

juce::Rectangle<int> PresetListItem::get_fav_area() const
{
    const int w = getWidth(), h = getHeight();
    // The star is a square of 80% of the height, centred in the favourite column, which is about
    // fav_w of the width. With width 200, height 20 and fav_w 0.25, the column is 50 wide, so the
    // square is 16 across at (17, 2).
    const float fav_w = owner != nullptr ? owner->fav_w : 0.1f;
    const int c = (int) (0.8f * (float) h);
    const int d = w - (int) ((1.0f - fav_w) * (float) w);
    return { (juce::jmax (d, 0) - c) / 2, (h - c) / 2, c, c };
}

void PresetListItem::mouseDown (const juce::MouseEvent& e)
{
    // Presses, drags and releases go to the parent in its own coordinates, so the list box handles
    // selection and clicks.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

void PresetListItem::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e.getEventRelativeTo (parent));
}

void PresetListItem::mouseUp (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp (e.getEventRelativeTo (parent));
}

void PresetListItem::paint (juce::Graphics& g)
{
    if (owner == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    if (auto& star = owner->is_favourite (row) ? owner->fav_on : owner->fav_off; star != nullptr)
        star->drawWithin (g, get_fav_area().toFloat(), juce::RectanglePlacement::fillDestination, 1.0f);

    juce::Colour colour;
    // The current row takes the tutorial colour for tutorial presets and the selection colour
    // otherwise; other rows show the hover or normal colour.
    if (owner->is_crt_row (row))
        colour = owner->is_tutorial (row) ? owner->tutorial_clr.get() : owner->sel_clr.get();
    else
        colour = observer.hovered->value ? owner->hoover_clr.get() : owner->normal_clr.get();
    g.setColour (colour);
    g.setFont ((float) h * owner->text_h);
    const int e = (int) (owner->fav_w * (float) w);
    const int t = juce::jmax (w - e, 0);
    // The padding is 3% of the text width when that is at least 3, and 2 otherwise: a width of 150
    // gives 4, and a width of 50 gives 2.
    const int p = (int) (0.03f * (float) t) >= 3 ? (int) (0.03f * (float) t) : 2;
    g.drawText (owner->get_preset (row)->name, e + p, 0, t, h, juce::Justification::centredLeft, true);
}

// ----------------------------------------------------------------------------------------------
PresetListWidget::PresetListWidget (PluginUi* root_ui, std::shared_ptr<PresetCollection> favs)
    : SemiSimpleListBox (root_ui), favourites (std::move (favs))
{
    add_string_param ("normal_clr", &normal_clr.name);
    add_string_param ("sel_clr", &sel_clr.name);
    add_float_param ("text_h", &text_h);
    add_float_param ("fav_w", &fav_w);
    // The stars are recoloured once here, from the colours at construction.
    fav_on = recoloured_star ("fav_on_svg", fav_icon_clr.get());
    fav_off = recoloured_star ("fav_off_svg", fav_icon_off_clr.get());
    setBufferedToImage (true);
    _on_row_left_clicked_at.connect (this, &PresetListWidget::_on_left_at);
    _on_row_right_clicked.connect (this, &PresetListWidget::_on_right);
}

PresetListWidget::~PresetListWidget()
{
    // Detaching the model first stops the list box from calling back into this widget while it is
    // destroyed.
    box.setModel (nullptr);
    unlink_all();
}

void PresetListWidget::set_presets (const juce::Array<PresetInfo>& list)
{
    // An unchanged list keeps its rows, and the current preset is reselected without scrolling, so
    // the scroll position stays.
    const bool rebuild = ! same_preset_list (list, presets);
    if (rebuild)
    {
        presets = list;
        clear();
        for (auto& preset : presets)
            add_row (preset->name);
    }
    select_crt_preset (rebuild);
    repaint();
}

void PresetListWidget::set_current_preset (const juce::File& file)
{
    crt_preset_file = file;
    select_crt_preset (true);
    repaint();
}

void PresetListWidget::select_crt_preset (bool scroll)
{
    // The current row is the first preset whose file matches, or -1 when none does.
    crt_row = -1;
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i)->file == crt_preset_file)
        {
            crt_row = i;
            break;
        }
    if (crt_row >= 0 && scroll)
        scroll_to_row (crt_row);
}

PresetInfo PresetListWidget::get_preset (int row) const
{
    // Out-of-range rows, such as -1, give an empty preset instead.
    if (row < 0 || row >= presets.size())
        return PresetInfo::Info::make_empty();
    return presets.getReference (row);
}

bool PresetListWidget::is_favourite (int row) const
{
    if (row < 0 || row >= presets.size() || favourites == nullptr)
        return false;
    return favourites->contains_key (presets.getReference (row)->key);
}

bool PresetListWidget::is_tutorial (int row) const
{
    return row >= 0 && row < presets.size() && is_tutorial_preset (presets.getReference (row)->file);
}

void PresetListWidget::_on_left_at (int row, int x)
{
    auto* item = get_row_component (row);
    if (item == nullptr)
        return;
    const int w = item->getWidth(), h = item->getHeight();
    // Uses the same geometry as get_fav_area. Any click left of the star's right edge, including
    // the gap before the star, counts as a favourite click; with the get_fav_area example, that is
    // any x below 33.
    const int d = w - (int) ((1.0f - fav_w) * (float) w);
    const int c = (int) (0.8f * (float) h);
    if (x < c + (juce::jmax (d, 0) - c) / 2)
        _on_favourite_clicked.emit (get_preset (row), row);
    else
        _on_preset_clicked.emit (get_preset (row), row);
}

void PresetListWidget::_on_right (int row)
{
    _on_preset_right_clicked.emit (get_preset (row), row);
}
}
