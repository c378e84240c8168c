#pragma once

#include "ui/framework/UixSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The controller that the source pages run for their module strips but do not make themselves.
// Whoever builds it sets the maker once; without one a page's strip shows its blocks but has no
// controller, and the page works without it. Message thread only.
namespace vexa
{
class BlockStripState;
class PluginUi;
class UiKit;

struct ModSrcPageParts
{
    // The controller of a page's module strip, found in the kit under the widget id.
    static inline std::function<std::shared_ptr<Uix> (PluginUi*, std::shared_ptr<BlockStripState>, juce::String, UiKit*)> make_strip_controller;
};
}
