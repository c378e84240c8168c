// Built for AVX with FMA, multiply-adds fused: two voices to a vector.
#if defined(__x86_64__) || defined(__i386__)
 #include "blocks/dsp/LadderKernelBody.h"

namespace vexa::ladder
{
const Kernels avx_fma_kernels = kernels_of<2>();
}
#endif
