#pragma once

#include "dsp/AnalogADSR.h"
#include "dsp/FloatBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vexa
{
class MonoNoteStack;
class Synth;

// One voice of the MPE synthesiser: a fixed index among the synthesiser's voices (which indexes
// every per-voice array), an atomic play state, its amplitude envelope, the per-voice modulation
// passes and its part in the mono book-keeping. It makes no sound itself: the product's voice
// fills the hooks.
// Threads: the note and render operations run on the audio thread under the synthesiser's voice
// lock; the editor reads `state`; set_sample_rate runs from the synthesiser's prepare.
class Voice : public juce::MPESynthesiserVoice
{
public:
    enum State
    {
        idle = 0,
        playing = 1,
        released = 2   // key up, tail running
    };

    static constexpr int block_size = 32;

    // A voice without synthesiser only serves as an index (tests of the parameter machinery).
    explicit Voice (Synth* owner = nullptr);
    ~Voice() override;

    void set_id (int index) noexcept;

    bool is_active() const noexcept { return state.load (std::memory_order_relaxed) != idle; }
    bool is_playing() const noexcept { return is_active(); }
    // Released by the voice limiter: counts as free.
    bool is_fading_out() const noexcept;
    const juce::MPENote& get_note() const noexcept { return currentlyPlayingNote; }
    // The last bend of the note's channel, -1..1; 0 on the master channel.
    float get_note_bend() const noexcept;

    // Ends the note at once.
    void end_note() noexcept;

    void noteStarted() override;
    void noteStopped (bool allow_tail_off) override;
    void notePressureChanged() override;
    void notePitchbendChanged() override;
    void noteTimbreChanged() override;
    void noteKeyStateChanged() override;
    void renderNextBlock (juce::AudioBuffer<double>&, int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int start, int n) override;
    // What renderNextBlock does before and after render, for a synthesiser that renders its
    // voices in stages: the voice's modulation for the block, then its sources and the note's end.
    void begin_block (int n) noexcept;
    void end_block (int n) noexcept;
    // The rate arrives through set_sample_rate.
    void setCurrentSampleRate (double) override {}

    virtual void on_note_start() {}
    virtual void on_note_stop (bool /*with_tail*/) {}
    // Renders n samples; the view is the synthesiser's output at this sub-block.
    virtual void render (StereoBuffer& /*view*/, int /*n*/) noexcept {}
    virtual void on_voice_end() {}
    virtual void on_note_end() {}
    virtual void set_sample_rate (double) {}
    virtual void on_pitch_bend() {}
    // Returns the previous play state.
    virtual int kill() { return state.load(); }

    Synth* synth = nullptr;
    MonoNoteStack* book = nullptr;
    int id = -1;
    std::atomic<int> state { idle };
    StereoBuffer buffer { block_size };
    AnalogADSR amp_env;
    int channel = 1;

private:
    bool _mono() const noexcept;
};
}
