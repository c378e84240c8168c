#pragma once

#include "blocks/catalogue/CatalogueBlock.h"
#include "blocks/dsp/ArpPlayer.h"
#include "blocks/dsp/NoteTransformer.h"

#include <memory>

namespace vexa
{
class BpmSync;

// The four note transformers of the MIDI chain. Their note processing comes with the MIDI DSP;
// until then they hand the MIDI buffer on unchanged. Message thread: construction.
class MidiChordBlock : public CatalogueBlock<BlockType::MidiChord>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MidiChordBlock() override { unlink_all(); }
    MPChord chord;
};

class MidiArpBlock : public CatalogueBlock<BlockType::MidiArp>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MidiArpBlock() override { unlink_all(); }

    // Makes the tempo object from "Bpm", "Rate", the "Sync" switch and the host's play head.
    void _init() override;

    ClassicArp arp;
    std::shared_ptr<BpmSync> bpm_sync;
    bool transport_was_playing = false;
    // Nothing shown yet.
    float last_shown_tempo = -1.0f;
    float last_shown_rate = -1.0f;
    juce::String last_shown_pattern_name;
};

class MidiScaleBlock : public CatalogueBlock<BlockType::MidiScale>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MidiScaleBlock() override { unlink_all(); }
    MPScale scale;
};

class MidiTransposeBlock : public CatalogueBlock<BlockType::MidiTranspose>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MidiTransposeBlock() override { unlink_all(); }
    MPTransposer transposer;
};
}
