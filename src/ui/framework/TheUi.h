#pragma once

#include "ui/framework/PluginUi.h"

#include <functional>

// The plug-in's editor: builds the layout block "plugin_ui" around the components it makes in
// code, binds the widgets to their parameters, creates and initialises the page controllers and
// drives them from its tick. Message thread only.
namespace vexa
{
class TheProcessor;
class TheUi;

struct UiFactory
{
    // The components the script places by id but cannot create itself.
    static void add_all_components (TheUi* editor);
    // The script's widget kinds that need resources or extra constructor arguments.
    static void add_factories (LayoutReader& reader, TheUi* editor);
};

class TheUi : public PluginUi
{
public:
    // Fills the controller set; without one the editor makes its own page controllers.
    using ControllerMaker = std::function<void (TheUi&, UixSet&)>;
    static void make_default_controllers (TheUi& editor, UixSet& set);

    TheUi (TheProcessor& processor, juce::AudioProcessorValueTreeState& value_tree_state, ControllerMaker make_controllers = {});
    ~TheUi() override;

    void enable_background_gradient();
    void on_layout_reloaded() override;
    void on_tick() override;

    TheProcessor* the_processor;
    Model* model;
    bool constructed = false;
};
}
