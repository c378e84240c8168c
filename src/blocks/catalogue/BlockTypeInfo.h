#pragma once

#include "params/ParamDecl.h"

#include <juce_core/juce_core.h>

namespace vexa
{
// The 38 block types, in the order in which the chain definitions first register them.
enum class BlockType
{
    MidiChord,
    MidiArp,
    MidiScale,
    MidiTranspose,
    FM,
    OrbMod,
    AM,
    RM,
    CombFilter,
    Reso,
    AsymDrive,
    Crush,
    Saturation,
    WaveGen,
    Diffusor,
    Juno60Chorus,
    Gain,
    EQ,
    MagicEq,
    MultiBandCompressor,
    Transpose,
    AnalogFilter,
    MmFilter,
    FxShimmer,
    FxClouds,
    FxReverb,
    FxGrains,
    FxDelay,
    FxLoophole,
    FxPhaser,
    FxChorus,
    PhaserOffset,
    ModSysAmt,
    ModSysCurve,
    ModSysSoft,
    ModSysJit,
    ModSysRndTrig,
    ModSysVis
};

constexpr int num_block_types = 38;

// What a block type says about itself before any block exists: the class-level constants that
// registration and the editor read. These texts are stored in states and presets, so they are
// fixed character for character.
struct BlockTypeInfo
{
    BlockType type;
    juce::String type_id;
    juce::String caps_name;
    juce::String short_name;
    juce::String help_text;
    juce::String widget_type;
    // Ids of the declarations that the block reads as switches and choices, in declaration order.
    juce::StringArray extra_param_names;
    // The effect blocks that keep a tempo answer 120; every other block 0.
    double reference_value = 0.0;
};

// Any thread: the table is built once behind a static.
const BlockTypeInfo& block_type_info (BlockType type);
const juce::Array<BlockType>& all_block_types();

// A fresh declaration list on every call, in declaration order; the same content every time.
juce::Array<ParamDecl> make_block_param_decls (BlockType type);

// Default values of the block properties that belong to the sound (only the resonator has any).
juce::NamedValueSet make_block_property_defaults (BlockType type);
}
