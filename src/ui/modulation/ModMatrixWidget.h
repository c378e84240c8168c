#pragma once

#include "core/Signal.h"
#include "modulation/ModulationRegistry.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The modulation matrix: one row per modulation with its source, the destination's section,
// module and short name, a depth dial and a remove button; sortable by a header click. The strip
// controller adds and removes its rows as the registry announces them. Message thread only.
namespace vexa
{
class ModMatrixWidget;

// The PARAM cell: the destination's short name; a click brings its widget on screen.
class ParamLabel : public juce::Component, public Layoutable
{
public:
    ParamLabel (PluginUi* editor, ModMatrixWidget* owner);
    ~ParamLabel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::String text;
    ModMatrixWidget* matrix;
    juce::String param_id;
};

// The REMOVE cell: a cross that removes its row's modulation when released.
class MMRemoveBtn : public juce::Component, public Layoutable
{
public:
    MMRemoveBtn (PluginUi* editor, ModMatrixWidget* owner);
    ~MMRemoveBtn() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    ModMatrixWidget* matrix;
    int row = -1;
    bool pressed = false;
    NamedColour hover_clr { "mod_mat_remove" };
    NamedColour down_clr { "mod_mat_remove_down" };
    NamedColour idle_clr { "mod_mat_remove_no_hoover" };
};

class ModMatrixWidget : public juce::Component, public juce::TableListBoxModel, public Layoutable
{
public:
    enum ColumnId { src_column = 1, section_column = 2, module_column = 3, param_column = 4, depth_column = 5, remove_column = 6 };

    explicit ModMatrixWidget (PluginUi* editor);
    ~ModMatrixWidget() override;

    // A row of a pair already shown is not added again.
    void add_row (const ModulationInfo& info);
    // A pair not shown is logged and changes nothing.
    void remove_row (const juce::String& src_uuid, const juce::String& dest_id);
    void sort_rows (int column_id, bool forwards);
    void resort();
    // The row's record, or an empty one for an index outside the rows.
    ModulationInfo get_row (int row) const;

    int getNumRows() override { return rows.size(); }
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
    void sortOrderChanged (int column_id, bool forwards) override;
    void resized() override;

    // max(2, h / (n_lines + 2) * text_h), h the matrix's height.
    float get_text_height() const;
    // The cell text as painted (before upper-casing), also the sort key of the text columns.
    juce::String cell_text (const ModulationInfo& info, int column) const;
    // The model's registry; null without a model.
    std::shared_ptr<ModulationRegistry> get_registry() const;

    juce::TableListBox table { {}, this };
    juce::Array<ModulationInfo> rows;
    int sort_column = -1;
    bool sort_forwards = true;
    float n_lines = 10.0f;
    float text_h = 0.8f;
    NamedColour back_clr { "mod_mat_back" };
    NamedColour header_text_clr { "mad_mat_header_text" };
    NamedColour header_back_clr { "mad_mat_header_back" };
    NamedColour header_line_clr { "mad_mat_header_line" };
};

// Fits text into the left-justified cell area the matrix uses, one line.
void draw_matrix_text (juce::Graphics& g, const juce::String& text, int width, int height);
}
