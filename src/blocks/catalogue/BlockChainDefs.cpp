/*
 * Builds the catalogue of chain kinds: MIDI, oscillator, filter, effects, three expression chains
 * and three LFO modulation chains. The constructor only makes empty definitions. add_blocks then
 * fills each one in a fixed order, setting each menu group before the types listed under it.
 * finish_chain registers a filled chain's parameters and appends it to all_chains. Registration
 * order therefore fixes each chain's creator order and the order of its parameter descriptions.
 */
#include "blocks/catalogue/BlockChainDefs.h"

namespace vexa
{
namespace
{
using T = BlockType;

// Only the four MIDI types number a single instance; the transposer and the LFO offset sort first.
void add (BlockChainDef& def, BlockType type, int count, const juce::String& tag = {})
{
    // The MIDI types pass always_number 1, so their single instance still gets a numbered id such
    // as "<type>_1".
    const bool is_midi = type == T::MidiChord || type == T::MidiArp || type == T::MidiScale || type == T::MidiTranspose;
    // -10 places these blocks before the default order of 0.
    const int sort_order = (type == T::Transpose || type == T::PhaserOffset) ? -10 : 0;
    def.add_type (type, count, tag, is_midi ? 1 : 0, sort_order, make_block_maker (type));
}
}

// The three expression chains share the "MOD" kind tag but have distinct prefixes, which keeps
// their host ids apart. The oscillator chain alone overrides its on-switch id and name.
BlockChainDefs::BlockChainDefs()
    : midi_chain (std::make_shared<BlockChainDef> ("ARP", "midi", "Midi", false)),
      osc_chain (std::make_shared<BlockChainDef> ("OSC1", "osc1", "Osc 1", true, "osc1_chain_on", "OSC1 Chain On")),
      fil_chain (std::make_shared<BlockChainDef> ("FIL", "fil", "Fil", true)),
      fx_chain (std::make_shared<BlockChainDef> ("FX1", "fx1", "Fx 1", false)),
      exp_chain1 (std::make_shared<BlockChainDef> ("MOD", "exp1", "Exp 1", false)),
      exp_chain2 (std::make_shared<BlockChainDef> ("MOD", "exp2", "Exp 2", false)),
      exp_chain3 (std::make_shared<BlockChainDef> ("MOD", "exp3", "Exp 3", false))
{
}

BlockChainDefs::DefPtr BlockChainDefs::get_exp_chain (int n) const
{
    // Any n outside 1..3 gives an empty pointer, and fill_exp_chain then adds nothing.
    switch (n)
    {
        case 1: return exp_chain1;
        case 2: return exp_chain2;
        case 3: return exp_chain3;
        default: return {};
    }
}

void BlockChainDefs::add_blocks()
{
    fill_midi_chain();
    fill_osc_chain();
    fill_fil_chain();
    fill_fx_chain();
    // Chain 1 is looked up by number, while 2 and 3 are passed directly. All three end in
    // fill_mod_chain without the phase offset.
    fill_exp_chain (1);
    fill_mod_chain (exp_chain2, false);
    fill_mod_chain (exp_chain3, false);

    for (int n = 1; n <= 3; ++n)
    {
        // The LFO chains exist only from here on, with prefixes "cfo1" to "cfo3". Unlike the
        // expression chains, each one gets the phase-offset block.
        auto def = std::make_shared<BlockChainDef> ("MOD", "cfo" + juce::String (n), "LFO " + juce::String (n), false);
        lfo_chains.add (def);
        fill_mod_chain (def, true);
    }
}

void BlockChainDefs::finish_chain (const DefPtr& def)
{
    // Called once per filled chain, so all_chains follows the fill order: MIDI first, then the LFO
    // chains last.
    def->register_params();
    all_chains.add (def);
}

void BlockChainDefs::fill_midi_chain()
{
    auto& d = *midi_chain;
    add (d, T::MidiChord, 1);
    add (d, T::MidiArp, 1);
    add (d, T::MidiScale, 1);
    add (d, T::MidiTranspose, 1);
    finish_chain (midi_chain);
}

void BlockChainDefs::fill_osc_chain()
{
    auto& d = *osc_chain;
    d.set_group ("MODULATION");
    add (d, T::FM, 2);
    add (d, T::OrbMod, 2);
    add (d, T::AM, 2);
    add (d, T::RM, 2);
    d.set_group ("FILTER");
    add (d, T::CombFilter, 2);
    // A tag given here becomes the version tag that the type's host ids are built with; a
    // declaration carrying a greater tag keeps its own.
    add (d, T::Reso, 2, "z03_00");
    d.set_group ("DISTORT");
    add (d, T::AsymDrive, 2);
    add (d, T::Crush, 2);
    add (d, T::Saturation, 2, "z03_01");
    d.set_group ("GENERATION");
    // The only type offered three times in this chain.
    add (d, T::WaveGen, 3);
    d.set_group ("EFFECT");
    add (d, T::Diffusor, 2);
    add (d, T::Juno60Chorus, 2);
    d.set_group ("UTILITY");
    add (d, T::Gain, 2);
    add (d, T::EQ, 2, "z02_01");
    add (d, T::MagicEq, 2, "z04_03");
    add (d, T::MultiBandCompressor, 2, "z02_01");
    // A single instance of a type that is not MIDI, so it stays unnumbered: its instance id is the
    // bare type id.
    add (d, T::Transpose, 1);
    finish_chain (osc_chain);
}

void BlockChainDefs::fill_fil_chain()
{
    auto& d = *fil_chain;
    d.set_group ("FILTER");
    // The two dedicated filters appear only in this chain. Here the modulators come three each,
    // and FM is not offered.
    add (d, T::AnalogFilter, 2);
    add (d, T::MmFilter, 2);
    add (d, T::CombFilter, 2);
    add (d, T::Reso, 2, "z03_00");
    d.set_group ("MODULATION");
    add (d, T::OrbMod, 3);
    add (d, T::AM, 3);
    add (d, T::RM, 3);
    d.set_group ("DISTORT");
    add (d, T::AsymDrive, 2);
    add (d, T::Crush, 2);
    add (d, T::Saturation, 2, "z03_01");
    d.set_group ("EFFECT");
    add (d, T::Diffusor, 2);
    add (d, T::Juno60Chorus, 2);
    d.set_group ("OTHER");
    add (d, T::Gain, 2);
    add (d, T::EQ, 2, "z02_01");
    add (d, T::MagicEq, 2, "z04_03");
    add (d, T::MultiBandCompressor, 2, "z02_01");
    finish_chain (fil_chain);
}

void BlockChainDefs::fill_fx_chain()
{
    auto& d = *fx_chain;
    d.set_group ("REVERBS");
    add (d, T::FxShimmer, 2);
    add (d, T::FxClouds, 2);
    add (d, T::FxReverb, 2);
    d.set_group ("DELAYS");
    add (d, T::FxGrains, 2);
    add (d, T::FxDelay, 2);
    add (d, T::FxLoophole, 2, "z02_00");
    d.set_group ("MOD FX");
    add (d, T::FxPhaser, 2);
    add (d, T::FxChorus, 2);
    // Diffusor and Juno60Chorus are the blocks shared with the voice chains, here under the
    // effects prefix.
    add (d, T::Diffusor, 2);
    add (d, T::Juno60Chorus, 2);
    d.set_group ("OTHER");
    add (d, T::Gain, 2);
    add (d, T::MultiBandCompressor, 2, "z02_01");
    add (d, T::EQ, 2, "z02_01");
    add (d, T::MagicEq, 2, "z04_03");
    finish_chain (fx_chain);
}

void BlockChainDefs::fill_mod_chain (const DefPtr& def, bool with_phase_offset)
{
    auto& d = *def;
    // Before the first group: the offset gets no menu heading.
    if (with_phase_offset)
        add (d, T::PhaserOffset, 1, "z03_03");
    // Distinct labels keep three unnamed sections apart in the menu.
    d.set_group ("-");
    add (d, T::ModSysAmt, 3);
    add (d, T::ModSysCurve, 2);
    add (d, T::ModSysSoft, 2);
    d.set_group ("-2");
    add (d, T::ModSysJit, 2);
    add (d, T::ModSysRndTrig, 2, "z03_02");
    d.set_group ("-3");
    add (d, T::ModSysVis, 2, "z03_02");
    finish_chain (def);
}

void BlockChainDefs::fill_exp_chain (int n)
{
    // Does nothing for an unknown chain number.
    if (auto def = get_exp_chain (n))
        fill_mod_chain (def, false);
}
}
