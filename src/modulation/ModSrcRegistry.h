#pragma once

#include "params/IModSrc.h"
#include "params/IModSys.h"

#include <functional>
#include <memory>

namespace vexa
{
class Synth;

// One registered modulation-source type. The template's type is the type key.
struct ModSrcType
{
    // Builds a source from its stored tree; the caller owns the result.
    using Creator = std::function<IModSrc* (juce::ValueTree tree, juce::String uuid, const Synth& synth)>;

    juce::ValueTree tree;
    juce::String name;
    Creator creator;
    // Whether sources of the type are listed items of the mod-source strip.
    bool in_strip = false;
};

// The modulation-source types that can live in the mod-source strip: their template trees,
// names and creators. The model registers the five types once. Message thread only.
class ModSrcRegistry
{
public:
    explicit ModSrcRegistry (std::shared_ptr<IModSys> sys);
    ~ModSrcRegistry();

    ModSrcRegistry (const ModSrcRegistry&) = delete;
    ModSrcRegistry& operator= (const ModSrcRegistry&) = delete;

    void register_main_adsr_type();
    void register_expression_type();
    void register_cfo_type();
    void register_keytrack_type();
    void register_adsr_type();
    // The common step of the registrations: replaces an entry of the same key, lists the key again.
    void register_type (juce::ValueTree template_tree, const juce::String& name, ModSrcType::Creator creator, bool in_strip);

    bool has_type (const juce::String& key) const;
    // A default entry (invalid tree, no creator, not in the strip) for an unknown key.
    ModSrcType get_type (const juce::String& key) const;
    juce::String get_name (const juce::String& key) const;
    // A deep copy of the template with a fresh "object_id" on every node; invalid for an unknown key.
    juce::ValueTree create_mod_src_tree (const juce::String& key) const;
    // False for an unknown type; else the tree's DYN_PARAM children are made to match the template's.
    bool sanitize_tree (juce::ValueTree tree) const;
    // Empty for a tree whose type has no creator.
    std::shared_ptr<IModSrc> create_mod_src (juce::ValueTree tree, const Synth& synth) const;

    std::shared_ptr<IModSys> mod_sys;
    juce::Array<juce::String> type_keys;
    juce::HashMap<juce::String, ModSrcType> types;
};
}
