/*
 * The matrix keeps its modulations as ModulationInfo records in rows and lets a juce::TableListBox
 * show them. add_row and remove_row keep each (source, destination) pair at most once, re-sort by
 * the last header choice and refresh the table. The SRC, SECTION and MODULE columns are painted as
 * text in paintCell. The PARAM, DEPTH and REMOVE columns get child components from
 * refreshComponentForCell, which reuses the component the table hands back when it has the right
 * type. Depth values and removal go through the model's registry, fetched anew on each use by
 * get_registry. Row height, header height and text height all divide the widget's height by
 * n_lines + 2, so those layout params scale together.
 */
#include "ui/modulation/ModMatrixWidget.h"

#include "engine/Model.h"
#include "params/PluginParam.h"
#include "ui/framework/PluginUi.h"
#include "ui/widgets/ATVSlider.h"

#include <algorithm>

namespace vexa
{
namespace
{
// One header column: its title and id, the starting width and flags handed to addColumn, and the
// share that resized turns into its real width.
struct ColumnSpec
{
    const char* title;
    int id;
    int width;
    int flags;
    float share;  // of the matrix's width, in parts of all shares together
};

// The shares together fill the matrix's width exactly: the table never scrolls sideways, so a
// wider sum would clip the last column.
const ColumnSpec columns[] = {
    { "REMOVE", ModMatrixWidget::remove_column, 30, 257, 3.5f },
    { "MOD SRC", ModMatrixWidget::src_column, 70, 17, 3.5f },
    { "DEPTH", ModMatrixWidget::depth_column, 40, 17, 3.0f },
    { "PARAM", ModMatrixWidget::param_column, 100, 17, 5.0f },
    { "SECTION", ModMatrixWidget::section_column, 100, 17, 5.0f },
    { "MODULE", ModMatrixWidget::module_column, 100, 17, 5.5f },
};

// Only names that begin with the prefix change, so "EXP2" becomes "E2" and "MACRO1" becomes "M1";
// replace acts on every occurrence of the prefix in such a name.
juce::String short_source_name (const juce::String& name)
{
    if (name.startsWith ("EXP"))
        return name.replace ("EXP", "E");
    if (name.startsWith ("MACRO"))
        return name.replace ("MACRO", "M");
    return name;
}

// Only these exact names are shortened; "IRIS2" or "OSC2" pass through unchanged.
juce::String short_section_name (const juce::String& section)
{
    if (section == "IRIS1")
        return "IRIS";
    if (section == "OSC1")
        return "OSC";
    if (section == "FX1")
        return "FX";
    return section;
}

// True only when the editor and the parameter both exist and the editor shows a widget for it;
// paintCell greys a row's text when this is false.
bool has_widget (PluginUi* editor, const std::shared_ptr<PluginParam>& param)
{
    return editor != nullptr && param != nullptr && editor->find_widget_for (param) != nullptr;
}
}

// The text starts at 5% of the cell width and gets 95% of it, so for width 100 it is fitted into x
// 5..100 on a single line.
void draw_matrix_text (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.drawFittedText (text, (int) ((float) width * 0.05f), 0, (int) ((float) width * 0.95f), height, juce::Justification::centredLeft, 1, 0.0f);
}

//==============================================================================
ParamLabel::ParamLabel (PluginUi* editor, ModMatrixWidget* owner) : Layoutable (editor, *this, LayoutGeometry {}), matrix (owner)
{
}

ParamLabel::~ParamLabel()
{
    unlink_all();
}

void ParamLabel::mouseDown (const juce::MouseEvent&)
{
    // Clicks do nothing until refreshComponentForCell has given the label a parameter id.
    if (root != nullptr && param_id.isNotEmpty())
        root->select_param_widget (param_id);
}

void ParamLabel::paint (juce::Graphics& g)
{
    // Without an owning matrix the font falls back to 2, the same floor that get_text_height
    // keeps.
    g.setFont (juce::Font (matrix != nullptr ? matrix->get_text_height() : 2.0f));
    // Colour and tooltip are both chosen on every paint, so they follow the parameter's widget
    // appearing or going away.
    if (root != nullptr && root->find_widget_for_param (param_id) != nullptr)
    {
        g.setColour (NamedColour (isMouseOver (true) ? "mod_mat_param" : "mod_mad_text").get());
        set_tooltip ("The name of the modulated parameter. Click to locate and select this parameter in the UI");
    }
    else
    {
        g.setColour (NamedColour ("mod_max_disabled").get());
        set_tooltip ("Currently this parameter is not used in the preset.");
    }
    draw_matrix_text (g, text, getWidth(), getHeight());
}

//==============================================================================
MMRemoveBtn::MMRemoveBtn (PluginUi* editor, ModMatrixWidget* owner) : Layoutable (editor, *this, LayoutGeometry {}), matrix (owner)
{
}

MMRemoveBtn::~MMRemoveBtn()
{
    unlink_all();
}

void MMRemoveBtn::mouseDown (const juce::MouseEvent&)
{
    // Pressing only changes the painted colour; the removal waits for the release.
    pressed = true;
    repaint();
}

void MMRemoveBtn::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
    // row is the index from the last cell refresh and is checked against the current rows, which
    // may have shrunk since then.
    if (matrix == nullptr || row < 0 || row >= matrix->rows.size())
        return;
    const auto info = matrix->get_row (row);
    // The row itself is not removed here; it leaves the table only when remove_row is called for
    // the pair.
    if (auto registry = matrix->get_registry())
        registry->remove_modulation (info.src_uuid, info.dest_id);
}

void MMRemoveBtn::paint (juce::Graphics& g)
{
    g.setColour ((pressed ? down_clr : isMouseOver (true) ? hover_clr : idle_clr).get());
    // s is half the smaller side: a 40×30 cell gives s = min(20, 15) = 15 and a line thickness of
    // 15 × 8 / 100 = 1.2.
    const int s = juce::jmin ((int) ((float) getWidth() * 0.5f), (int) ((float) getHeight() * 0.5f));
    const auto square = juce::Rectangle<int> (s, s).withCentre (getLocalBounds().getCentre()).toFloat();
    const float thickness = (float) s * 8.0f / 100.0f;
    g.drawLine (square.getX(), square.getY(), square.getRight(), square.getBottom(), thickness);
    g.drawLine (square.getRight(), square.getY(), square.getX(), square.getBottom(), thickness);
}

//==============================================================================
ModMatrixWidget::ModMatrixWidget (PluginUi* editor) : Layoutable (editor, *this, LayoutGeometry {})
{
    for (auto* c : { &back_clr, &header_text_clr, &header_back_clr, &header_line_clr })
        c->resolve();
    auto& header = table.getHeader();
    for (const auto& c : columns)
        header.addColumn (c.title, c.id, c.width, -1, -1, c.flags);
    table.setVisible (true);
    addAndMakeVisible (table);
    table.setOutlineThickness (0);
    header.setColumnVisible (src_column, true);
    // These three names expose fields to the layout reader; new values take effect at the next
    // resized or paint.
    add_string_param ("back_clr", &back_clr.name);
    add_float_param ("n_lines", &n_lines);
    add_float_param ("text_h", &text_h);
    // Only the vertical scroll bar is shown, which is why the column shares must add up to the
    // full width.
    table.getViewport()->setScrollBarsShown (true, false);
}

ModMatrixWidget::~ModMatrixWidget()
{
    unlink_all();
}

std::shared_ptr<ModulationRegistry> ModMatrixWidget::get_registry() const
{
    // Looked up on every call rather than stored; null without a root or without a model.
    auto model = root != nullptr ? root->get_model() : nullptr;
    return model != nullptr ? model->modulation_registry : nullptr;
}

ModulationInfo ModMatrixWidget::get_row (int row) const
{
    // An index outside the rows yields a default-constructed record, never a throw.
    return juce::isPositiveAndBelow (row, rows.size()) ? rows.getReference (row) : ModulationInfo {};
}

void ModMatrixWidget::add_row (const ModulationInfo& info)
{
    // A linear scan rejects a second row for a pair already shown.
    for (const auto& r : rows)
        if (r.src_uuid == info.src_uuid && r.dest_id == info.dest_id)
            return;
    rows.add (info);
    // Sorting happens before updateContent so that the table reads the rows in their final order.
    resort();
    table.updateContent();
}

void ModMatrixWidget::remove_row (const juce::String& src_uuid, const juce::String& dest_id)
{
    for (int i = 0; i < rows.size(); ++i)
    {
        if (rows.getReference (i).src_uuid == src_uuid && rows.getReference (i).dest_id == dest_id)
        {
            rows.remove (i);
            resort();
            table.updateContent();
            return;
        }
    }
    // An unknown pair is only logged; rows and table stay untouched.
    log_info3 ("Cant remove modulation from mod-matrix as it does not exist:", "src=" + src_uuid, "dest=" + dest_id);
}

juce::String ModMatrixWidget::cell_text (const ModulationInfo& info, int column) const
{
    // A destination without a parameter leaves the SECTION, MODULE and PARAM texts empty.
    const auto* description = info.dest_param != nullptr ? &info.dest_param->description : nullptr;
    switch (column)
    {
        case src_column: return short_source_name (info.src_name);
        case section_column: return description != nullptr ? short_section_name (description->group) : juce::String();
        case module_column: return description != nullptr ? description->instance_name : juce::String();
        case param_column: return description != nullptr ? description->short_name : juce::String();
        default: return {};
    }
}

void ModMatrixWidget::sort_rows (int column_id, bool forwards)
{
    // Stored so that resort can repeat the same order after rows are added or removed.
    sort_column = column_id;
    sort_forwards = forwards;
    auto registry = get_registry();
    // The depth is read through the registry on every comparison; a pair with no modulation or no
    // depth sorts as 0.
    auto depth_of = [&registry] (const ModulationInfo& info)
    {
        auto modulation = registry != nullptr ? registry->get_modulation (info.src_uuid, info.dest_id) : nullptr;
        return modulation != nullptr && modulation->depth != nullptr ? modulation->depth->get_value01() : 0.0f;
    };
    // The text key uses the unshortened group, instance and short names; SRC and any other column
    // fall back to the source name.
    auto text_key = [column_id] (const ModulationInfo& info)
    {
        const auto* description = info.dest_param != nullptr ? &info.dest_param->description : nullptr;
        switch (column_id)
        {
            case section_column: return description != nullptr ? description->group : juce::String();
            case module_column: return description != nullptr ? description->instance_name : juce::String();
            case param_column: return description != nullptr ? description->short_name : juce::String();
            default: return info.src_name;
        }
    };
    auto* first = rows.begin();
    auto* last = rows.end();
    if (column_id == depth_column)
        std::sort (first, last, [&] (const ModulationInfo& a, const ModulationInfo& b) { return depth_of (a) < depth_of (b); });
    else
        std::sort (first, last, [&] (const ModulationInfo& a, const ModulationInfo& b) { return text_key (a) < text_key (b); });
    // Descending order is the ascending result reversed, so rows with equal keys also swap their
    // relative order.
    if (! forwards)
        std::reverse (first, last);
}

void ModMatrixWidget::resort()
{
    // sort_column stays -1 until the first header click, and until then rows keep their insertion
    // order.
    if (sort_column >= 0)
        sort_rows (sort_column, sort_forwards);
}

void ModMatrixWidget::sortOrderChanged (int column_id, bool forwards)
{
    sort_rows (column_id, forwards);
    // updateContent makes the table ask for the cell components again, so dials and buttons follow
    // the new order.
    table.updateContent();
    table.repaint();
}

float ModMatrixWidget::get_text_height() const
{
    // With h = 240, n_lines = 10 and text_h = 0.8 this gives 240 / 12 × 0.8 = 16; it never drops
    // below 2.
    return juce::jmax (2.0f, (float) getHeight() / (n_lines + 2.0f) * text_h);
}

void ModMatrixWidget::paintRowBackground (juce::Graphics& g, int, int, int, bool)
{
    // Every row gets the same background; the selected flag is ignored.
    g.fillAll (back_clr.get());
}

void ModMatrixWidget::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    g.setFont (juce::Font (get_text_height()));
    // Text appears only for real rows, but the divider line below is drawn in every cell,
    // including the filler rows.
    if (juce::isPositiveAndBelow (row, rows.size()))
    {
        const auto& info = rows.getReference (row);
        g.setColour (NamedColour (has_widget (root, info.dest_param) ? "mod_mad_text" : "mod_max_disabled").get());
        // PARAM, DEPTH and REMOVE are not painted here because their cells are covered by
        // components.
        if (column == src_column || column == section_column || column == module_column)
            draw_matrix_text (g, cell_text (info, column).toUpperCase(), width, height);
    }
    g.setColour (header_line_clr.get());
    g.drawLine ((float) width, 0.0f, (float) width, (float) height, 2.0f);
}

juce::Component* ModMatrixWidget::refreshComponentForCell (int row, int column, bool, juce::Component* existing)
{
    // The table asks for rows beyond the last one too, to fill its visible area.
    if (! juce::isPositiveAndBelow (row, rows.size()))
    {
        // The table hands ownership of existing to this method, so any component that is not
        // returned must be deleted here.
        delete existing;
        return nullptr;
    }
    const auto& info = rows.getReference (row);
    if (column == param_column)
    {
        // A component of the right type is reused; anything else is deleted and replaced.
        auto* label = dynamic_cast<ParamLabel*> (existing);
        if (label == nullptr)
        {
            delete existing;
            label = new ParamLabel (root, this);
        }
        if (info.dest_param != nullptr)
        {
            label->text = info.dest_param->description.short_name;
            label->param_id = info.dest_id;
        }
        label->repaint();
        return label;
    }
    if (column == remove_column)
    {
        auto* button = dynamic_cast<MMRemoveBtn*> (existing);
        if (button == nullptr)
        {
            delete existing;
            button = new MMRemoveBtn (root, this);
        }
        // The index is reset on every refresh, so after a re-sort the button removes the pair that
        // is now shown in its row.
        button->row = row;
        return button;
    }
    if (column == depth_column)
    {
        auto* dial = dynamic_cast<ATVSlider*> (existing);
        if (dial == nullptr)
        {
            delete existing;
            dial = new ATVSlider (root);
        }
        dial->linked = true;
        dial->linked_param = info.dest_id;
        dial->size = 0.8f;
        auto registry = get_registry();
        // The dial is bound to the modulation's depth with the editor's undo manager; without a
        // registry or a modulation this call binds nothing.
        if (auto modulation = registry != nullptr ? registry->get_modulation (info.src_uuid, info.dest_id) : nullptr)
            dial->sync_to (std::static_pointer_cast<FloatValue> (modulation->depth), root != nullptr ? root->undo_manager : nullptr);
        dial->repaint();
        return dial;
    }
    // Text columns need no component, so any component passed in is dropped.
    delete existing;
    return nullptr;
}

void ModMatrixWidget::resized()
{
    const int w = getWidth(), h = getHeight();
    // Colours are reapplied on every resize, so changed colour names take effect at the next
    // layout.
    table.setColour (juce::ListBox::outlineColourId, NamedColour ("invisible").get());
    table.setColour (juce::ListBox::backgroundColourId, back_clr.get());
    auto& header = table.getHeader();
    header.setColour (juce::TableHeaderComponent::textColourId, header_text_clr.get());
    header.setColour (juce::TableHeaderComponent::backgroundColourId, header_back_clr.get());
    header.setColour (juce::TableHeaderComponent::outlineColourId, header_line_clr.get());

    // With h = 240 and n_lines = 10 a row is 20 pixels high and the header 1.5 rows, 30 pixels.
    table.setRowHeight (juce::jmax (1, (int) ((float) h / (n_lines + 2.0f))));
    // The shares add up to 25.5; a width of 510 gives REMOVE 70, SRC 70, DEPTH 60, PARAM 100,
    // SECTION 100 and MODULE 110, and truncation can leave a few pixels unused at other widths.
    float shares = 0.0f;
    for (const auto& c : columns)
        shares += c.share;
    for (const auto& c : columns)
        header.setColumnWidth (c.id, (int) ((float) w * c.share / shares));
    const int header_height = (int) ((float) h * 1.5f / (n_lines + 2.0f));
    table.setHeaderHeight (header_height);
    // The header is given the full width explicitly, matching the column widths computed above.
    header.setBounds (header.getX(), header.getY(), w, header_height);
    table.setBounds (0, 0, w, h);
}
}
