#pragma once

#include "blocks/catalogue/BlockTypeInfo.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/VoiceBlock.h"
#include "model/TheModel.h"
#include "params/PluginParam.h"
#include "../sources/TestSets.h"

#include <utility>

namespace vexa::test
{
// A sound like the start-up one on a new model: a harmonic set in both oscillators and the
// lowpass placed in the filter strip as its tracking ladder. False when the strip refuses it.
inline bool use_ladder_sound (TheModel& model)
{
    const auto set = harmonic_set (40, 0.8f)->to_var();
    model.store_nmf_set (set, 1);
    model.store_nmf_set (set, 2);
    const auto filters = model.get_fil_chain()->blocks_of_type (block_type_info (BlockType::AnalogFilter).type_id);
    if (filters.isEmpty() || ! model.fil_strip->add_block (*filters.getFirst()).isValid())
        return false;
    auto& filter = *filters.getFirst();
    if (filter.is_on_param != nullptr)
        filter.is_on_param->set_value01 (1.0f);
    for (const auto& p : filter.params)
        for (const auto& [id, value] : { std::pair { "_Cutoff", 1800.0f }, { "_Reso", 0.35f }, { "_Track", 0.5f }, { "_Type", 1.0f } })
            if (p != nullptr && p->description.id.endsWith (id))
                p->set_value (value);
    return true;
}
}
