// Built for AVX-512 (F, VL) with FMA, multiply-adds fused. Two voices to a 256-bit vector: with
// four to a 512-bit one the group of eight waited on twice as few, but slower, chains of divisions
// and ran 15 % slower.
#if defined(__x86_64__) || defined(__i386__)
 #include "blocks/dsp/LadderKernelBody.h"

namespace vexa::ladder
{
const Kernels avx512_kernels = kernels_of<2>();
}
#endif
