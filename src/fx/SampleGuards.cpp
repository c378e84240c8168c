#include "fx/SampleGuards.h"

#include <cfloat>
#include <cmath>

namespace vexa
{
void sanitize_block (FloatBuffer& buffer, int n) noexcept
{
    float* x = buffer.data;
    for (int i = 0; i < n; ++i)
    {
        // Written as one comparison pair so NaN fails it and the loop stays branch-free.
        const float a = std::abs (x[i]);
        x[i] = (a >= FLT_MIN && a <= 1024.0f) ? x[i] : 0.0f;
    }
}
}
