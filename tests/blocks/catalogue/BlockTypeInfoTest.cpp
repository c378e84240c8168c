/*
 * Pins the static description of every block type and its parameters to literal tables.
 * `type_rows` holds, in registration order, each type's identity strings, extra parameter names,
 * widget name and help text. `decl_rows` holds each parameter's id, names, plain range, centre,
 * normalised default, display settings and help text. The tests compare `block_type_info`,
 * `all_block_types`, `make_block_property_defaults` and `make_block_param_decls` against these
 * rows and check the fields no table sets. They also map chosen defaults back to plain units
 * through `value_of`.
 */
#include "blocks/catalogue/BlockTypeInfo.h"
#include "params/ParamDescription.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
using T = BlockType;

struct TypeRow
{
    // Rows are matched to `all_block_types()` by position, and this field is checked as well, so a
    // reordering fails twice.
    BlockType type;
    // Besides matching exactly, the id must contain no underscore.
    const char* type_id;
    // Need not be unique: `MidiTranspose` and `Transpose` both use "TRANS".
    const char* caps_name;
    const char* short_name;
    // Must equal, in order, the ids of the same type's choice parameters in `decl_rows`. For
    // `MidiArp` these are "Sync" and "Retrig".
    juce::StringArray extra;
    // Several types share a widget, for example "GenericBlockWidget_3" for FM, AM, Crush and Gain.
    const char* widget;
    // Compared as a `juce::String` built from the literal, so the text must match character for
    // character, spelling included.
    const char* help;
};

struct DeclRow
{
    // Rows are filtered by this field and then compared by position. Only the order within one
    // type matters, not where a type's rows sit in the table.
    BlockType type;
    // Ids repeat across types, such as "Amt", "Wet" and "Bpm". `find_decl` searches only one
    // type's list.
    const char* id;
    const char* name;
    const char* short_name;
    // Plain-unit range and centre, compared with `EXPECT_FLOAT_EQ`. `default01` is the normalised
    // default, compared within 1e-6, and `value_of` maps it back to plain units.
    float min, max, centre, default01;
    int decimals;
    // Unit text, such as "ms", "Hz" or "dB", or empty.
    const char* label;
    bool bipolar;
    // A non-empty list makes the parameter a choice. Its declaration must then be neither
    // continuous nor automatable, and its id joins the type's extra names.
    juce::StringArray choices;
    // Compared with the declaration's `version_tag`.
    const char* tag;
    // Converted with `fromUTF8` before comparing with the declaration's description.
    const char* help;
};

// Built once on first call as a function-local static. Row i must describe `all_block_types()[i]`,
// so this order is the registration order.
const std::vector<TypeRow>& type_rows()
{
    static const std::vector<TypeRow> rows {
        { T::MidiChord, "MidiChords", "CHORD", "Chord", {}, "MidiChordsWidget",
          "Creates multiple notes from every single incoming note." },
        { T::MidiArp, "MidiArp", "ARP", "ARP", {"Sync", "Retrig"}, "MidiArpWidget",
          "Creates an arpeggio on the notes currently held down." },
        { T::MidiScale, "MidiScale", "SCALE", "Scale", {}, "MidiScaleWidget",
          "Restricts the incoming midi notes to certain pitches." },
        { T::MidiTranspose, "MidiTransposer", "TRANS", "Trans", {}, "GenericBlockWidget_2",
          "Transposes incoming midi." },
        { T::FM, "CarrierMod", "FM", "FM", {}, "GenericBlockWidget_3",
          "Frequency modulation - this uses the input to modulate a low frequent sine wave." },
        { T::OrbMod, "OrbMod", "ORBIT", "ORBIT", {"Mode"}, "ThreePlusOne",
          "Orbit Modulation - this is a new, non-linear modulation synthesis technique." },
        { T::AM, "AmpMod", "AM", "AM", {}, "GenericBlockWidget_3",
          "Amplitude modulation." },
        { T::RM, "RingMod", "RM", "RM", {"Mode"}, "ThreePlusOne",
          "Classical and not so classical ring modulation." },
        { T::CombFilter, "CombFil", "COMB", "COMB", {"Mode"}, "CombBlock",
          "Comb filter." },
        { T::Reso, "ResoBlock", "RESONATOR", "Reso", {}, "ResoBlockWid",
          "A trainable resonator." },
        { T::AsymDrive, "AsymDrive", "ASYM", "ASym", {}, "GenericBlockWidget_2",
          "This is an asymmetric distortion effect." },
        { T::Crush, "CrushBlock", "CRUSH", "Crush", {}, "GenericBlockWidget_3",
          "Bitcrusher on amplitude or phase of the signal." },
        { T::Saturation, "Saturate", "SATURATOR", "SATURAT", {"Type"}, "SaturatorBlock",
          "This is saturation effect." },
        { T::WaveGen, "WaveGenBlock", "WAVE", "Wave", {"WaveForm", "Unison", "UniOct", "Oct", "Rand"}, "WaveGenBlock",
          "Generates classical synth waves." },
        { T::Diffusor, "Diffuser", "SWEET", "Sweet", {}, "GenericBlockWidget_2",
          "This adds some sweetness. Too much can cause stomach ache." },
        { T::Juno60Chorus, "J60Chorus", "J-60 CHORUS", "J-60", {"Mode"}, "Juno60ChorusWidget",
          "Emulation of an iconic ensemble effect." },
        { T::Gain, "GainBlock", "GAIN", "Gain", {}, "GenericBlockWidget_3",
          "A utility to change gain and pan of the signal." },
        { T::EQ, "EQBlock", "EQ", "Eq", {}, "EQWidget",
          "A simple 3-band EQ." },
        { T::MagicEq, "MagicEq", "SMART EQ", "Smart EQ", {}, "SmartEQWidget",
          "A smart EQ for the everday tasks." },
        { T::MultiBandCompressor, "OttBlock", "OTT", "Ott", {"use_low", "use_high"}, "OTTWidget",
          "A coloring multi-band compressor for sound design." },
        { T::Transpose, "TransposeBlock", "TRANS", "Trans", {"is_fixed", "is_trans_q"}, "TransposeBlockWidget",
          "Transpose and tune." },
        { T::AnalogFilter, "AnalogFil", "LOWPASS", "LPF", {"Type"}, "ThreePlusOne",
          "Virtual analog lowpass filter." },
        { T::MmFilter, "MultiFil", "MULTI MODE FILTER", "Multi Fil", {"Mode", "Routing"}, "MultiModeFilter",
          "Virtual analog multimode filter." },
        { T::FxShimmer, "ShimmerFx", "SHIMMER", "Shimmer", {}, "GenericFxBlockWidget",
          "A galactic shimmer effect." },
        { T::FxClouds, "CloudsFx", "CLOUDS", "CLOUDS", {}, "GenericFxBlockWidget",
          "This is a vintage, epic reverb." },
        { T::FxReverb, "ReverbFx", "REVERB", "Rvrb", {}, "GenericFxBlockWidget3",
          "This is an 80s reverb." },
        { T::FxGrains, "GrainFx", "GRAINS", "GRAINS", {}, "GenericFxBlockWidget",
          "This is a granular effect." },
        { T::FxDelay, "DelayFx", "DELAY", "DELAY", {"PingPong", "Sync", "PiPoSym"}, "DelayFxBlockWidget",
          "This is a stereo DELAY effect." },
        { T::FxLoophole, "Loophole", "LOOPHOLE", "LOOPHOLE", {"Reverse"}, "LoopholeWidget",
          "Erratic grid of Micro-loopers." },
        { T::FxPhaser, "PhaserFx", "PHASER", "PHASER", {}, "GenericFxBlockWidget",
          "This is a phaser effect." },
        { T::FxChorus, "ChorusFx", "CHORUS", "CHORUS", {}, "GenericFxBlockWidget",
          "This is a classical chorus effect." },
        { T::PhaserOffset, "PhiOffsetAmt", "POS", "Pos", {"Mode"}, "LfoOffset",
          "Adds an offset to the position of the LFO." },
        { T::ModSysAmt, "ModSysAmt", "AMT", "Amt", {}, "ModSysBlock1",
          "Modifies the absolute amount of the modulation source." },
        { T::ModSysCurve, "ModSysCurve", "CURVE", "Crve", {}, "ModSysCurveBlock",
          "Modifies the sensitivity of the modulation source." },
        { T::ModSysSoft, "ModSysSoft", "SOFT", "Soft", {}, "ModSysBlock2",
          "Modifies the attack and release slope of the modulation signal." },
        { T::ModSysJit, "ModSysJit", "JIT", "Jit", {}, "ModSysBlock2",
          "Adds jitter to the modulation signal." },
        { T::ModSysRndTrig, "RndTrig", "NOTE-RANDOM", "Rnd", {}, "RndTrigBlock",
          "Adds a random value to the modulation signal that changes with every note on." },
        { T::ModSysVis, "ModVis", "VISUALIZER", "VISU", {}, "ModVisBlock",
          "Shows the modulation values." },
    };
    return rows;
}

// One row per block parameter, in declaration order per type.
const std::vector<DeclRow>& decl_rows()
{
    // A function-local static like `type_rows`. Types appear in an order of their own, for example
    // `PhaserOffset` before FM, which the filtering test accepts.
    static const std::vector<DeclRow> rows {
        { T::MidiChord, "T1", "T1", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Transposition in semi-tones." },
        { T::MidiChord, "T2", "T2", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Transposition in semi-tones." },
        { T::MidiChord, "T3", "T3", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Transposition in semi-tones." },
        { T::MidiChord, "T4", "T4", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Transposition in semi-tones." },
        { T::MidiChord, "T5", "T5", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Transposition in semi-tones." },
        { T::MidiChord, "T6", "T6", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Transposition in semi-tones." },
        { T::MidiArp, "Rate", "Rate", "RATE", 0.015625f, 48.0f, 4.0f, 0.5f, -1, "", true, {}, "",
          "The rate of the arpeggio notes." },
        { T::MidiArp, "Bpm", "BPM", "BPM", 20.0f, 400.0f, 210.0f, 0.263158f, -1, "", false, {}, "",
          "The tempo of the arpeggio." },
        { T::MidiArp, "Sync", "Sync", "SYNC", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "",
          "If active the tempo is synced with the host tempo." },
        { T::MidiArp, "Pattern", "Pattern", "PAT", 0.0f, 7.0f, 3.5f, 0.0f, -1, "", false, {}, "",
          "Choose the pattern of the arpeggio." },
        { T::MidiArp, "Oct", "Octave", "OCT", 0.0f, 4.0f, 2.0f, 0.3f, 0, "", false, {}, "",
          "Choose how many octaves can be used by the arpeggio." },
        { T::MidiArp, "Gate", "Gate", "GATE", 0.01f, 4.0f, 0.95f, 0.5f, -1, "", false, {}, "",
          "The length of the generated notes." },
        { T::MidiArp, "Steps", "Restart", "RESTART", 3.0f, 32.0f, 16.0f, 0.0f, 0, "", false, {}, "",
          "The amount of steps of the arpeggio pattern." },
        { T::MidiArp, "Retrig", "Retrig", "RETRIG", 0.0f, 3.0f, 1.5f, 0.3333333333333333f, -1, "", false, {"FREE", "NOTE-ON", "LEGATO", "TRANSPORT"}, "",
          "The re-trigger mode for the arpeggio." },
        { T::MidiScale, "P0", "C", "C", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note C should be included in the scale." },
        { T::MidiScale, "P1", "C#", "C#", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note C# should be included in the scale." },
        { T::MidiScale, "P2", "D", "D", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note D should be included in the scale." },
        { T::MidiScale, "P3", "Eb", "Eb", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note Eb should be included in the scale." },
        { T::MidiScale, "P4", "E", "E", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note E should be included in the scale." },
        { T::MidiScale, "P5", "F", "F", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note F should be included in the scale." },
        { T::MidiScale, "P6", "F#", "F#", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note F# should be included in the scale." },
        { T::MidiScale, "P7", "G", "G", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note G should be included in the scale." },
        { T::MidiScale, "P8", "G#", "G#", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note G# should be included in the scale." },
        { T::MidiScale, "P9", "A", "A", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note A should be included in the scale." },
        { T::MidiScale, "P10", "Bb", "Bb", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note Bb should be included in the scale." },
        { T::MidiScale, "P11", "B", "B", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Choose whether note B should be included in the scale." },
        { T::MidiTranspose, "Trans", "Trans", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Transpose the incoming midi notes by semitones." },
        { T::MidiTranspose, "Oct", "Oct", "OCT", -3.0f, 3.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Transpose the incoming midi notes by octaves." },
        { T::PhaserOffset, "Offset", "Offset", "OFFSET", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "Adds an offset to the LFO position." },
        { T::PhaserOffset, "Mode", "Mode", "MODE", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"ROTATE", "CLAMP"}, "",
          "" },
        { T::ModSysAmt, "Amt", "Amt", "AMT", 0.0f, 2.0f, 1.0f, 0.5f, -1, "", false, {}, "",
          "The amount of the modulation signal." },
        { T::ModSysCurve, "Curve", "Curve", "CURVE", -2.0f, 2.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "Higher values shift the curve up, lower values shift the curve down." },
        { T::ModSysSoft, "Fall", "Fall", "FALL", 0.0f, 5000.0f, 100.0f, 0.0f, 2, "ms", false, {}, "",
          "Higher values lead to slow decay." },
        { T::ModSysSoft, "Rise", "Rise", "RISE", 0.0f, 5000.0f, 100.0f, 0.0f, 2, "ms", false, {}, "",
          "Higher values lead to slow attack." },
        { T::ModSysJit, "Amt", "Amt", "AMT", 0.0f, 0.5f, 0.25f, 0.5f, -1, "", false, {}, "",
          "The amount of randomness applied." },
        { T::ModSysJit, "Rate", "Rate", "RATE", 0.0f, 50.0f, 5.0f, 0.0f, 1, "Hz", false, {}, "",
          "The speed of random jitter applied." },
        { T::ModSysRndTrig, "Amt", "Amt", "AMT", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {}, "",
          "The amount of randomness applied." },
        { T::FM, "Amt", "Amt", "AMT", 0.0f, 10.0f, 1.0f, 0.0f, -1, "", false, {}, "",
          "The amount of frequency modulation." },
        { T::FM, "Freq", "Lfo", "LFO", 0.0f, 1000.0f, 4.0f, 0.0f, 2, "Hz", false, {}, "",
          "The frequency of the modulated sine wave." },
        { T::FM, "Spread", "Spread", "SPREAD", 0.0f, 0.5f, 0.25f, 0.0f, -1, "", false, {}, "",
          "The spread between the right and the left channel. Can create pretty wild stereo image." },
        { T::OrbMod, "Amt", "Char", "CHAR", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The character of orbit modulation. Most pronounced in center position." },
        { T::OrbMod, "Ratio", "Ratio", "RATIO", -4.0f, 4.0f, 0.0f, 0.5f, -1, "", false, {}, "",
          "The ratio of the orbit modulation frequency." },
        { T::OrbMod, "Flux", "Flux", "FLUX", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The flux parameter adds inharmonics." },
        { T::OrbMod, "Inharm", "Inharm", "INHRM", -0.3f, 0.3f, 0.0f, 0.5f, -1, "", true, {}, "",
          "" },
        { T::OrbMod, "Mode", "Mode", "MODE", 0.0f, 2.0f, 1.0f, 0.0f, -1, "", false, {"PARABEL", "CIRCLE", "ELLIPSE"}, "",
          "The form of the orbit." },
        { T::AM, "Amt", "Amt", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The amount of the amplitude modulation." },
        { T::AM, "Ratio", "Ratio", "RATIO", -4.0f, 4.0f, 0.0f, 0.5f, -1, "", false, {}, "",
          "The frequency ratio for the amplitude modulation." },
        { T::AM, "Inharm", "Harm", "HARM", -0.3f, 0.3f, 0.0f, 0.5f, -1, "", true, {}, "",
          "Adds inharmonics to the amplitude modulation." },
        { T::AM, "Flux", "Flux", "FLUX", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "Adds an (absolute) low frequency to the modulator." },
        { T::RM, "Amt", "Amt", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The amount of the ring modulation." },
        { T::RM, "Ratio", "Ratio", "RATIO", -4.0f, 4.0f, 0.0f, 0.5f, -1, "", false, {}, "",
          "The frequency ratio of the ring modulation applied." },
        { T::RM, "Flux", "Flux", "FLUX", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The FLUX can add (more) inharmonics." },
        { T::RM, "Mode", "Mode", "MODE", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"RING", "BELL"}, "",
          "The mode of the ring-modulator." },
        { T::CombFilter, "Amt", "AMT", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The amount of comb-filtered signal." },
        { T::CombFilter, "Pitch", "Reso", "PITCH", -24.0f, 24.0f, 0.0f, 0.5f, 1, "", true, {}, "",
          "You can transpose the comb filter higher or lower than the played note." },
        { T::CombFilter, "FB", "Feedback", "FB", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The bi-polar feedback of the comb-filter. Center position is neutral." },
        { T::CombFilter, "Harm", "Harm", "HARM", 20.0f, 20000.0f, 1000.0f, 0.5f, -1, "", true, {}, "",
          "Adds inharmonicity to the comb filter." },
        { T::CombFilter, "Mode", "Mode", "MODE", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"CLASSIC", "PHYSIS"}, "",
          "" },
        { T::CombFilter, "Damp", "Damp", "DAMP", 20.0f, 22000.0f, 21000.0f, 0.0f, -1, "", false, {}, "",
          "This damps the resonances in the feedbackloop." },
        { T::Reso, "Reso", "Reso", "RESO", 0.0f, 1.0f, 0.2f, 1.0f, -1, "", false, {}, "",
          "The amount of resonance." },
        { T::Reso, "Inharm", "Inharm", "INHARM", -3.0f, 3.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "You can add inharmonics, as if the resonator has metal parts." },
        { T::Reso, "Track", "Track", "TRACK", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "This changes the pitch of the resonator with the note you are playing." },
        { T::Reso, "Pitch", "Pitch", "PITCH", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "Retune the resonator." },
        { T::Reso, "Amt", "Amt", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The amount of the resonator." },
        { T::AnalogFilter, "Cutoff", "Cutoff", "CUTOFF", 20.0f, 20000.0f, 1000.0f, 1.0f, 0, "", false, {}, "",
          "The CUTOFF frequency of the lowpass in Hz." },
        { T::AnalogFilter, "Reso", "Reso", "RESO", 0.0f, 1.0f, 0.8f, 0.0f, -1, "", false, {}, "",
          "The resonance." },
        { T::AnalogFilter, "Track", "Track", "TRACK", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The CUTOFF frequency can change with the note played. In center position there is no tracking. Clockwise for normal tracking." },
        { T::AnalogFilter, "Type", "Type", "TYPE", 0.0f, 5.0f, 2.5f, 0.0f, -1, "", false, {"SIMPLE", "LADDER", "DIRTY", "DIRTY B", "ACID", "CREAM"}, "",
          "The filter circuit type." },
        { T::MmFilter, "Cutoff", "Cutoff", "CUTOFF", 25.0f, 20500.0f, 1000.0f, 1.0f, 0, "", false, {}, "",
          "The cutoff frequency of the multi-mode filter." },
        { T::MmFilter, "Reso", "Reso", "RESO", 0.0f, 0.96f, 0.5f, 0.0f, -1, "", false, {}, "",
          "The amount of resonance of the multi-mode filter." },
        { T::MmFilter, "Track", "Track", "TRACK", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {}, "",
          "The amount of tracking of the multi-mode filter. Full left is no tracking, when turned full right the cutoff follows the note played." },
        { T::MmFilter, "Offset", "Offset", "OFFSET", -24.0f, 24.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The offset between cutoff frequencies of the two filters." },
        { T::MmFilter, "Mode", "Mode", "MODE", 0.0f, 7.0f, 3.5f, 0.0f, -1, "", false, {"LP 12", "LP 24", "HP 12", "HP 24", "BP 12", "BP 24", "NOTCH12", "NOTCH24"}, "",
          "The mode of the filter." },
        { T::MmFilter, "Routing", "Routing", "ROUTING", 0.0f, 2.0f, 1.0f, 0.0f, -1, "", false, {"SINGLE", "PARALLEL", "SERIAL"}, "",
          "The routing of the two filters." },
        { T::AsymDrive, "Drive", "Drive", "DRIVE", 0.1f, 10.0f, 5.05f, 0.0f, -1, "", false, {}, "",
          "Higher values lead to higher saturation / distortion." },
        { T::AsymDrive, "Asym", "Asym", "ASYM", -0.5f, 0.5f, 0.0f, 0.5f, -1, "", true, {}, "",
          "Neutral in the center position. Away from center the distortion is applied asymmetrically to the signal." },
        { T::Crush, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the CRUSH effect." },
        { T::Crush, "Amplitude", "Amplitude", "AMP", 0.0f, 1.0f, 0.97f, 0.0f, -1, "", false, {}, "",
          "Normal bit-crushing (of the amplitude) - bitcrushing as you know it." },
        { T::Crush, "Phase", "Phase", "PHASE", 0.0f, 1.0f, 0.97f, 0.0f, -1, "", false, {}, "",
          "Bit-crushing the phase of the signal." },
        { T::Saturation, "Drive", "Drive", "DRIVE", 0.1f, 100.0f, 10.0f, 0.3f, -1, "", false, {}, "",
          "Higher values lead to higher saturation." },
        { T::Saturation, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "Mixes the dry signal with the saturated signal. Set to full to use the module as a soft-clipper." },
        { T::Saturation, "Type", "Type", "TYPE", 0.0f, 4.0f, 2.0f, 0.0f, -1, "", false, {"SUBTLE", "WARM", "SOFT", "STRONG", "DIGITAL"}, "",
          "The type of saturation." },
        { T::Saturation, "Atten", "Attenuate", "ATT", 0.0f, 36.0f, 18.0f, 0.0f, -1, "", false, {}, "z06_02",
          "Attenuation of the saturated signal." },
        { T::WaveGen, "Mix", "Mix", "MIX", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The mix between the input and the generated signal." },
        { T::WaveGen, "Detune", "Detune", "DETUNE", 0.0f, 1.0f, 0.2f, 0.0f, -1, "", false, {}, "",
          "The amount of de-tuning of the unison voices." },
        { T::WaveGen, "Spread", "Spread", "SPREAD", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {}, "",
          "The stereo-spread of the unison voices." },
        { T::WaveGen, "PM", "PM", "PM", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {}, "",
          "The  amount of (generalized) pulse-width modulation." },
        { T::WaveGen, "WaveForm", "Waveform", "WAVE", 0.0f, 4.0f, 2.0f, 0.0f, -1, "", false, {"SAW", "SQUARE", "SINE", "TRI", "NOISE"}, "",
          "The waveform." },
        { T::WaveGen, "Unison", "Unison", "UNISON", 0.0f, 4.0f, 2.0f, 0.0f, -1, "", false, {"UNI-OFF", "UNI-2", "UNI-3", "UNI-4", "UNI-5"}, "",
          "The amount of unison voices." },
        { T::WaveGen, "UniOct", "UniOct", "UNI-OCT", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "",
          "Disables or enables the unison voices playing in octaves." },
        { T::WaveGen, "Oct", "Oct", "OCT", 0.0f, 4.0f, 2.0f, 0.5f, -1, "", false, {"OCT -2 ", "OCT -1", "OCT 0", "OCT +1", "OCT +2"}, "",
          "Octave transposition of the oscillator." },
        { T::WaveGen, "Rand", "Rand", "RAND", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "",
          "If active the phase gets randomized at note-onset." },
        { T::Diffusor, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "Set the dry/wet of the original and the sweetened signal." },
        { T::Diffusor, "Sugar", "Sugar", "SUGAR", 0.0f, 0.99f, 0.1f, 0.5f, -1, "", false, {}, "",
          "Defines the intensity of the sugar. Use high values for aleatoric cluster effect." },
        { T::Juno60Chorus, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.44f, 0.5f, -1, "", false, {}, "",
          "Set the amount of the effect. The center position corresponds to the original Juno-60 chorus." },
        { T::Juno60Chorus, "Mode", "Mode", "MODE", 0.0f, 2.0f, 1.0f, 0.0f, -1, "", false, {"MODE I", "MODE II", "MODE I+II"}, "",
          "" },
        { T::Gain, "Gain", "Gain", "GAIN", -120.0f, 24.0f, 0.0f, 0.5f, 1, "dB", false, {}, "",
          "The amount of gain / attenuation." },
        { T::Gain, "Pan", "Pan", "PAN", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The panning left or right." },
        { T::Gain, "Wide", "Wide", "WIDE", 0.0f, 2.0f, 1.0f, 0.5f, -1, "", true, {}, "",
          "The stereo width." },
        { T::EQ, "band1", "Low", "LOW", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The gain / attenuation of low frequencies." },
        { T::EQ, "band2", "Mid", "MID", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The gain / attenuation of mid frequencies." },
        { T::EQ, "band3", "High", "HIGH", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The gain / attenuation of high frequencies." },
        { T::MagicEq, "unrumble", "Un-Rumble", "UN-RUMBLE", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "Removes low frequency rumble." },
        { T::MagicEq, "unmud", "Un-mud", "UN-MUD", 0.0f, 1.0f, 0.5f, 0.4f, -1, "", false, {}, "",
          "Reduces muddyness." },
        { T::MagicEq, "warmth", "Warmth", "WARMTH", 0.0f, 1.0f, 0.5f, 0.7f, -1, "", false, {}, "",
          "Adds warmth." },
        { T::MagicEq, "presence", "Presence", "PRESENCE", 0.0f, 1.0f, 0.5f, 0.2f, -1, "", false, {}, "",
          "Increases presence." },
        { T::MagicEq, "air", "Air", "AIR", 0.0f, 1.0f, 0.5f, 0.6f, -1, "", false, {}, "",
          "Increases airyness." },
        { T::MultiBandCompressor, "band1", "Low", "LOW", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "Turn left for upwards- and right for downwards-compression of the low range. Neutral in center position." },
        { T::MultiBandCompressor, "band2", "Main/Mid", "MAIN/MID", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "Turn left for upwards- and right for downwards-compression of the mid range. Neutral in center position." },
        { T::MultiBandCompressor, "band3", "High", "HIGH", -1.0f, 1.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "Turn left for upwards- and right for downwards-compression of the high range. Neutral in center position." },
        { T::MultiBandCompressor, "use_low", "Use low", "USE LOW", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "",
          "If active there is an extra dial for the low range." },
        { T::MultiBandCompressor, "use_high", "Use high", "USE HIGH", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "",
          "If active there is an extra dial for the high range." },
        { T::MultiBandCompressor, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {}, "",
          "The amount of the applied effect." },
        { T::Transpose, "Trans", "Trans", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "The transposition in semi-tones." },
        { T::Transpose, "Tune", "Tune", "TUNE", -100.0f, 100.0f, 0.0f, 0.5f, 1, "", true, {}, "",
          "The detune in cents." },
        { T::Transpose, "Oct", "Oct", "OCT", -3.0f, 3.0f, 0.0f, 0.5f, 0, "", true, {}, "",
          "The transposition in octaves." },
        { T::Transpose, "is_fixed", "Fixed on", "IS FIXED", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "",
          "If active the sounding pitch is fixed across the entire note range." },
        { T::Transpose, "is_trans_q", "Quantized", "QUANT", 0.0f, 1.0f, 0.5f, 1.0f, -1, "", false, {"OFF", "ON"}, "",
          "If active the transposition in semitones uses only integer values." },
        { T::Transpose, "fixed_pitch", "Fixed Pitch", "FIX", -59.0f, 59.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The pitch in case of fixed note. Click to change." },
        { T::FxShimmer, "Size", "Size", "SIZE", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The size of the SHIMMER effect." },
        { T::FxShimmer, "Shift", "Shift", "SHIFT", -12.0f, 12.0f, 0.0f, 0.5f, 1, "", true, {}, "",
          "The amount of pitch-shifting applied in the feedback loop." },
        { T::FxShimmer, "Dark", "Dark", "DARK", 0.0f, 19900.0f, 19000.0f, 0.0f, -1, "", false, {}, "",
          "Darkens the SHIMMER effect by muting higher frequencies in the internal feedback loop." },
        { T::FxShimmer, "Drunk", "Drunk", "DRUNK", 0.02f, 0.99f, 0.1f, 0.25f, -1, "", false, {}, "",
          "Higher values lead to detuned sound." },
        { T::FxShimmer, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the SHIMMER effect." },
        { T::FxClouds, "Size", "Size", "SIZE", 0.0f, 1.0f, 0.5f, 0.7f, -1, "", false, {}, "",
          "The size of the CLOUDS effect. High values lead to long tails." },
        { T::FxClouds, "Space", "Space", "SPACE", 0.0f, 1.0f, 0.5f, 0.3f, -1, "", false, {}, "",
          "The spaciness of the CLOUDS." },
        { T::FxClouds, "Early", "Early", "EARLY", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The amount of early reflections of the CLOUDS effect." },
        { T::FxClouds, "Lush", "Lush", "LUSH", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The lushness of the CLOUDS effect." },
        { T::FxClouds, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the CLOUDS effect." },
        { T::FxReverb, "Width", "Width", "WIDTH", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The width of the REVERB effect." },
        { T::FxReverb, "Damp", "Damp", "DAMP", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "How much the reverb tail gets damped." },
        { T::FxReverb, "Size", "Size", "SIZE", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The size of the REVERB effect. High values lead to long tails." },
        { T::FxReverb, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the REVERB effect." },
        { T::FxGrains, "Glitter", "Glitter", "GLITT", -2.0f, 2.0f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The probability of playing grains one octave higher or lower." },
        { T::FxGrains, "Detune", "Detune", "TUNE", 0.0f, 1.0f, 0.5f, 0.1f, -1, "", false, {}, "",
          "The maximal amount of detuning the grains." },
        { T::FxGrains, "Jit", "Jit", "JIT", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The irregularity of grain generation." },
        { T::FxGrains, "Calm", "Calm", "CALM", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "Low values create restless grains, higher values generate calmer grains." },
        { T::FxGrains, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the GRAIN effect." },
        { T::FxDelay, "Rate", "Rate", "RATE", 0.25f, 48.0f, 4.0f, 0.5f, -1, "", true, {}, "",
          "The rate of the DELAY effect." },
        { T::FxDelay, "Low", "Lows", "LOWS", 20.0f, 1000.0f, 150.0f, 1.0f, -1, "", false, {}, "",
          "Determines how much of the low-end range is passed into the feedback path." },
        { T::FxDelay, "High", "Highs", "HIGHS", 500.0f, 20000.0f, 1500.0f, 1.0f, -1, "", false, {}, "",
          "Determines how much of the mids and highs are passed into the feedback path." },
        { T::FxDelay, "Feedback", "FB", "FB", 0.0f, 1.0f, 0.5f, 0.2f, -1, "", false, {}, "",
          "The amount of signal that gets feed from the output into the input." },
        { T::FxDelay, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the DELAY effect." },
        { T::FxDelay, "Bpm", "BPM", "BPM", 20.0f, 400.0f, 210.0f, 0.263158f, -1, "", false, {}, "",
          "" },
        { T::FxDelay, "PingPong", "PingPong", "PIPO", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "",
          "Activate / Deactivate the ping-pong mode." },
        { T::FxDelay, "Sync", "Sync", "SYNC", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "",
          "Choose if the tempo should be syned to the DAW tempo." },
        { T::FxDelay, "PiPoSym", "Pipo Sym", "SYM", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"OFF", "ON"}, "z09",
          "Balances the ping-pong delays in the stereo field." },
        { T::FxLoophole, "Dense", "Dense", "DENSE", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The density of loops playing." },
        { T::FxLoophole, "Decay", "Decay", "DECAY", 0.0f, 1.0f, 0.8f, 0.5f, -1, "", false, {}, "",
          "The rate of decay for the looper lines. High values lead to eternal sound." },
        { T::FxLoophole, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the effect." },
        { T::FxLoophole, "Reverse", "Reverse", "REV", 0.0f, 1.0f, 0.5f, 0.0f, -1, "", false, {"FWD", "REV"}, "",
          "You can have the micro-loopers play forward or reverse." },
        { T::FxPhaser, "Rate", "Rate", "RATE", 0.0001f, 99.0f, 0.1f, 0.5f, -1, "", false, {}, "",
          "The speed of the PHASER effect." },
        { T::FxPhaser, "Depth", "Depth", "DEPTH", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The depth of the PHASER effect." },
        { T::FxPhaser, "Feedback", "Feedback", "FB", -0.99f, 0.99f, 0.0f, 0.5f, -1, "", true, {}, "",
          "The feedback can be negative or positive." },
        { T::FxPhaser, "Freq", "Freq", "FREQ", 20.0f, 20000.0f, 500.0f, 0.5f, -1, "", false, {}, "",
          "The center frequency of the PHASER effect." },
        { T::FxPhaser, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the PHASER effect." },
        { T::FxChorus, "Rate", "Rate", "RATE", 0.0f, 1.0f, 0.5f, 0.3f, -1, "", false, {}, "",
          "The speed of the CHORUS effect." },
        { T::FxChorus, "Depth", "Depth", "DEPTH", 0.0f, 1.0f, 0.5f, 0.3f, -1, "", false, {}, "",
          "The depth of the CHORUS effect." },
        { T::FxChorus, "Feedback", "Feedback", "FB", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The feedback for the chorus." },
        { T::FxChorus, "Thick", "Thick", "THICK", 0.0f, 1.0f, 0.5f, 0.4f, -1, "", false, {}, "",
          "The amount of CHORUS lines determines the thickness of the effect." },
        { T::FxChorus, "Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, -1, "", false, {}, "",
          "The dry/wet of the CHORUS effect." },
    };
    return rows;
}

// Maps a normalised value to plain units as min + (max - min) · default01^(1 / skew), with the
// skew taken from `centre_skew` of the range and centre. At 0 the result is min for any positive
// exponent, and at 1 it is max for any exponent: Crush Amplitude at 0.0 gives 0, and AnalogFilter
// Cutoff at 1.0 gives 20000.
float value_of (const ParamDecl& d, float default01)
{
    return d.min + (d.max - d.min) * std::pow (default01, 1.0f / centre_skew (d.min, d.max, d.centre));
}

// Linear search by id that returns the first match, or null when the list has no such id.
const ParamDecl* find_decl (const juce::Array<ParamDecl>& decls, const char* id)
{
    // The returned pointer points into `decls`, so it is valid only while the caller keeps that
    // array alive.
    for (auto& d : decls)
        if (d.id == id)
            return &d;
    return nullptr;
}
}

TEST (BlockTypeInfo, ClassConstantsOfEveryTypeInRegistrationOrder)
{
    // Both sizes are asserted first, so the index loop cannot run past either list.
    ASSERT_EQ (type_rows().size(), (size_t) num_block_types);
    ASSERT_EQ (all_block_types().size(), num_block_types);

    for (size_t i = 0; i < type_rows().size(); ++i)
    {
        const auto& row = type_rows()[i];
        const auto& info = block_type_info (row.type);
        SCOPED_TRACE (row.type_id);
        // Position i of the registration list must be this row's type, which pins the whole order.
        EXPECT_EQ (all_block_types()[(int) i], row.type);
        EXPECT_EQ (info.type, row.type);
        EXPECT_EQ (info.type_id, juce::String (row.type_id));
        EXPECT_EQ (info.caps_name, juce::String (row.caps_name));
        EXPECT_EQ (info.short_name, juce::String (row.short_name));
        // `StringArray` equality is order-sensitive, so the extra names must also keep their
        // order.
        EXPECT_EQ (info.extra_param_names, row.extra);
        EXPECT_EQ (info.widget_type, juce::String (row.widget));
        EXPECT_EQ (info.help_text, juce::String (row.help));
        EXPECT_FALSE (info.type_id.containsChar ('_'));
    }
}

TEST (BlockTypeInfo, OnlyTheReverbAndDelayEffectsAnswerATempo)
{
    // `reference_value` is compared exactly as a double: 120 for the six types listed here and 0
    // for all others.
    const juce::Array<BlockType> tempo { T::FxShimmer, T::FxClouds, T::FxReverb, T::FxGrains, T::FxDelay, T::FxLoophole };
    for (auto type : all_block_types())
        EXPECT_EQ (block_type_info (type).reference_value, tempo.contains (type) ? 120.0 : 0.0)
            << block_type_info (type).type_id;
}

TEST (BlockTypeInfo, OnlyTheResonatorHasPropertyDefaults)
{
    for (auto type : all_block_types())
    {
        // Every type returns a defaults set. Only the resonator's set is non-empty.
        const auto defaults = make_block_property_defaults (type);
        if (type != T::Reso)
        {
            EXPECT_EQ (defaults.size(), 0) << block_type_info (type).type_id;
            continue;
        }
        // Asserted so that reading index 1 below cannot go out of range.
        ASSERT_EQ (defaults.size(), 2);
        EXPECT_EQ (defaults.getName (0).toString(), "coeffs_L");
        EXPECT_EQ (defaults.getName (1).toString(), "coeffs_R");
        // Both properties exist by name but hold a void value rather than data.
        EXPECT_TRUE (defaults.getValueAt (0).isVoid());
        EXPECT_TRUE (defaults.getValueAt (1).isVoid());
    }
}

TEST (BlockParamDecls, EveryListEqualsItsTable)
{
    for (auto type : all_block_types())
    {
        const auto& info = block_type_info (type);
        SCOPED_TRACE (info.type_id);
        const auto decls = make_block_param_decls (type);

        // Keeps the table order of this type's rows, which must match declaration order.
        std::vector<const DeclRow*> rows;
        for (auto& r : decl_rows())
            if (r.type == type)
                rows.push_back (&r);

        // Asserted before indexing, so a missing or extra declaration stops this type's checks at
        // once.
        ASSERT_EQ ((size_t) decls.size(), rows.size());
        juce::StringArray choice_ids;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = *rows[i];
            const auto& d = decls.getReference ((int) i);
            SCOPED_TRACE (r.id);
            EXPECT_EQ (d.id, juce::String (r.id));
            EXPECT_EQ (d.name, juce::String (r.name));
            EXPECT_EQ (d.short_name, juce::String (r.short_name));
            EXPECT_FLOAT_EQ (d.min, r.min);
            EXPECT_FLOAT_EQ (d.max, r.max);
            EXPECT_FLOAT_EQ (d.centre, r.centre);
            // A tolerance is needed because the table rounds values such as 0.263158 and
            // 0.3333333333333333f.
            EXPECT_NEAR (d.default01, r.default01, 1.0e-6f);
            EXPECT_EQ (d.decimals, r.decimals);
            EXPECT_EQ (d.label, juce::String (r.label));
            EXPECT_EQ (d.bipolar, r.bipolar);
            EXPECT_EQ (d.choices, r.choices);
            EXPECT_EQ (d.version_tag, juce::String (r.tag));
            EXPECT_EQ (d.description, juce::String::fromUTF8 (r.help));

            // Fields no list sets: registration fills group and instance name.
            const bool is_choice = ! r.choices.isEmpty();
            // Continuous and automatable are both exactly the inverse of having choices. For
            // `MidiArp` "Sync" both are false, for "Rate" both are true.
            EXPECT_EQ (d.continuous, ! is_choice);
            EXPECT_EQ (d.automatable, ! is_choice);
            EXPECT_TRUE (d.host_param);
            EXPECT_TRUE (d.group.isEmpty());
            EXPECT_TRUE (d.instance_name.isEmpty());
            EXPECT_EQ (d.mod_scale, 1.0f);
            // Every declaration from these lists carries -666 as its host order.
            EXPECT_EQ (d.host_order, -666);
            // Collected in declaration order for the comparison with the type's extra names after
            // the loop.
            if (is_choice)
                choice_ids.add (d.id);
        }

        // The extra parameters are exactly the choice parameters, in declaration order.
        EXPECT_EQ (info.extra_param_names, choice_ids);
    }
}

TEST (BlockParamDecls, TwoCallsGiveEqualLists)
{
    for (auto type : all_block_types())
    {
        // Each call builds a new list. The two must agree field by field, with floats compared
        // exactly.
        const auto a = make_block_param_decls (type);
        const auto b = make_block_param_decls (type);
        ASSERT_EQ (a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
        {
            const auto& x = a.getReference (i);
            const auto& y = b.getReference (i);
            // One `EXPECT_TRUE` covers all these fields, so a failure names only the id, not which
            // field differs.
            EXPECT_TRUE (x.id == y.id && x.name == y.name && x.short_name == y.short_name && x.min == y.min
                         && x.max == y.max && x.centre == y.centre && x.default01 == y.default01
                         && x.choices == y.choices && x.description == y.description
                         && x.version_tag == y.version_tag && x.decimals == y.decimals && x.label == y.label)
                << x.id;
        }
    }
}

TEST (BlockParamDecls, DefaultsThroughTheSkewedRange)
{
    // `tolerance` is per case, because values at very different magnitudes, such as 0.0266 and
    // 20500, need different slack.
    struct Case { BlockType type; const char* id; float value; float tolerance; };
    // Worked numbers: Arp Oct spans 0..4 with centre 2 at the midpoint, and 0.3 gives 0 + 4 × 0.3
    // = 1.2, a straight line. Both Bpm rows span 20..400 with centre 210 at the midpoint, and 20 +
    // 380 × 0.263158 = 120.00004, within 0.0001 of 120. Every case with `default01` 0.5 expects
    // its centre, such as Juno Wet 0.44 and ModSysJit Amt 0.25.
    const Case cases[] = {
        { T::Saturation, "Drive", 1.902f, 0.001f },
        { T::FxShimmer, "Drunk", 0.0266f, 0.0001f },
        { T::AnalogFilter, "Cutoff", 20000.0f, 0.01f },
        { T::MmFilter, "Cutoff", 20500.0f, 0.01f },
        { T::Crush, "Amplitude", 0.0f, 0.0f },
        { T::MidiArp, "Rate", 4.0f, 0.0001f },
        { T::MidiArp, "Bpm", 120.00004f, 0.0001f },
        { T::MidiArp, "Oct", 1.2f, 0.0001f },
        { T::FxDelay, "Bpm", 120.0f, 0.0001f },
        { T::FxDelay, "Rate", 4.0f, 0.0001f },
        { T::FxPhaser, "Freq", 500.0f, 0.01f },
        { T::Juno60Chorus, "Wet", 0.44f, 0.0001f },
        { T::ModSysJit, "Amt", 0.25f, 0.0001f },
    };
    for (auto& c : cases)
    {
        const auto decls = make_block_param_decls (c.type);
        const auto* d = find_decl (decls, c.id);
        // Asserted so that a missing id stops this iteration before the null pointer is
        // dereferenced.
        ASSERT_NE (d, nullptr) << c.id;
        // The message names both the type id and the parameter id, since ids such as Bpm and Rate
        // occur in several types.
        EXPECT_NEAR (value_of (*d, d->default01), c.value, c.tolerance) << block_type_info (c.type).type_id << " " << c.id;
    }
}
}
