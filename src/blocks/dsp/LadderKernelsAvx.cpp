// Built for AVX, without FMA: two voices to a vector, rounding as the baseline does.
#if defined(__x86_64__) || defined(__i386__)
 #include "blocks/dsp/LadderKernelBody.h"

namespace vexa::ladder
{
const Kernels avx_kernels = kernels_of<2>();
}
#endif
