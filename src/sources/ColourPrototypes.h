#pragma once

namespace vexa
{
// The colour prototypes "protos.bin" (int32 count, int32 length, then per prototype `length`
// float32 mel-band values and a float32 hue, little-endian), written with this copy by
// resources/make_protos.py.
extern const unsigned char colour_prototypes[];
extern const int colour_prototypes_size;
}
