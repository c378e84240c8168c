#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
class VoiceBlock;

// Every live block of one model, each once, in construction order. Blocks add themselves when
// built and remove themselves when destroyed. Message thread only: it takes no lock.
class BlockRegistry
{
public:
    void add (VoiceBlock* block) { blocks_.addIfNotAlreadyThere (block); }
    void remove (VoiceBlock* block) { blocks_.removeAllInstancesOf (block); }
    const juce::Array<VoiceBlock*>& get_blocks() const noexcept { return blocks_; }

private:
    juce::Array<VoiceBlock*> blocks_;
};
}
