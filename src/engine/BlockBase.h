#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vexa
{
class BlockChain;
class BlockStripState;
class Model;

// The identity of one block instance. A plain value: copies share the texts and pointers. Its
// stored form is a strip entry (to_entry_tree / read_block_strip_entry); nothing else of it is
// stored. Any thread for reading; written on the message thread only.
struct BlockBase
{
    BlockBase() = default;
    BlockBase (juce::String block_prefix, juce::String instance_id, juce::String type_id, juce::String block_name,
               juce::String short_name, int instance_number, int sort_order, juce::String help_text, Model* model);

    // A new "BLOCK_VT" node with the five stored properties, made without undo.
    juce::ValueTree to_entry_tree() const;

    // Chain prefix, type id and instance number ("fil_GainBlock_1"): shared by the copies of
    // one block in every voice's chain, and the prefix of the block's stored property names.
    juce::String block_prefix;
    juce::String instance_id;
    juce::String type_id;
    juce::String block_name;
    juce::String short_name;
    // Set by the creator right after construction; empty for none.
    juce::String version_tag;
    // In the chain's active sequence. Message thread only.
    bool in_use = false;
    int instance_number = 0;
    // Rank inside a strip: a sequence never lets it decrease.
    int sort_order = 0;
    juce::String help_text;
    Model* model = nullptr;
    BlockChain* chain = nullptr;
    BlockStripState* strip_state = nullptr;
};

// The identity stored in an entry node: missing texts read as "INVALID", a missing instance
// number as 0, everything not stored is empty. An entry that has only the older
// "BLOCK_SHORT_NAME" gives that as the short name.
BlockBase read_block_strip_entry (const juce::ValueTree& entry);
}
