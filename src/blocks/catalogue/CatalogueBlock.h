#pragma once

#include "blocks/catalogue/BlockTypeInfo.h"
#include "engine/VoiceBlock.h"

namespace vexa
{
// The declaration side shared by every block type of the catalogue: its class constants and
// declaration virtuals come from its BlockType. A type whose processing is not built keeps the
// VoiceBlock defaults, so its process leaves the buffer as it came (in place, unchanged).
// Threads: as VoiceBlock.
template <BlockType Type>
class CatalogueBlock : public VoiceBlock
{
public:
    static constexpr BlockType block_type = Type;

    using VoiceBlock::VoiceBlock;

    static const BlockTypeInfo& type_info() { return block_type_info (Type); }
    static juce::Array<ParamDecl> make_param_decls() { return make_block_param_decls (Type); }

    juce::String get_widget_type() const override { return type_info().widget_type; }
    juce::Array<ParamDecl> get_param_decls() const override { return make_param_decls(); }
    juce::NamedValueSet get_property_defaults() const override { return make_block_property_defaults (Type); }
    double get_reference_value() const override { return type_info().reference_value; }
};
}
