#pragma once

#include "blocks/catalogue/BlockTypeInfo.h"
#include "params/ParamDecl.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vexa
{
class BlockChain;
class BlockStripState;
class Voice;
class VoiceBlock;
class Model;

// What one registered block instance is built from: captured when the instance is registered.
struct BlockCreatorArgs
{
    juce::String block_prefix;
    juce::String instance_id;
    juce::String type_id;
    juce::String caps_name;
    juce::String short_name;
    int instance_number = 0;
    int sort_order = 0;
    juce::String help_text;
    juce::StringArray param_ids;
    juce::StringArray extra_param_ids;
    juce::String is_on_id;
    juce::String version_tag;
};

// Builds one block of a registered instance for a voice (null for a global chain) and the model.
// Holds its captured values so that they can be read without building a block.
struct BlockCreator
{
    using Maker = std::function<std::shared_ptr<VoiceBlock> (const BlockCreatorArgs&, Voice*, Model*)>;

    BlockCreatorArgs args;
    Maker make;

    std::shared_ptr<VoiceBlock> operator() (Voice* voice, Model* model) const
    {
        return make != nullptr ? make (args, voice, model) : nullptr;
    }
};

// One kind of block chain: its host parameters, one creator per offered block instance and the
// add-block menu groups. Built once at start-up on the message thread, then only read (any thread).
struct BlockChainDef
{
    BlockChainDef (const juce::String& kind_tag, const juce::String& id_prefix, const juce::String& display_name,
                   bool default_on, const juce::String& chain_on_id_override = {},
                   const juce::String& chain_on_name_override = {});

    juce::String id_prefix;
    juce::String display_name;
    juce::String chain_on_id;
    juce::String chain_on_name;
    juce::Array<ParamDecl> params;
    juce::Array<BlockCreator> creators;
    juce::String current_group;
    juce::StringArray block_groups;
    juce::NamedValueSet default_properties;
    juce::String kind_tag;

    void set_group (const juce::String& label) { current_group = label; }

    // Registers instance_count instances of block class T (which names its BlockType as
    // T::block_type and has the block constructor); see add_type.
    template <typename T>
    void add (int instance_count, const juce::String& version_tag, int always_number, int sort_order)
    {
        add_type (T::block_type, instance_count, version_tag, always_number, sort_order, make_maker<T>());
    }

    // Builds T from a creator's values and gives it the registration's version tag.
    template <typename T>
    static BlockCreator::Maker make_maker()
    {
        return [] (const BlockCreatorArgs& a, Voice* voice, Model* model) -> std::shared_ptr<VoiceBlock>
        {
            auto block = std::make_shared<T> (a.block_prefix, a.instance_id, a.type_id, a.caps_name, a.short_name,
                                              a.instance_number, a.sort_order, a.help_text, voice, a.is_on_id,
                                              a.param_ids, a.extra_param_ids, model);
            block->version_tag = a.version_tag;
            return block;
        };
    }

    // The registration itself, for a type known by its BlockType; maker builds the blocks.
    void add_type (BlockType type, int instance_count, const juce::String& version_tag, int always_number,
                   int sort_order, BlockCreator::Maker maker);

    // Every declaration in params, first to last, becomes a host-parameter description.
    void register_params() const;

    // A running chain for the strip with one block per creator (voice: null for a global
    // chain); the strip's reference chain is the first one made for it.
    std::shared_ptr<BlockChain> create_block_chain (BlockStripState& strip, Voice* voice, Model* model) const;

    juce::String make_param_id (const juce::String& param_id, const juce::String& instance_id,
                                const juce::String& version_tag) const;
    static juce::String make_instance_id (const juce::String& type_id, int index, int count, bool always_number);
    juce::String make_block_prefix (const juce::String& type_id, int index) const;
    // Over 12 code points, every blank goes.
    juce::String make_display_name (const juce::String& instance_name, const juce::String& param_name) const;
};
}
