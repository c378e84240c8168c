/*
 * Ties a block widget's controller to that widget's own kit.
 */
#include "ui/widgets/BlockUix.h"

namespace vexa
{
BlockUix::BlockUix (UiKit* block_kit, PluginUi* root) : TheUixBase (root), kit (block_kit) {}

BlockUix::~BlockUix() = default;
}
