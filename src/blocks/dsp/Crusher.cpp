#include "blocks/dsp/Crusher.h"

namespace vexa
{
Crusher::Crusher()
{
    dc.frequency = 10.0f;
    dc.saturate = true;
    os.set_factor (1);
}
}
