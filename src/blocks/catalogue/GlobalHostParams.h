#pragma once

#include "params/ParamDecl.h"

#include <juce_core/juce_core.h>

namespace vexa
{
// The 79 host parameters that belong to no block, indices expanded ("$" replaced), in the order
// of registration: voice mode, filter section and oscillator, FX 1, output, main envelope, the two
// envelopes (01, 02 per declaration), the three LFOs (1, 2, 3 per declaration), polyphony.
juce::Array<ParamDecl> make_global_host_param_decls();

// Registers them as parameter descriptions, after the chains' parameters. Message thread, once
// per processor construction; a second call leaves the first descriptions in place.
void define_host_params();
}
