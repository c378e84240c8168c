/*
 * Holds the fixed descriptive table for block types and the lookups over it. make_infos builds one
 * BlockTypeInfo row per type, and block_type_info builds that table once on first call and indexes
 * it by the type's integer value. all_block_types lists every type from 0 to num_block_types minus
 * one. make_block_property_defaults gives the extra named values a block starts with, and the set
 * is empty for every type except Reso.
 */
#include "blocks/catalogue/BlockTypeInfo.h"

namespace vexa
{
namespace
{
// Rows are looked up by position, not by their first field, so row i must describe BlockType i,
// and a new type needs its row at the matching place. The seventh field lists exactly the
// choice-row ids that make_block_param_decls declares for the same type, such as Sync and Retrig
// for MidiArp. Renaming such an id means changing both files.
std::vector<BlockTypeInfo> make_infos()
{
    using T = BlockType;
    // clang-format off
    return {
        { T::MidiChord, "MidiChords", "CHORD", "Chord", "Creates multiple notes from every single incoming note.", "MidiChordsWidget", {}, 0.0 },
        { T::MidiArp, "MidiArp", "ARP", "ARP", "Creates an arpeggio on the notes currently held down.", "MidiArpWidget", { "Sync", "Retrig" }, 0.0 },
        { T::MidiScale, "MidiScale", "SCALE", "Scale", "Restricts the incoming midi notes to certain pitches.", "MidiScaleWidget", {}, 0.0 },
        { T::MidiTranspose, "MidiTransposer", "TRANS", "Trans", "Transposes incoming midi.", "GenericBlockWidget_2", {}, 0.0 },
        { T::FM, "CarrierMod", "FM", "FM", "Frequency modulation - this uses the input to modulate a low frequent sine wave.", "GenericBlockWidget_3", {}, 0.0 },
        { T::OrbMod, "OrbMod", "ORBIT", "ORBIT", "Orbit Modulation - this is a new, non-linear modulation synthesis technique.", "ThreePlusOne", { "Mode" }, 0.0 },
        { T::AM, "AmpMod", "AM", "AM", "Amplitude modulation.", "GenericBlockWidget_3", {}, 0.0 },
        { T::RM, "RingMod", "RM", "RM", "Classical and not so classical ring modulation.", "ThreePlusOne", { "Mode" }, 0.0 },
        { T::CombFilter, "CombFil", "COMB", "COMB", "Comb filter.", "CombBlock", { "Mode" }, 0.0 },
        { T::Reso, "ResoBlock", "RESONATOR", "Reso", "A trainable resonator.", "ResoBlockWid", {}, 0.0 },
        { T::AsymDrive, "AsymDrive", "ASYM", "ASym", "This is an asymmetric distortion effect.", "GenericBlockWidget_2", {}, 0.0 },
        { T::Crush, "CrushBlock", "CRUSH", "Crush", "Bitcrusher on amplitude or phase of the signal.", "GenericBlockWidget_3", {}, 0.0 },
        { T::Saturation, "Saturate", "SATURATOR", "SATURAT", "This is saturation effect.", "SaturatorBlock", { "Type" }, 0.0 },
        { T::WaveGen, "WaveGenBlock", "WAVE", "Wave", "Generates classical synth waves.", "WaveGenBlock", { "WaveForm", "Unison", "UniOct", "Oct", "Rand" }, 0.0 },
        { T::Diffusor, "Diffuser", "SWEET", "Sweet", "This adds some sweetness. Too much can cause stomach ache.", "GenericBlockWidget_2", {}, 0.0 },
        { T::Juno60Chorus, "J60Chorus", "J-60 CHORUS", "J-60", "Emulation of an iconic ensemble effect.", "Juno60ChorusWidget", { "Mode" }, 0.0 },
        { T::Gain, "GainBlock", "GAIN", "Gain", "A utility to change gain and pan of the signal.", "GenericBlockWidget_3", {}, 0.0 },
        { T::EQ, "EQBlock", "EQ", "Eq", "A simple 3-band EQ.", "EQWidget", {}, 0.0 },
        { T::MagicEq, "MagicEq", "SMART EQ", "Smart EQ", "A smart EQ for the everday tasks.", "SmartEQWidget", {}, 0.0 },
        { T::MultiBandCompressor, "OttBlock", "OTT", "Ott", "A coloring multi-band compressor for sound design.", "OTTWidget", { "use_low", "use_high" }, 0.0 },
        { T::Transpose, "TransposeBlock", "TRANS", "Trans", "Transpose and tune.", "TransposeBlockWidget", { "is_fixed", "is_trans_q" }, 0.0 },
        { T::AnalogFilter, "AnalogFil", "LOWPASS", "LPF", "Virtual analog lowpass filter.", "ThreePlusOne", { "Type" }, 0.0 },
        { T::MmFilter, "MultiFil", "MULTI MODE FILTER", "Multi Fil", "Virtual analog multimode filter.", "MultiModeFilter", { "Mode", "Routing" }, 0.0 },
        { T::FxShimmer, "ShimmerFx", "SHIMMER", "Shimmer", "A galactic shimmer effect.", "GenericFxBlockWidget", {}, 120.0 },
        { T::FxClouds, "CloudsFx", "CLOUDS", "CLOUDS", "This is a vintage, epic reverb.", "GenericFxBlockWidget", {}, 120.0 },
        { T::FxReverb, "ReverbFx", "REVERB", "Rvrb", "This is an 80s reverb.", "GenericFxBlockWidget3", {}, 120.0 },
        { T::FxGrains, "GrainFx", "GRAINS", "GRAINS", "This is a granular effect.", "GenericFxBlockWidget", {}, 120.0 },
        { T::FxDelay, "DelayFx", "DELAY", "DELAY", "This is a stereo DELAY effect.", "DelayFxBlockWidget", { "PingPong", "Sync", "PiPoSym" }, 120.0 },
        { T::FxLoophole, "Loophole", "LOOPHOLE", "LOOPHOLE", "Erratic grid of Micro-loopers.", "LoopholeWidget", { "Reverse" }, 120.0 },
        { T::FxPhaser, "PhaserFx", "PHASER", "PHASER", "This is a phaser effect.", "GenericFxBlockWidget", {}, 0.0 },
        { T::FxChorus, "ChorusFx", "CHORUS", "CHORUS", "This is a classical chorus effect.", "GenericFxBlockWidget", {}, 0.0 },
        { T::PhaserOffset, "PhiOffsetAmt", "POS", "Pos", "Adds an offset to the position of the LFO.", "LfoOffset", { "Mode" }, 0.0 },
        { T::ModSysAmt, "ModSysAmt", "AMT", "Amt", "Modifies the absolute amount of the modulation source.", "ModSysBlock1", {}, 0.0 },
        { T::ModSysCurve, "ModSysCurve", "CURVE", "Crve", "Modifies the sensitivity of the modulation source.", "ModSysCurveBlock", {}, 0.0 },
        { T::ModSysSoft, "ModSysSoft", "SOFT", "Soft", "Modifies the attack and release slope of the modulation signal.", "ModSysBlock2", {}, 0.0 },
        { T::ModSysJit, "ModSysJit", "JIT", "Jit", "Adds jitter to the modulation signal.", "ModSysBlock2", {}, 0.0 },
        { T::ModSysRndTrig, "RndTrig", "NOTE-RANDOM", "Rnd", "Adds a random value to the modulation signal that changes with every note on.", "RndTrigBlock", {}, 0.0 },
        { T::ModSysVis, "ModVis", "VISUALIZER", "VISU", "Shows the modulation values.", "ModVisBlock", {}, 0.0 },
    };
    // clang-format on
}
}

const BlockTypeInfo& block_type_info (BlockType type)
{
    // Built on first call. A function-local static is initialised once even when first calls run
    // concurrently, and the returned reference stays valid for the rest of the program.
    static const auto infos = make_infos();
    // This check runs only in debug builds. In release builds nothing checks the table's size, so
    // the table must still hold num_block_types rows.
    jassert ((int) infos.size() == num_block_types);
    // The cast relies on the type's value lying between 0 and num_block_types minus 1.
    return infos[(size_t) type];
}

const juce::Array<BlockType>& all_block_types()
{
    // Casts each integer from 0 upward to a BlockType, so it relies on the enumerators being
    // numbered contiguously from 0. Like the info table, the list is built once.
    static const auto types = []
    {
        juce::Array<BlockType> list;
        for (int i = 0; i < num_block_types; ++i)
            list.add ((BlockType) i);
        return list;
    }();
    return types;
}

// Returns a new set on each call. Every type other than Reso gets an empty set.
juce::NamedValueSet make_block_property_defaults (BlockType type)
{
    juce::NamedValueSet defaults;
    // The resonator's trained coefficient sets, one per channel; empty until trained.
    if (type == BlockType::Reso)
    {
        // Both keys hold a void var rather than being left out, so they are present from the
        // start.
        defaults.set ("coeffs_L", juce::var());
        defaults.set ("coeffs_R", juce::var());
    }
    return defaults;
}
}
