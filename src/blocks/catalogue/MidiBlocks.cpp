#include "blocks/catalogue/MidiBlocks.h"

#include "engine/Model.h"
#include "fx/BpmSync.h"

namespace vexa
{
namespace
{
    // Positions in the arpeggiator's parameter lists.
    constexpr int rate_index = 0;
    constexpr int bpm_index = 1;
    constexpr int sync_extra_index = 0;
}

void MidiArpBlock::_init()
{
    bpm_sync = std::make_shared<BpmSync> (param_ptr (bpm_index), param_ptr (rate_index), get_extra_param (sync_extra_index),
                                          model != nullptr ? model->get_playhead() : nullptr);
}
}
