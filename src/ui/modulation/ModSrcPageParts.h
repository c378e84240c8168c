#pragma once

#include "ui/framework/UixSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The controller that the source pages run for their module strips, made through a replaceable
// maker so a page can be tested with a stand-in. The default makes the editor's strip controller;
// without a maker (or without a strip) a page's strip shows its blocks but has no controller, and
// the page works without it. Message thread only.
namespace vexa
{
class BlockStripState;
class PluginUi;
class UiKit;

struct ModSrcPageParts
{
    using StripControllerMaker = std::function<std::shared_ptr<Uix> (PluginUi*, std::shared_ptr<BlockStripState>, juce::String, UiKit*)>;

    // The editor's strip controller of the widget with this id in the kit; none for a missing strip.
    static std::shared_ptr<Uix> make_block_strip_controller (PluginUi* editor, std::shared_ptr<BlockStripState> strip,
                                                             juce::String strip_widget_id, UiKit* kit);

    // The controller of a page's module strip, found in the kit under the widget id.
    static inline StripControllerMaker make_strip_controller { &make_block_strip_controller };
};
}
