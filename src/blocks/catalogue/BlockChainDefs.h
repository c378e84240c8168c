#pragma once

#include "blocks/catalogue/BlockChainDef.h"

#include <memory>

namespace vexa
{
// The block maker of a block type: builds its class from a creator's captured values. Empty for
// a type whose class is not built in.
BlockCreator::Maker make_block_maker (BlockType type);

// The processor's set of chain definitions: which chains exist, which block types each offers,
// how many instances, under which menu heading and version tag. Built and filled once at start-up
// on the message thread; read-only afterwards. A copy shares the definitions.
struct BlockChainDefs
{
    using DefPtr = std::shared_ptr<BlockChainDef>;

    BlockChainDefs();

    DefPtr midi_chain;
    DefPtr osc_chain;
    DefPtr fil_chain;
    DefPtr fx_chain;
    DefPtr exp_chain1;
    DefPtr exp_chain2;
    DefPtr exp_chain3;
    juce::Array<DefPtr> lfo_chains;
    juce::Array<DefPtr> all_chains;

    // Exactly once: a second run would register every type again.
    void add_blocks();

    DefPtr get_osc_chain() const { return osc_chain; }
    DefPtr get_fx_chain() const { return fx_chain; }
    // n = 1, 2, 3; empty otherwise.
    DefPtr get_exp_chain (int n) const;

private:
    void finish_chain (const DefPtr& def);
    void fill_midi_chain();
    void fill_osc_chain();
    void fill_fil_chain();
    void fill_fx_chain();
    void fill_mod_chain (const DefPtr& def, bool with_phase_offset);
    void fill_exp_chain (int n);
};
}
