#pragma once

#include "ui/framework/LayoutReader.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/BoxLayouts.h"

#include <memory>

// The blocks the builder looks up in the embedded layout, and a stand-in block widget that builds
// one block-widget kind into its own kit.
namespace vexa::test
{
// Every block some owner builds, in script order; the block widgets' kinds run from index 1 to
// index last_block_widget_kind.
inline const char* const layout_block_names[] = {
    "plugin_ui",
    "GenericBlockWidget_1", "DryWetBlock", "GenericBlockWidget_2", "SaturatorBlock", "GenericBlockWidget_3",
    "BTTFBlock", "AtariPunkWidget", "GlurpWidget", "TransposeBlockWidget", "GenericBlockWidget_4", "NoisfyBlock",
    "MidiChordsWidget", "MidiScaleWidget", "MidiArpWidget", "ModalFilterBlockWidget", "ResoBlockWid", "WaveGenBlock",
    "MultiModeFilter", "OTTWidget", "EQWidget", "SmartEQWidget", "Juno60ChorusWidget", "FShiftWidget",
    "RouteBlockWidget", "LoopholeWidget", "GenericFxBlockWidget3", "GenericFxBlockWidget", "DelayFxBlockWidget",
    "ThreePlusOne", "FourPlusOne", "CombBlock", "ModSysBlock1", "LfoOffset", "ModVisBlock", "RndTrigBlock",
    "ModSysCurveBlock", "ModSysBlock2",
    "FileExistsDialog", "SavePresetDialog",
    "mod_item", "setup_mod_item", "macro_mod_item",
    "mod_src_exp_page", "mod_src_macro_page", "mod_src_math_page", "mod_src_cfo_page", "main_adsr_page", "adsr_page",
    "keytrack_page",
};
constexpr int last_block_widget_kind = 37;

// The widgets block types make in code before their layout is built, as stand-ins.
inline const char* const made_by_block_types[] = { "prev", "next", "matrix", "curve_display" };

struct BuiltKind
{
    std::unique_ptr<UiKit> kit;
    std::unique_ptr<H_Layout> panel;
};

// A panel standing in for the block widget, registered under the kind as the widget registers
// itself, and the kind's block built into the panel's kit.
inline BuiltKind build_kind (LayoutReader& reader, const juce::String& kind, PluginUi* root = nullptr)
{
    BuiltKind built { std::make_unique<UiKit> (kind), std::make_unique<H_Layout> (root, LayoutGeometry {}) };
    built.kit->add (kind, built.panel.get(), false);
    for (auto* id : made_by_block_types)
        built.kit->add (id, new H_Layout (root, LayoutGeometry {}), true);
    reader.add (*built.kit);
    return built;
}
}
