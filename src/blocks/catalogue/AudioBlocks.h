#pragma once

#include "blocks/catalogue/CatalogueBlock.h"
#include "blocks/dsp/ChannelEQ.h"
#include "blocks/dsp/CombFilter.h"
#include "blocks/dsp/Crusher.h"
#include "blocks/dsp/MagicEq.h"
#include "blocks/dsp/ModalBank.h"
#include "blocks/dsp/Modulators.h"
#include "blocks/dsp/WaveGenerator.h"
#include "core/SpinLockedSharedPtr.h"
#include "engine/FloatBuffer.h"
#include "engine/ParamSmoother.h"
#include "fx/Diffuser.h"
#include "fx/Juno60Chorus.h"
#include "fx/OrbModulator.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace vexa
{
// The blocks of the oscillator and filter chains (some also offered in the effects chain):
// declarations and the state they are built in. Their processing comes with the block DSP;
// until then every one of them leaves its buffer unchanged. Message thread: construction.

class FMBlock : public CatalogueBlock<BlockType::FM>
{
public:
    using CatalogueBlock::CatalogueBlock;
    // Cycles per sample.
    float phase_increment = 0.0f;
    float phase = 0.0f;
    float note_frequency = 0.0f;
    juce::SingleThreadedIIRFilter filter_left;
    juce::SingleThreadedIIRFilter filter_right;
};

class OrbModBlock : public CatalogueBlock<BlockType::OrbMod>
{
public:
    using CatalogueBlock::CatalogueBlock;
    OrbModulator modulator;
    // Set by the first note start or pitch change.
    float note_frequency = 0.0f;
};

class AMBlock : public CatalogueBlock<BlockType::AM>
{
public:
    using CatalogueBlock::CatalogueBlock;
    AmModulator modulator;
    double oversampled_sample_rate = -1.0;
    float note_frequency = 0.0f;
};

class RMBlock : public CatalogueBlock<BlockType::RM>
{
public:
    using CatalogueBlock::CatalogueBlock;
    RingModulator modulator;
    float note_frequency = 0.0f;
};

class CombFilterBlock : public CatalogueBlock<BlockType::CombFilter>
{
public:
    using CatalogueBlock::CatalogueBlock;

    void _init() override
    {
        dry = std::make_shared<StereoBuffer> (32);
        comb_left.lowpass_on = true;
        comb_right.lowpass_on = true;
        // Without a note in the effects chain the combs keep a fixed pitch.
        in_effects_chain = block_prefix.startsWith ("fx");
    }

    CombFilter comb_left;
    CombFilter comb_right;
    std::shared_ptr<StereoBuffer> dry;
    ParamSmoother mix;
    bool in_effects_chain = false;
    // No pitch before the first note.
    float note_frequency = -1.0f;
};

class ResoBlock : public CatalogueBlock<BlockType::Reso>
{
public:
    using CatalogueBlock::CatalogueBlock;
    float note_frequency = 100.0f;
    // Current and pending bank per channel; the initialisation builds them from the stored
    // fingerprints.
    SpinLockedSharedPtr<ModalBank> bank_left;
    SpinLockedSharedPtr<ModalBank> bank_right;
    double reso_sample_rate = -1.0;
    StereoBuffer dry { 32 };
};

class AsymDriveBlock : public CatalogueBlock<BlockType::AsymDrive>
{
public:
    using CatalogueBlock::CatalogueBlock;
    Biquad highpass_left = make_input_highpass (true);
    Biquad highpass_right = make_input_highpass (true);
};

class CrushBlock : public CatalogueBlock<BlockType::Crush>
{
public:
    using CatalogueBlock::CatalogueBlock;
    Crusher crusher_left;
    Crusher crusher_right;
};

class SaturationBlock : public CatalogueBlock<BlockType::Saturation>
{
public:
    using CatalogueBlock::CatalogueBlock;
    StereoBuffer dry { 32 };
    ParamSmoother output_gain;
};

class WaveGenBlock : public CatalogueBlock<BlockType::WaveGen>
{
public:
    using CatalogueBlock::CatalogueBlock;
    float note_frequency = -1.0f;
    // The first process hands the chosen waveform to every unison voice.
    bool waveform_sent = false;
    WaveGenerator generator;
    StereoBuffer generator_output { 32 };
    ParamSmoother mix;
};

class DiffusorBlock : public CatalogueBlock<BlockType::Diffusor>
{
public:
    using CatalogueBlock::CatalogueBlock;

    // Two stages of at most the diffusion time; the seed fixes how the block diffuses.
    void _init() override
    {
        diffusion_ms = 50.0f;
        diffuser = std::make_shared<StereoDiffuser> (2, diffusion_ms, 27893172);
    }

    std::shared_ptr<StereoDiffuser> diffuser;
    // Made by the first prepare.
    std::shared_ptr<StereoBuffer> dry;
    ParamSmoother fade_in;
    float diffusion_ms = -1.0f;
    std::int32_t warm_up_samples = -1;
    // Set by reset from the sample count.
    std::int32_t warm_up_countdown = 0;
};

class Juno60ChorusBlock : public CatalogueBlock<BlockType::Juno60Chorus>
{
public:
    using CatalogueBlock::CatalogueBlock;
    Juno60Chorus chorus;
};

class GainBlock : public CatalogueBlock<BlockType::Gain>
{
public:
    using CatalogueBlock::CatalogueBlock;
    juce::SmoothedValue<float> gain;
    double gain_sample_rate = -1.0;
};

class EQBlock : public CatalogueBlock<BlockType::EQ>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ChannelEQ eq;
};

class MagicEqBlock : public CatalogueBlock<BlockType::MagicEq>
{
public:
    using CatalogueBlock::CatalogueBlock;
    MagicEq eq_left;
    MagicEq eq_right;
};

// One band of the multiband compressor in its made state.
struct BandCompressor
{
    float amount = 0.0f;
    float attack_ms = 20.0f;
    float release_ms = 60.0f;
    float threshold_db = -60.0f;
    float knee_db = 10.0f;
    float ratio = 2.0f;
    bool band_clip = false;
    double sample_rate = -1.0;
    float envelope_db = 0.0f;
    std::int32_t silent_samples = 0;
};

// The multiband compressor's state as made: bands off, output clip on, 400 Hz and 4 kHz splits.
struct MultibandCompressor
{
    float low_amount = 0.0f;
    float mid_amount = 0.0f;
    float high_amount = 0.0f;
    bool low_band_on = false;
    bool high_band_on = false;
    bool output_clip_on = true;
    float low_crossover_hz = 400.0f;
    float high_crossover_hz = 4000.0f;
    BandCompressor low_band;
    BandCompressor mid_band;
    BandCompressor high_band;
    // Low split left and right, then high split left and right; prepare sets crossovers and rate.
    juce::dsp::LinkwitzRileyFilter<float> splitters[4];
    StereoBuffer low_band_buffer { 32 };
    StereoBuffer high_band_buffer { 32 };
};

class MultiBandCompressorBlock : public CatalogueBlock<BlockType::MultiBandCompressor>
{
public:
    using CatalogueBlock::CatalogueBlock;
    MultibandCompressor compressor;
    StereoBuffer dry { 32 };
};

// Its parameters set the voice's pitch; it processes nothing itself.
class TransposeBlock : public CatalogueBlock<BlockType::Transpose>
{
public:
    using CatalogueBlock::CatalogueBlock;
};

class AnalogFilterBlock : public CatalogueBlock<BlockType::AnalogFilter>
{
public:
    using CatalogueBlock::CatalogueBlock;
    // Key tracking relates it to 260 Hz; set by note start and pitch changes.
    float note_frequency = -1.0f;
};

class MmFilterBlock : public CatalogueBlock<BlockType::MmFilter>
{
public:
    using CatalogueBlock::CatalogueBlock;
    double filter_sample_rate = -1.0;
    float note_frequency = -1.0f;
    StereoBuffer input_copy { 32 };
    // So that the first initialisation applies the chosen type to all four filters.
    int last_filter_type = -1;
};
}
