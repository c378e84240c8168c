// Built with the project's baseline instruction set: one voice to a vector.
#include "blocks/dsp/LadderKernelBody.h"

namespace vexa::ladder
{
const Kernels baseline_kernels = kernels_of<1>();
}
