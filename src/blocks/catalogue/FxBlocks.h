#pragma once

#include "blocks/catalogue/CatalogueBlock.h"

#include <memory>

namespace vexa
{
class BpmSync;
class FxHolder;

// The effect blocks of the effects chain. Their engines come with the effects engines: until
// then no engine is made and each of them leaves its buffer unchanged. Message thread:
// construction, initialisation and engine acquisition.

class FxShimmerBlock : public CatalogueBlock<BlockType::FxShimmer>
{
public:
    using CatalogueBlock::CatalogueBlock;
    // Only while placed: acquire_engine sets, release_engine empties.
    std::shared_ptr<FxHolder> holder;
};

class FxCloudsBlock : public CatalogueBlock<BlockType::FxClouds>
{
public:
    using CatalogueBlock::CatalogueBlock;
    std::shared_ptr<FxHolder> holder;
};

class FxReverbBlock : public CatalogueBlock<BlockType::FxReverb>
{
public:
    using CatalogueBlock::CatalogueBlock;
    std::shared_ptr<FxHolder> holder;
};

class FxGrainsBlock : public CatalogueBlock<BlockType::FxGrains>
{
public:
    using CatalogueBlock::CatalogueBlock;
    std::shared_ptr<FxHolder> holder;
};

class FxDelayBlock : public CatalogueBlock<BlockType::FxDelay>
{
public:
    using CatalogueBlock::CatalogueBlock;
    std::shared_ptr<FxHolder> holder;
    std::shared_ptr<BpmSync> bpm_sync;
    // Label caches of the editor; nothing shown yet.
    float last_shown_bpm = -1.0f;
    float last_shown_rate = -1.0f;
};

class FxLoophole : public CatalogueBlock<BlockType::FxLoophole>
{
public:
    using CatalogueBlock::CatalogueBlock;
};

class FxPhaserBlock : public CatalogueBlock<BlockType::FxPhaser>
{
public:
    using CatalogueBlock::CatalogueBlock;
    std::shared_ptr<FxHolder> holder;
};

class FxChorusBlock : public CatalogueBlock<BlockType::FxChorus>
{
public:
    using CatalogueBlock::CatalogueBlock;
    std::shared_ptr<FxHolder> holder;
};
}
