#pragma once

#include "core/ValueTreeSignals.h"
#include "modulation/ModulationRegistry.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/UixSet.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/pages/SubPresetHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The page of each modulation source, shown in the modulation tab while its source is selected,
// and the factory that picks the page by the source's type. Every page is a row layout with a
// kit of its own, built from the layout block named like the kit. Message thread only.
namespace vexa
{
class BlockChain;
class BlockStripState;
class ParamRegistry;
class PluginParam;
class TheModel;
class TheProcessor;
class VexaUndoManager;

// A new page for the source tree (the caller owns it): a page of the source's kind, or a label
// with the type's name for a kind without one.
juce::Component* create_mod_src_page (PluginUi* editor, TheProcessor* processor, juce::ValueTree source_tree);

// "5.0ms", "50ms", "0.25s": an envelope time in seconds as the envelope page reads it out.
juce::String format_envelope_time (float seconds);

// The frame every page shares.
class ModSrcPage : public H_Layout
{
public:
    ModSrcPage (PluginUi* editor, const juce::String& kit_name, juce::ValueTree source_tree, VexaUndoManager* undo);
    ~ModSrcPage() override;

    UiKit kit;
    juce::ValueTree tree;
    VexaUndoManager* undo;
    int number;

protected:
    // Registers the page in its kit under the kit's name.
    void register_self();
    void build_layout();
    void set_title (const juce::String& text);
    // "curve_edit": the response-curve editor of the tree's property.
    void add_curve_editor (juce::ValueTree curve_tree, const juce::Identifier& property);
    void add_block_strip (std::shared_ptr<BlockChain> chain);
    // Makes the strip controller and runs its start-up steps; nothing without a maker.
    void start_strip_controller (std::shared_ptr<BlockStripState> strip);
    TheModel* model() const;

public:
    std::shared_ptr<Uix> strip_uix;
};

// Runs a controller's four start-up steps in the editor's order.
void start_controller (Uix& uix);

class ModSrcKeytrackWidget : public ModSrcPage
{
public:
    ModSrcKeytrackWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo);
};

class ModSrcCfoWidget : public ModSrcPage, public juce::Timer
{
public:
    ModSrcCfoWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo, std::shared_ptr<ModulationRegistry> registry);
    ~ModSrcCfoWidget() override;

    void timerCallback() override;

    std::shared_ptr<BlockChain> chain;
    std::shared_ptr<BlockStripState> strip;
    std::shared_ptr<Uix> cfo_uix;
};

class ModSrcMathWidget : public ModSrcPage
{
public:
    ModSrcMathWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo, std::shared_ptr<ModulationRegistry> registry);
};

// An empty page: macros are dialled on their own items.
class ModSrcMacroWidget : public ModSrcPage
{
public:
    ModSrcMacroWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo, std::shared_ptr<ModulationRegistry> registry);
};

// The page of the main envelope and of the numbered envelopes.
class ModSrcMainAdsrWidget : public ModSrcPage
{
public:
    ModSrcMainAdsrWidget (PluginUi* editor, juce::ValueTree source_tree, std::shared_ptr<ModulationRegistry> registry,
                          std::shared_ptr<ParamRegistry> params, bool main);
    ~ModSrcMainAdsrWidget() override;

    void refresh_destinations();
    // The menu of a destination row; null for the main envelope's fixed first row.
    std::unique_ptr<juce::PopupMenu> make_dest_menu (int row);
    void on_dest_clicked (int row);
    void update_times();

    // "z00_main_adsr" or "z01_ADSR_01": the envelope's parameters are this + "_A" and so on.
    juce::String param_prefix;
    juce::String src_uuid;
    std::shared_ptr<ModulationRegistry> registry;
    std::shared_ptr<ParamRegistry> param_registry;
    bool is_main;
    std::unique_ptr<SubPresetHandler> sub_presets;

private:
    void _on_modulations_changed (const juce::String&, const juce::String&) { refresh_destinations(); }
    ModulationTarget _target_of_row (int row) const;
};

// The choice of input of an expression source (kept in the setup) or of a MIDI source (kept in
// the sound), its response curve and its module strip.
class ModSrcMidiChoicePage : public ModSrcPage
{
public:
    ModSrcMidiChoicePage (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo, juce::ValueTree observed);
    ~ModSrcMidiChoicePage() override;

    void show_popup();
    // What a menu choice does: kind, and the controller number or -1.
    virtual void apply_choice (int kind, int cc) = 0;
    virtual std::pair<int, int> read_choice() const = 0;
    void update_label();

    ValueTreeSignals signals;

protected:
    void finish_construction (std::shared_ptr<BlockChain> chain, std::shared_ptr<BlockStripState> strip, juce::ValueTree curve_tree,
                              const juce::Identifier& curve_property);
};

class ModSrcExpWidget : public ModSrcMidiChoicePage
{
public:
    ModSrcExpWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo, std::shared_ptr<ModulationRegistry> registry);

    void apply_choice (int kind, int cc) override;
    std::pair<int, int> read_choice() const override;
};

class ModSrcMidi2Widget : public ModSrcMidiChoicePage
{
public:
    ModSrcMidi2Widget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo, std::shared_ptr<ModulationRegistry> registry);

    void apply_choice (int kind, int cc) override;
    std::pair<int, int> read_choice() const override;
};
}
