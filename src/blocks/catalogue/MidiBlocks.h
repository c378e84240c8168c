#pragma once

#include "blocks/catalogue/CatalogueBlock.h"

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
    bool active = false;
    int intervals[6] {};
};

class MidiArpBlock : public CatalogueBlock<BlockType::MidiArp>
{
public:
    using CatalogueBlock::CatalogueBlock;
    // Note length as a fraction of a step.
    float gate = 0.95f;
    int octave_count = 3;
    bool restart_on_note = false;
    double pattern_position = 0.0;
    int pattern_index = 0;
    // Made by the arpeggiator's initialisation from "BPM", "Rate" and "Sync".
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
    bool active = false;
    // Bit 0 for C up to bit 11 for B: all twelve allowed.
    int pitch_class_mask = 4095;
};

class MidiTransposeBlock : public CatalogueBlock<BlockType::MidiTranspose>
{
public:
    using CatalogueBlock::CatalogueBlock;
    // Semitones plus twelve times octaves.
    int shift = 0;
    bool active = false;
};
}
