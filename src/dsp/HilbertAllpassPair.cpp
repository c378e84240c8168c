#include "dsp/HilbertAllpassPair.h"

namespace vexa
{
namespace
{
    // Sections 1-4 form the first chain, 5-8 the second.
    constexpr float coefficients[8] = {
        0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f,
        0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f,
    };
}

HilbertAllpassPair::HilbertAllpassPair() noexcept
{
    for (int k = 0; k < 8; ++k)
        sections_[k].c = coefficients[k];
}

void HilbertAllpassPair::reset() noexcept
{
    for (auto& sec : sections_)
        sec.x1 = sec.x2 = sec.y1 = sec.y2 = 0.0f;
    d_ = 0.0f;
}
}
