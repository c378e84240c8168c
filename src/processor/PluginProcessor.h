#pragma once

#include "core/MessageThreadHold.h"
#include "core/ReleasePool.h"
#include "core/SettingsFile.h"
#include "core/Signal.h"
#include "engine/ModelHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace vexa
{
class Model;
class UserMessage;
class VexaUndoManager;
struct Playhead;

// The general plug-in processor: what every instance needs before any sound exists (its log
// instance, settings file, undo manager, play-head snapshot, user message, bypass parameter, the
// MIDI scratch buffer and the MPE display instrument) and the audio callback, which renders the
// host block through the model in sub-blocks. Editor creation and the model are the subclass's.
// The timer, programs and editor creation: message thread. Construction and destruction: any
// thread; off the message thread they hold it parked meanwhile (see hold_message_thread).
// processBlock: the host's audio thread. The state operations: any host thread.
class PluginProcessor : public juce::AudioProcessor, public ModelHost, public Receiver, public juce::Timer
{
    // Declared first, so that it lets the message thread go only when every other member is gone.
    MessageThreadHold message_thread_hold;

public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override { return "Ombrex"; }
    void prepareToPlay (double sample_rate, int maximum_block_size) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Silence: an instrument has no input to pass on.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return true; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }
    juce::AudioProcessorEditor* createEditor() override { return create_ui(); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "USE PRESET CHOOSER IN PLUGIN"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Reloads the settings file, so other instances' changes arrive within a tick.
    void timerCallback() override;

    virtual juce::AudioProcessorEditor* create_ui() = 0;
    virtual std::shared_ptr<Model> get_model() = 0;
    virtual bool is_output_enabled() const { return true; }
    virtual void on_timer() {}

    // What the model takes from its processor.
    juce::AudioProcessor& get_audio_processor() override { return *this; }
    VexaUndoManager* get_undo_manager() const override { return undo_manager; }
    juce::PropertiesFile& get_settings() const override { return *settings; }
    std::shared_ptr<Playhead> get_playhead() const override { return play_head; }
    UserMessage* get_user_message() const override { return user_message.get(); }
    int get_block_size() const override { return block_size; }
    int get_num_voices() const override { return num_voices; }
    // The next audio callback reports it to the host.
    void request_latency (int samples) noexcept override { requested_latency.store (samples, std::memory_order_relaxed); }

    // Lower zone with 15 member channels (per-note bend 48, master bend 24), no upper zone,
    // pitch bend tracking all notes of a channel. Makes the instrument when there is none yet.
    void set_up_mpe_instrument();
    // Hands the messages the audio callback queued for the display instrument to it, in order.
    // JUCE's instrument grows and shrinks its note list as notes come and go, so it takes them
    // here, on the message thread (a timer calls this some 30 times a second), never on the audio
    // thread; its listeners are called here too. Message thread.
    void deliver_display_midi();

    juce::SharedResourcePointer<ReleasePool> release_pool;
    std::unique_ptr<SettingsFile> settings;
    std::shared_ptr<VexaUndoManager> the_undo_manager;
    VexaUndoManager* undo_manager = nullptr;
    std::atomic<int> last_editor_height { -1 };
    int block_size = 32;
    int num_voices = 24;
    std::shared_ptr<Playhead> play_head;
    std::shared_ptr<UserMessage> user_message;
    // What one sub-block hands the model at most, in MIDI buffer bytes (an event takes its own
    // bytes and six more): the MIDI chain's chord turns one note into six at most, and its buffers
    // and the scratch buffer, midi_scratch_bytes each, then never grow on the audio thread.
    static constexpr int sub_block_midi_bytes = 1536;
    static constexpr int midi_scratch_bytes = 12296;
    // Events the sub-blocks of a host block could not take wait here for the next block.
    static constexpr int midi_carry_bytes = 1 << 16;
    juce::MidiBuffer midi_scratch;
    juce::MidiBuffer midi_carry, midi_carry_next;
    std::shared_ptr<juce::AudioParameterBool> bypass_parameter;
    std::atomic<int> open_editor_count { 0 };
    std::shared_ptr<juce::MPEInstrument> mpe_instrument;
    juce::MidiRPNDetector rpn_detector;
    std::atomic<int> requested_latency { 0 };
    std::atomic<int> reported_latency { 0 };

protected:
    // Off the message thread, a build or a destruction keeps the message thread parked, so that no
    // timer tick, posted call or listener of this instance runs on it meanwhile. A build waits
    // briefly for it (hosts may keep it waiting for the build), a destruction longer (a state
    // switch the host posted there may still be running). The subclass holds at the start of its
    // constructor and destructor and releases at the end of its constructor; the destruction's
    // hold ends with the last member.
    static constexpr int build_hold_timeout_ms = 1000;
    static constexpr int destruction_hold_timeout_ms = 10000;
    void hold_message_thread (int timeout_ms);
    void release_message_thread() { message_thread_hold.release(); }

private:
    struct ShortMessage
    {
        std::array<juce::uint8, 3> bytes {};
        int size = 0;
    };
    class DisplayFeed;

    // Keeps the events from `carried` on in midi_carry and from `next` on in `midi` for the
    // next block.
    void _carry_midi (juce::MidiBufferIterator carried, juce::MidiBufferIterator next, const juce::MidiBuffer& midi) noexcept;

    // Written by the audio callback, read by deliver_display_midi; a full queue drops messages.
    static constexpr int display_queue_size = 1024;
    juce::AbstractFifo display_fifo { display_queue_size };
    std::array<ShortMessage, display_queue_size> display_queue;
    std::unique_ptr<juce::Timer> display_feed;
};
}
