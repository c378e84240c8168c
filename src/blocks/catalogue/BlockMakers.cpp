/*
 * Maps a block type to its maker; every type here gets an empty maker.
 */
#include "blocks/catalogue/BlockChainDefs.h"

namespace vexa
{
BlockCreator::Maker make_block_maker (BlockType)
{
    return {};
}
}
