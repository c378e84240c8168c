/*
 * Builds one chain kind's host-parameter declarations and its block creators. The constructor
 * declares the chain's own on switch. Each add_type call then handles every instance of a block
 * type: it derives the instance id and block prefix, renames each of the type's declarations to a
 * host id under the chain's prefix, adds an IsOn switch, records default properties and stores a
 * creator holding the captured arguments. register_params later describes the gathered
 * declarations, and create_block_chain runs the creators in registration order, each paired with
 * its menu group.
 */
#include "blocks/catalogue/BlockChainDef.h"

#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/Model.h"
#include "params/ParamDescription.h"

namespace vexa
{
BlockChainDef::BlockChainDef (const juce::String& kind_tag_, const juce::String& id_prefix_,
                              const juce::String& display_name_, bool default_on,
                              const juce::String& chain_on_id_override, const juce::String& chain_on_name_override)
    : id_prefix (id_prefix_), display_name (display_name_), kind_tag (kind_tag_)
{
    // Empty overrides fall back to the prefix and display name, so prefix "fil" and name "Fil"
    // give "fil_on" and "Fil on".
    chain_on_id = chain_on_id_override.isNotEmpty() ? chain_on_id_override : id_prefix + "_on";
    chain_on_name = chain_on_name_override.isNotEmpty() ? chain_on_name_override : display_name + " on";

    auto on = ParamDecl (chain_on_id, "ON", chain_on_name).with_default01 (default_on ? 1.0f : 0.0f);
    on.group = kind_tag;
    params.add (on);
}

juce::String BlockChainDef::make_param_id (const juce::String& param_id, const juce::String& instance_id,
                                           const juce::String& version_tag) const
{
    return make_host_param_id (version_tag, id_prefix, instance_id, param_id);
}

// The index is zero-based and the number shown is one-based. With count 1 and no forced numbering
// the type id stands alone; otherwise index 0 of "FM" gives "FM_1".
juce::String BlockChainDef::make_instance_id (const juce::String& type_id, int index, int count, bool always_number)
{
    if (count == 1 && ! always_number)
        return type_id;
    return type_id + "_" + juce::String (index + 1);
}

// Always numbered, whatever the count: prefix "fil", type "FM" and index 1 give "fil_FM_2". This
// keeps the property names of every instance distinct.
juce::String BlockChainDef::make_block_prefix (const juce::String& type_id, int index) const
{
    return id_prefix + "_" + type_id + "_" + juce::String (index + 1);
}

juce::String BlockChainDef::make_display_name (const juce::String& instance_name, const juce::String& param_name) const
{
    // For example "Osc 1 FM 1 Amt" has 14 code points, so it becomes "Osc1FM1Amt".
    const auto name = display_name + " " + instance_name + " " + param_name;
    // juce::String::length counts code points.
    return name.length() > 12 ? name.removeCharacters (" ") : name;
}

void BlockChainDef::add_type (BlockType type, int instance_count, const juce::String& version_tag,
                              int always_number, int sort_order, BlockCreator::Maker maker)
{
    const auto& info = block_type_info (type);
    const auto decls = make_block_param_decls (type);
    const auto property_defaults = make_block_property_defaults (type);
    // Any count other than one numbers the instances; so does always_number, even for a single
    // instance.
    const bool numbered = instance_count != 1 || always_number != 0;

    for (int i = 0; i < instance_count; ++i)
    {
        // A fresh copy for each instance, because matched names are removed. If one name is listed
        // once, only the first declaration with that id goes to the extra list, and any later
        // duplicate lands in param_ids.
        auto extra_names = info.extra_param_names;
        // Grows in step with creators, so index i of both refers to the same instance.
        block_groups.add (current_group);

        const auto instance_name = numbered ? info.short_name + " " + juce::String (i + 1) : info.short_name;

        BlockCreatorArgs args;
        // 0 marks an unnumbered instance.
        args.instance_number = numbered ? i + 1 : 0;
        args.instance_id = make_instance_id (info.type_id, i, instance_count, always_number != 0);
        args.block_prefix = make_block_prefix (info.type_id, i);
        args.type_id = info.type_id;
        args.caps_name = info.caps_name;
        args.short_name = info.short_name;
        args.sort_order = sort_order;
        args.help_text = info.help_text;
        args.version_tag = version_tag;

        for (const auto& decl : decls)
        {
            // A declaration introduced later than its block keeps its own, greater tag.
            const auto& tag = decl.version_tag.isNotEmpty() && decl.version_tag.compare (version_tag) > 0
                                  ? decl.version_tag
                                  : version_tag;
            const auto host_id = make_host_param_id (tag, id_prefix, args.instance_id, decl.id);

            const int extra_index = extra_names.indexOf (decl.id);
            if (extra_index >= 0)
            {
                args.extra_param_ids.add (host_id);
                extra_names.remove (extra_index);
            }
            else
            {
                args.param_ids.add (host_id);
            }

            // The copy leaves the type's declaration list untouched for the next instance.
            auto d = decl;
            d.group = kind_tag;
            d.instance_name = instance_name;
            d.id = host_id;
            d.name = make_display_name (instance_name, decl.name);
            params.add (d);
        }

        // The switch always uses the registration's tag, never a declaration's own.
        args.is_on_id = make_param_id ("IsOn", args.instance_id, version_tag);
        auto on = ParamDecl (args.is_on_id, "ON", make_display_name (instance_name, "On")).with_default01 (1.0f);
        on.instance_name = instance_name;
        on.group = kind_tag;
        params.add (on);

        // Keyed by block prefix, so the same property of two instances or two chains never
        // collides.
        for (const auto& property : property_defaults)
            default_properties.set (args.block_prefix + "_" + property.name.toString(), property.value);

        creators.add ({ std::move (args), maker });
    }
}

void BlockChainDef::register_params() const
{
    for (const auto& decl : params)
        register_description (decl);
}
std::shared_ptr<BlockChain> BlockChainDef::create_block_chain (BlockStripState& strip, Voice* voice, Model* model) const
{
    // Without a model the chain gets a null on parameter.
    auto chain = std::make_shared<BlockChain> (strip, model != nullptr ? model->get_param (chain_on_id) : nullptr);
    for (int i = 0; i < creators.size(); ++i)
        chain->add_block (creators.getReference (i) (voice, model), block_groups[i]);
    strip.set_reference_chain (chain);
    return chain;
}
}
