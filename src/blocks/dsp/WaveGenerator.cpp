#include "blocks/dsp/WaveGenerator.h"

namespace vexa
{
WaveGenerator::WaveGenerator()
{
    voices.ensureStorageAllocated (voice_count);
    for (int i = 0; i < voice_count; ++i)
        voices.add (std::make_unique<WaveVoice>());
}
}
