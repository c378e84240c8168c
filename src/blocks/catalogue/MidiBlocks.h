#pragma once

#include "blocks/catalogue/CatalogueBlock.h"
#include "blocks/dsp/ArpPlayer.h"
#include "blocks/dsp/NoteTransformer.h"

#include <memory>

namespace vexa
{
class BpmSync;

// The four note transformers of the MIDI chain. Each writes its settings into its transformer on
// every call, before the buffer is processed; a transformer that is off (chain or block switched
// off) still maps keys to themselves, so the note-offs of notes it started are still translated.
// Message thread: construction; audio thread: process_midi and reset_midi.
class MidiChordBlock : public CatalogueBlock<BlockType::MidiChord>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MidiChordBlock() override { unlink_all(); }

    // The six intervals are the global modulated values of "T1".."T6", to the nearest semitone.
    void process_midi (juce::MidiBuffer& midi, int n, bool chain_on) noexcept override;
    void reset_midi() noexcept override { chord.reset(); }

    MPChord chord;
};

class MidiArpBlock : public CatalogueBlock<BlockType::MidiArp>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MidiArpBlock() override { unlink_all(); }

    // Makes the tempo object from "Bpm", "Rate", the "Sync" switch and the host's play head.
    void _init() override;
    void prepare (double rate) override;
    // Steps come at Rate steps per whole note of the host's tempo (Sync on) or of "Bpm".
    void process_midi (juce::MidiBuffer& midi, int n, bool chain_on) noexcept override;
    void reset_midi() noexcept override { arp.reset(); }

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

    // The mask holds every pitch class whose switch stands above 0.5 (unmodulated).
    void process_midi (juce::MidiBuffer& midi, int n, bool chain_on) noexcept override;
    void reset_midi() noexcept override { scale.reset(); }

    MPScale scale;
};

class MidiTransposeBlock : public CatalogueBlock<BlockType::MidiTranspose>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MidiTransposeBlock() override { unlink_all(); }

    // Trans + 12 x Oct, each through its second global modulation offset, to the nearest integer.
    void process_midi (juce::MidiBuffer& midi, int n, bool chain_on) noexcept override;
    void reset_midi() noexcept override { transposer.reset(); }

    MPTransposer transposer;
};
}
