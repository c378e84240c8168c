#pragma once

#include "dsp/FloatBuffer.h"

namespace vexa
{
// The last guard before samples leave the plug-in: every sample that is zero, subnormal, infinite,
// NaN or beyond +-1024 becomes +0.0; normal samples within +-1024 pass untouched. In place on the
// first n samples. Audio thread.
void sanitize_block (FloatBuffer& buffer, int n) noexcept;
}
