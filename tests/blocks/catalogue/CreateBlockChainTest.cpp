/*
 * Builds block chains through `create_block_chain` on an EngineRig strip and checks each chain's
 * pool. It looks for one block per creator, the definition's groups, each block bound to its own
 * voice and chain, and `_init` having run. FilledDefs is declared ahead of the rig, so
 * `add_blocks` registers parameters before the rig is built. The second test covers a global
 * modulation chain built with no voice, and a definition with no creators.
 */
#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/BlockChainDefs.h"
#include "blocks/catalogue/ModChainBlocks.h"
#include "engine/EngineTestKit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// The chains' parameters are registered before the rig publishes host parameters.
struct FilledDefs
{
    // `add_blocks` runs in the constructor, before any test can reach `defs`.
    FilledDefs() { defs.add_blocks(); }
    BlockChainDefs defs;
};

class CreateBlockChainTest : public test::UserFoldersTest
{
protected:
    // Members are initialised in declaration order, so `filled` and its `add_blocks` run before
    // `rig` is built; declaring `rig` first would reverse that.
    FilledDefs filled;
    // A reference into `filled`, valid for the fixture's lifetime.
    BlockChainDefs& defs = filled.defs;
    test::EngineRig rig;
};
}

TEST_F (CreateBlockChainTest, OneBlockPerCreatorWithItsGroupAndTheFirstChainAsReference)
{
    auto& strip = rig.make_strip ("fil");
    std::vector<std::shared_ptr<BlockChain>> chains;
    // Three chains from one definition on one strip, one per voice.
    for (int v = 0; v < 3; ++v)
        chains.push_back (defs.fil_chain->create_block_chain (strip, rig.voices[(size_t) v].get(), &rig.model));

    // The strip's reference chain is the first one created; the later two do not replace it.
    EXPECT_EQ (strip.reference_chain, chains[0]);
    for (size_t v = 0; v < chains.size(); ++v)
    {
        const auto& chain = *chains[v];
        ASSERT_EQ (chain.pool.size(), defs.fil_chain->creators.size());
        EXPECT_EQ (chain.pool_groups, defs.fil_chain->block_groups);
        for (auto& block : chain.pool)
        {
            EXPECT_FALSE (block->in_use) << block->block_prefix;
            EXPECT_EQ (block->voice, rig.voices[v].get());
            EXPECT_EQ (block->chain, chains[v].get());
        }
        // _init ran on the pool's blocks.
        auto comb = chain.find_block ("CombFil_1");
        ASSERT_NE (comb, nullptr);
        // A non-null `dry` on CombFil_1 is the sign of `_init` that this test relies on.
        EXPECT_NE (static_cast<CombFilterBlock&> (*comb).dry, nullptr);
    }
}

TEST_F (CreateBlockChainTest, GlobalModulationChainAndAnEmptyDefinition)
{
    auto& strip = rig.make_strip ("cfo1");
    auto chain = defs.lfo_chains[0]->create_block_chain (strip, nullptr, &rig.model);
    ASSERT_EQ (chain->pool.size(), 14);
    auto rnd = chain->find_block ("RndTrig_2");
    ASSERT_NE (rnd, nullptr);
    // The static_cast relies on RndTrig_2 being a ModSysRndTrigBlock; its `values` holds 25
    // entries.
    EXPECT_EQ (static_cast<ModSysRndTrigBlock&> (*rnd).values.size(), 25u);
    EXPECT_EQ (rnd->version_tag, "z03_02");
    EXPECT_NE (chain->find_block ("PhiOffsetAmt"), nullptr);

    // A definition with no creators gives an empty pool rather than a failure.
    BlockChainDef empty ("MOD", "exp9", "Exp 9", false);
    auto& other = rig.make_strip ("exp9");
    EXPECT_TRUE (empty.create_block_chain (other, nullptr, &rig.model)->pool.isEmpty());
}
}
