/*
 * Removes DC with a one-pole high-pass, carrying the last input and output across blocks in x1 and
 * y1.
 */
#include "dsp/DcBlocker.h"

namespace vexa
{
void DcBlocker::process_block (float* x, int n) noexcept
{
    float px = x1, py = y1;
    const float pole = r;
    const auto step = [&] (float& s) noexcept
    {
        const float in = s;
        py = pole * py + (in - px);
        px = in;
        s = py;
    };

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        step (x[i]);
        step (x[i + 1]);
        step (x[i + 2]);
        step (x[i + 3]);
    }
    for (; i < n; ++i)
        step (x[i]);

    x1 = px;
    y1 = py;
}
}
