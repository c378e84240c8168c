#pragma once

#include "modulation/LfoFreq.h"

namespace vexa
{
// The tempo object of the tempo-synced blocks (arpeggiator, delay): their rate in repeats per whole
// note at the host's tempo when synced, else at the block's own. Owned through a shared pointer
// that the block's initialisation fills. Threads: as LfoFreq.
class BpmSync : public LfoFreq
{
public:
    using LfoFreq::LfoFreq;
};
}
