// Built for AVX-512 (F, VL) with FMA, multiply-adds fused. Two voices to a 256-bit vector: four
// to a 512-bit one (kernels_of<4>), for the ladders or only for the half-band stages' floats, ran
// the group of eight 10 to 15 % slower on a Sapphire Rapids-class Xeon.
#if defined(__x86_64__) || defined(__i386__)
 #include "blocks/dsp/LadderKernelBody.h"

namespace vexa::ladder
{
const Kernels avx512_kernels = kernels_of<2>();
}
#endif
