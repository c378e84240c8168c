#pragma once

#include "ui/framework/UixSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editors and controllers that the source pages place but do not make themselves: the curve,
// MSEG and envelope editors, the module-strip controller and the LFO panel controller. Whoever
// builds them sets the makers once; an unset maker leaves an empty panel (or no controller) in
// its place, and a page works without it. Message thread only.
namespace vexa
{
class BlockStripState;
class ParamRegistry;
class PluginUi;
class TheModel;
class UiKit;
class VexaUndoManager;

struct ModSrcPageParts
{
    // The response-curve editor over the tree's property.
    static inline std::function<juce::Component* (PluginUi*, juce::ValueTree, juce::Identifier, VexaUndoManager*)> make_curve_editor;
    // The MSEG editor of an LFO's tree.
    static inline std::function<juce::Component* (PluginUi*, juce::ValueTree, VexaUndoManager*)> make_mseg_display;
    // The envelope editor of the parameters that start with the prefix.
    static inline std::function<juce::Component* (PluginUi*, ParamRegistry*, juce::String)> make_adsr_display;
    // The controller of a page's module strip, found in the kit under the widget id.
    static inline std::function<std::shared_ptr<Uix> (PluginUi*, std::shared_ptr<BlockStripState>, juce::String, UiKit*)> make_strip_controller;
    // The LFO page's panel controller (the editor, the model, the page's kit, the tree, the number).
    static inline std::function<std::shared_ptr<Uix> (PluginUi*, TheModel*, UiKit*, juce::ValueTree, int)> make_cfo_controller;
};
}
