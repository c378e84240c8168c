#include "blocks/dsp/MagicEq.h"

namespace vexa
{
MagicEq::MagicEq()
{
    cached_amounts.fill (-1.0f);
}
}
