#pragma once

#include "blocks/catalogue/CatalogueBlock.h"
#include "blocks/dsp/AnalogFilterHost.h"
#include "blocks/dsp/AnalogFilterModels.h"
#include "blocks/dsp/ChannelEQ.h"
#include "blocks/dsp/CombFilter.h"
#include "blocks/dsp/Crusher.h"
#include "blocks/dsp/MagicEq.h"
#include "dsp/ModalBank.h"
#include "blocks/dsp/Modulators.h"
#include "blocks/dsp/MultimodeFilter.h"
#include "blocks/dsp/OrbModulator.h"
#include "blocks/dsp/WaveGenerator.h"
#include "core/FloatMemo.h"
#include "core/SpinLockedSharedPtr.h"
#include "dsp/FloatBuffer.h"
#include "dsp/ParamSmoother.h"
#include "dsp/Diffuser.h"
#include "fx/Juno60Chorus.h"
#include "fx/MultibandCompressor.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace vexa
{
// The blocks of the oscillator and filter chains (some also offered in the effects chain):
// declarations and the state they are built in. They process their buffer (AudioBlocks.cpp, and
// ModulatorBlocks.cpp and WaveGenBlock.cpp for the oscillator chain's generator and modulators),
// but for the transpose block, which only sets the pitch.
// Threads: construction, _init and prepare on the message thread; the rest on the audio pass of
// the owning chain.

// A sine carrier at "Lfo" Hz whose phase the signal drives, faded against the dry signal by
// "Amt" (the carrier alone from Amt 1 on), then a 20 Hz high-pass.
class FMBlock : public CatalogueBlock<BlockType::FM>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~FMBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float frequency_hz) noexcept override;
    void set_note_pitch (float frequency_hz) noexcept override { note_frequency = frequency_hz; }
    // Cycles per sample.
    float phase_increment = 0.0f;
    float phase = 0.0f;
    float note_frequency = 0.0f;
    juce::SingleThreadedIIRFilter filter_left;
    juce::SingleThreadedIIRFilter filter_right;
};

// Orbit modulation of the signal by a modulator at a ratio of the note frequency.
class OrbModBlock : public CatalogueBlock<BlockType::OrbMod>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~OrbModBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float frequency_hz) noexcept override;
    void set_note_pitch (float frequency_hz) noexcept override { note_frequency = frequency_hz; }
    OrbModulator modulator;
    // Set by the first note start or pitch change.
    float note_frequency = 0.0f;
};

// Amplitude modulation at 4x oversampling by an octave sine at a ratio of the note frequency:
// depth 0 gives the inverted dry signal, 0.5 a full amplitude modulation, 1 a ring modulation.
class AMBlock : public CatalogueBlock<BlockType::AM>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~AMBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float frequency_hz) noexcept override;
    void set_note_pitch (float frequency_hz) noexcept override { note_frequency = frequency_hz; }
    AmpModulator modulator;
    double oversampled_sample_rate = -1.0;
    float note_frequency = 0.0f;
};

// Ring modulation by a cosine carrier at a ratio of the note frequency, kept within
// 20..20000 Hz; BELL mode narrows the carrier to pulses.
class RMBlock : public CatalogueBlock<BlockType::RM>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~RMBlock() override { unlink_all(); }

    void reset() noexcept override;
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float frequency_hz) noexcept override;
    void set_note_pitch (float frequency_hz) noexcept override { note_frequency = frequency_hz; }
    RingModulator modulator;
    float note_frequency = 0.0f;
};

class CombFilterBlock : public CatalogueBlock<BlockType::CombFilter>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~CombFilterBlock() override { unlink_all(); }

    // Tuning without a note, in the effects chain.
    static constexpr float effects_chain_hz = 100.0f;

    void _init() override
    {
        dry = std::make_shared<StereoBuffer> (32);
        comb_left.lowpass_on = true;
        comb_right.lowpass_on = true;
        // Without a note in the effects chain the combs keep a fixed pitch.
        in_effects_chain = block_prefix.startsWith ("fx");
    }
    void prepare (double rate) override;
    void reset() noexcept override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    // Restarts both combs on the note, feedback taken at once.
    void start_note (float frequency_hz) noexcept override;
    // Both combs glide to the new pitch.
    void set_note_pitch (float frequency_hz) noexcept override;

    // The note frequency moved by Pitch semitones, limited to 25..10000 Hz.
    float pitch_frequency (float note_hz) const noexcept;

    CombFilter comb_left;
    CombFilter comb_right;
    std::shared_ptr<StereoBuffer> dry;
    // The Amt mix.
    ParamSmoother mix;
    bool in_effects_chain = false;
    // No pitch before the first note.
    float note_frequency = -1.0f;
};

// A modal resonator per channel, tuned to a fundamental that follows the note by Track; its
// fingerprints (the banks) live in the stored properties "coeffs_L" and "coeffs_R", so every
// change is undoable and travels with the preset.
class ResoBlock : public CatalogueBlock<BlockType::Reso>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~ResoBlock() override { unlink_all(); }

    void _init() override;
    void prepare (double rate) override;
    void reset() noexcept override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float frequency_hz) noexcept override;
    void set_note_pitch (float frequency_hz) noexcept override { note_frequency = frequency_hz; }

    // Message thread: builds both banks from the properties and hands them to the audio thread.
    void load_banks();
    // Message thread: trains both banks from the file in one undo step.
    void set_fingerprint_from_file (const juce::String& path);
    void set_default_fingerprint();
    // Message thread: trains from the file before (previous) or after the one the left bank was
    // trained from, in the shared "SAMPLES" folder, wrapping at both ends; nothing when the
    // bank's file is not there.
    void step_fingerprint (bool previous);
    // "DEFAULT", "CHOOSE WAV ...", then one item per audio file of the "SAMPLES" folder.
    juce::PopupMenu get_popup_menu_for_srcs();
    // Message thread: lets the user pick an audio file and trains from it.
    void choose_training_file();
    static juce::File samples_folder();
    // 260 x (note / 260)^Track, moved by Pitch in whole semitones.
    float fundamental_for (float note_hz) const noexcept;

    float note_frequency = 100.0f;
    // Current and pending bank per channel; the initialisation builds them from the stored
    // fingerprints.
    SpinLockedSharedPtr<ModalBank> bank_left;
    SpinLockedSharedPtr<ModalBank> bank_right;
    double reso_sample_rate = -1.0;
    StereoBuffer dry { 32 };

private:
    void _on_coeffs_changed (juce::String name);
    std::unique_ptr<juce::FileChooser> _chooser;
};

class AsymDriveBlock : public CatalogueBlock<BlockType::AsymDrive>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~AsymDriveBlock() override { unlink_all(); }

    void prepare (double rate) override;
    void reset() noexcept override { snap_all_smoothers(); }
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float) noexcept override { snap_all_smoothers(); }

    // The 10 Hz high-passes remove the offset that the asymmetry adds.
    Biquad highpass_left = make_input_highpass (true);
    Biquad highpass_right = make_input_highpass (true);
};

class CrushBlock : public CatalogueBlock<BlockType::Crush>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~CrushBlock() override { unlink_all(); }

    void prepare (double rate) override;
    void reset() noexcept override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float) noexcept override { reset(); }

    Crusher crusher_left;
    Crusher crusher_right;
};

class SaturationBlock : public CatalogueBlock<BlockType::Saturation>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~SaturationBlock() override { unlink_all(); }

    enum Curve { subtle, warm, soft, strong, digital };

    void prepare (double rate) override;
    void reset() noexcept override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float) noexcept override { reset(); }

    StereoBuffer dry { 32 };
    // The attenuation of the shaped signal.
    ParamSmoother output_gain;
};

// A unison stack of classic waves at the voice's pitch, cross-faded with the incoming signal.
class WaveGenBlock : public CatalogueBlock<BlockType::WaveGen>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~WaveGenBlock() override { unlink_all(); }

    void reset() noexcept override { mix.snap_next = true; }
    // Takes (or builds) the band-limited tables of the rate.
    void prepare (double rate) override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    // Phases to 0, or per pair to random values with "Rand" on.
    void start_note (float frequency_hz) noexcept override;
    void set_note_pitch (float frequency_hz) noexcept override { note_frequency = frequency_hz; }

    float note_frequency = -1.0f;
    // The first process hands the chosen waveform to every unison voice.
    bool waveform_sent = false;
    WaveGenerator generator;
    StereoBuffer generator_output { 32 };
    ParamSmoother mix;
};

// The three blocks below run their effect directly, without a holder, in the effects chain and in
// a voice's chains alike (parameters per voice there, globally in the effects chain). A reset only
// asks: the next process carries it out first, since the panic asks from the message thread while
// the audio thread may be running the block; a note start resets at once.

// A stereo diffuser mixed in by "Wet": dry for its first 50 ms after a reset while the diffuser
// fills, then faded in over 0.2 s.
class DiffusorBlock : public CatalogueBlock<BlockType::Diffusor>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~DiffusorBlock() override { unlink_all(); }

    // The diffused signal's level against the dry one.
    static constexpr float diffused_level = 0.7f;

    // Two stages of at most the diffusion time; the seed fixes how the block diffuses.
    void _init() override
    {
        diffusion_ms = 50.0f;
        diffuser = std::make_shared<StereoDiffuser> (2, diffusion_ms, 27893172);
    }
    void prepare (double rate) override;
    void reset() noexcept override { reset_pending.store (true); }
    void start_note (float) noexcept override { _reset_now(); }
    void process (StereoBuffer& buffer, int n) noexcept override;

    std::shared_ptr<StereoDiffuser> diffuser;
    // Made by the first prepare.
    std::shared_ptr<StereoBuffer> dry;
    ParamSmoother fade_in;
    float diffusion_ms = -1.0f;
    std::int32_t warm_up_samples = -1;
    // Set by reset from the sample count.
    std::int32_t warm_up_countdown = 0;
    std::atomic<bool> reset_pending { false };

private:
    void _reset_now() noexcept;
};

// The Juno-60 chorus, its wet amount from "Wet" and its mode from "Mode".
class Juno60ChorusBlock : public CatalogueBlock<BlockType::Juno60Chorus>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~Juno60ChorusBlock() override { unlink_all(); }

    void prepare (double rate) override { chorus.prepare (rate); }
    void reset() noexcept override { reset_pending.store (true); }
    void start_note (float) noexcept override { _reset_now(); }
    void process (StereoBuffer& buffer, int n) noexcept override;

    Juno60Chorus chorus;
    std::atomic<bool> reset_pending { false };

private:
    void _reset_now() noexcept;
};

class GainBlock : public CatalogueBlock<BlockType::Gain>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~GainBlock() override { unlink_all(); }

    static constexpr float gain_smoothing_seconds = 0.005f;

    void prepare (double rate) override;
    void reset() noexcept override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float) noexcept override;

    // Linear gain from the Gain parameter; -100 dB or lower is silence.
    float target_gain() const noexcept;

    juce::SmoothedValue<float> gain;
    double gain_sample_rate = -1.0;
};

class EQBlock : public CatalogueBlock<BlockType::EQ>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~EQBlock() override { unlink_all(); }

    // Leaves unity gain room for the boosts.
    static constexpr float output_gain = 0.9f;

    void prepare (double rate) override;
    void reset() noexcept override { eq.reset(); }
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float) noexcept override { eq.reset(); }

    ChannelEQ eq;
};

class MagicEqBlock : public CatalogueBlock<BlockType::MagicEq>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MagicEqBlock() override { unlink_all(); }

    void prepare (double rate) override
    {
        eq_left.prepare (rate);
        eq_right.prepare (rate);
    }
    void reset() noexcept override
    {
        eq_left.reset();
        eq_right.reset();
    }
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float) noexcept override { reset(); }

    MagicEq eq_left;
    MagicEq eq_right;
};

// From here on each destructor first cuts the block's signal links, so that no signal reaches it
// while its members go.

// The multiband compressor on the band dials, mixed with the dry signal by "Wet".
class MultiBandCompressorBlock : public CatalogueBlock<BlockType::MultiBandCompressor>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MultiBandCompressorBlock() override { unlink_all(); }

    static constexpr float band_smoothing_seconds = 0.05f;

    void prepare (double rate) override;
    void reset() noexcept override { reset_pending.store (true); }
    void start_note (float) noexcept override { _reset_now(); }
    void process (StereoBuffer& buffer, int n) noexcept override;

    MultibandCompressor compressor;
    StereoBuffer dry { 32 };
    std::atomic<bool> reset_pending { false };

private:
    void _reset_now() noexcept;
};

// Its parameters set the voice's pitch (read by the oscillator module); it has no state and leaves
// every buffer as it came.
class TransposeBlock : public CatalogueBlock<BlockType::Transpose>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~TransposeBlock() override { unlink_all(); }
};

class AnalogFilterBlock : public CatalogueBlock<BlockType::AnalogFilter>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~AnalogFilterBlock() override { unlink_all(); }

    static constexpr int num_models = 6;
    static constexpr int ladder_model = 1;
    static constexpr int warmup_samples = 5000;
    static constexpr float fade_seconds = 0.02f;
    static constexpr float cutoff_smoothing_seconds = 0.01f;
    // Key tracking leaves the cut-off as set at this note frequency.
    static constexpr float tracking_reference_hz = 260.0f;

    // Every model of every channel exists from here on, so a type change never allocates.
    void _init() override;
    void prepare (double rate) override;
    void reset() noexcept override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    // Settled ladders of all the voices run side by side.
    void process_group (VoiceBlock* const* blocks, StereoBuffer* const* buffers, int count, int n) noexcept override;
    // A new note never cross-fades: the current type is heard at once, from cleared states.
    void start_note (float frequency_hz) noexcept override;
    void set_note_pitch (float frequency_hz) noexcept override { note_frequency = frequency_hz; }

    // Left then right of each model, in the order of the filter-type choice; empty until _init.
    std::shared_ptr<Oberheim1Filter> oberheim_left, oberheim_right;
    std::shared_ptr<ValimakiLadder> ladder_left, ladder_right;
    std::shared_ptr<SteinerParker1Filter> steiner_left, steiner_right;
    std::shared_ptr<SteinerParkerFilter24> steiner24_left, steiner24_right;
    std::shared_ptr<DiodeFilter> diode_left, diode_right;
    std::shared_ptr<Korg1Filter> korg_left, korg_right;
    // Key tracking relates it to 260 Hz; set by note start and pitch changes.
    float note_frequency = -1.0f;
    AnalogFilterHost host_left;
    AnalogFilterHost host_right;

private:
    // The tracking's power: a held note with its tracking at rest asks for the same one.
    PowMemo _tracking_power;
    // A bit per model set, prepared or run since its last reset: a note start resets only those,
    // rather than touching all six models of both channels in the block that starts the note.
    static constexpr unsigned all_models = (1u << num_models) - 1u;
    unsigned _touched_models = all_models;
    int _chosen_model() const noexcept;
    enum class Pass { unprepared, done, ladder };
    // process up to the models: a settled ladder is left to the caller (then _end_pass), any
    // other model has run.
    Pass _begin_pass (StereoBuffer& buffer, int n) noexcept;
    static void _end_pass (StereoBuffer& buffer, int n) noexcept;
    // Hands cut-off and resonance to both instances of model m, mapped as that model expects.
    void _set_model (int m, float cutoff_hz, float reso) noexcept;
};

class MmFilterBlock : public CatalogueBlock<BlockType::MmFilter>
{
public:
    using CatalogueBlock::CatalogueBlock;
    ~MmFilterBlock() override { unlink_all(); }

    // Filter mode of each entry of the "Mode" choice.
    static constexpr int mode_of_choice[MultimodeFilter::num_modes] = { 0, 3, 1, 4, 2, 5, 6, 7 };
    enum Routing { single, parallel, serial };
    static constexpr float tracking_reference_hz = 260.0f;

    void _init() override;
    void prepare (double rate) override;
    void reset() noexcept override;
    void process (StereoBuffer& buffer, int n) noexcept override;
    void start_note (float frequency_hz) noexcept override;
    void set_note_pitch (float frequency_hz) noexcept override { note_frequency = frequency_hz; }

    // Cut-offs of the first and second pair from the current settings, each within 25..20500 Hz.
    std::pair<float, float> compute_cutoffs() const noexcept;

    MultimodeFilter first_left;
    MultimodeFilter first_right;
    MultimodeFilter second_left;
    MultimodeFilter second_right;
    double filter_sample_rate = -1.0;
    float note_frequency = -1.0f;
    // Feeds the second filter in parallel routing.
    StereoBuffer input_copy { 32 };
    // -1 so that the first initialisation applies the chosen type, the first type included.
    int last_filter_type = -1;

private:
    // Applies the chosen mode to all four filters when it is not the one applied last.
    void _apply_mode() noexcept;
};
}
