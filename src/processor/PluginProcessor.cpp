#include "processor/PluginProcessor.h"

#include "core/Paths.h"
#include "core/Playhead.h"
#include "core/PluginLog.h"
#include "core/SimdCheck.h"
#include "core/UserMessage.h"
#include "core/VexaUndoManager.h"
#include "engine/Model.h"
#include "platform/CodePages.h"

#include <algorithm>

namespace vexa
{
namespace
{
    int open_log_instance()
    {
        return plugin_log().open_instance();
    }

    // What a MIDI buffer stores with each event besides its bytes: its position and its size.
    constexpr int midi_event_overhead = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

    bool is_controller (const juce::MidiMessage& message) noexcept
    {
        const auto status = message.getRawData()[0];
        return message.getRawDataSize() >= 3 && status >= 0xb0 && status <= 0xbf;
    }
}

class PluginProcessor::DisplayFeed : public juce::Timer
{
public:
    explicit DisplayFeed (PluginProcessor& owner) : _owner (owner) { startTimer (30); }
    ~DisplayFeed() override { stopTimer(); }
    void timerCallback() override { _owner.deliver_display_midi(); }

private:
    PluginProcessor& _owner;
};

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      ModelHost (open_log_instance(), true),
      settings (std::make_unique<SettingsFile> (get_settings_file(), get_settings_options())),
      the_undo_manager (std::make_shared<VexaUndoManager> (instance_id, 30000, 500)),
      undo_manager (the_undo_manager.get()),
      play_head (std::make_shared<Playhead> (*this)),
      user_message (std::make_shared<UserMessage>()),
      bypass_parameter (std::make_shared<juce::AudioParameterBool> (juce::ParameterID ("byps", 0), "Bypass", false))
{
    log ("Loaded as " + juce::String (getWrapperTypeDescription (wrapperType)));
    log ("COMPILATION TIMESTAMP: --------------------- "
         + juce::Time::getCompilationDate().toString (true, true, true, false)
         + " ---------------------------------");

    if (! cpu_supports_plugin_simd())
        log_error ("CPU does not support SIMD version of the plugin. ");
    if (simd_self_test_failed())
        log_error ("Implementation error(s) in SIMD. ");

    // The MIDI chain's transformers swap storage with this buffer, so it has their room.
    midi_scratch.ensureSize (midi_scratch_bytes);
    midi_carry.ensureSize (midi_carry_bytes);
    midi_carry_next.ensureSize (midi_carry_bytes);
    startTimer (1000);
    display_feed = std::make_unique<DisplayFeed> (*this);
}

PluginProcessor::~PluginProcessor()
{
    hold_message_thread (destruction_hold_timeout_ms);
    unlink_all();
    stopTimer();
    display_feed.reset();
    mpe_instrument.reset();
    bypass_parameter.reset();
    user_message.reset();
    play_head.reset();
    undo_manager = nullptr;
    the_undo_manager.reset();
    settings.reset();
}

void PluginProcessor::hold_message_thread (int timeout_ms)
{
    message_thread_hold.hold (timeout_ms);
}

void PluginProcessor::prepareToPlay (double sample_rate, int)
{
    // Some formats prepare on the thread that builds the instance, right after the build (LV2):
    // the preparation sizes what the message thread's calls reach, so it holds that thread too.
    MessageThreadHold hold;
    hold.hold (build_hold_timeout_ms);
    midi_carry.clear();
    get_model()->prepare (sample_rate);
    // The audio thread soon runs code that nothing has run yet.
    platform::page_in_own_code();
}

void PluginProcessor::reset()
{
    get_model()->reset();
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainInputChannelSet().isDisabled() && layouts.getMainOutputChannelSet().isDisabled())
        return true;
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    return layouts.inputBuses.isEmpty() || layouts.inputBuses.getReference (0).isDisabled();
}

void PluginProcessor::timerCallback()
{
    settings->reload_from_disk();
    on_timer();
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    log ("received call for getStateInformation");
    get_model()->get_state_information (destination);
}

void PluginProcessor::setStateInformation (const void* data, int size)
{
    log ("received call for set_plugin_state");
    get_model()->set_state_information (data, size);
}

void PluginProcessor::set_up_mpe_instrument()
{
    if (mpe_instrument == nullptr)
        mpe_instrument = std::make_shared<juce::MPEInstrument>();

    mpe_instrument->enableLegacyMode (24, juce::Range<int> (1, 17));
    mpe_instrument->setPitchbendTrackingMode (juce::MPEInstrument::allNotesOnChannel);

    auto layout = mpe_instrument->getZoneLayout();
    layout.setLowerZone (15, 48, 24);
    mpe_instrument->setZoneLayout (layout);
}

void PluginProcessor::deliver_display_midi()
{
    const auto scope = display_fifo.read (display_fifo.getNumReady());
    scope.forEach ([this] (int index)
    {
        const auto& slot = display_queue[(size_t) index];
        if (mpe_instrument != nullptr)
            mpe_instrument->processNextMidiEvent (juce::MidiMessage (slot.bytes.data(), slot.size));
    });
}

void PluginProcessor::_carry_midi (juce::MidiBufferIterator carried, juce::MidiBufferIterator next,
                                   const juce::MidiBuffer& midi) noexcept
{
    // Kept in order at the next block's start. A flood beyond the room is dropped rather than
    // stored by allocating.
    midi_carry_next.clear();
    int room = midi_carry_bytes;
    const auto keep = [this, &room] (const juce::MidiMessageMetadata& meta)
    {
        room -= meta.numBytes + midi_event_overhead;
        if (room >= 0)
            midi_carry_next.addEvent (meta.data, meta.numBytes, 0);
    };
    for (; carried != midi_carry.cend(); ++carried)
        keep (*carried);
    for (; next != midi.cend(); ++next)
        keep (*next);
    midi_carry.swapWith (midi_carry_next);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int requested = requested_latency.load (std::memory_order_relaxed);
    if (requested != reported_latency.load (std::memory_order_relaxed))
    {
        setLatencySamples (requested);
        reported_latency.store (requested, std::memory_order_relaxed);
    }

    juce::ScopedNoDenormals no_denormals;
    play_head->update();

    if (mpe_instrument != nullptr)
    {
        for (const auto meta : midi)
        {
            // Longer messages are system-exclusive, which the instrument ignores; building one
            // would allocate.
            if (meta.numBytes > 3 || meta.numBytes < 1)
                continue;
            const auto message = meta.getMessage();
            if (is_controller (message))
            {
                const auto* raw = message.getRawData();
                juce::MidiRPNMessage rpn;
                // A completed parameter-number message is ours to swallow: the display's zone
                // layout is fixed and must not follow the host's range changes.
                if (rpn_detector.parseControllerMessage ((raw[0] & 0x0f) + 1, raw[1] & 0x7f, raw[2] & 0x7f, rpn))
                    continue;
            }
            const auto scope = display_fifo.write (1);
            if (scope.blockSize1 < 1)
                break;
            auto& slot = display_queue[(size_t) scope.startIndex1];
            std::copy (meta.data, meta.data + meta.numBytes, slot.bytes.begin());
            slot.size = meta.numBytes;
        }
    }

    float* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    auto* model = get_model().get();

    auto* bypass = getBypassParameter();
    const bool bypassed = bypass != nullptr && bypass->getValue() >= 0.5f;
    const bool copy_output = ! bypassed && is_output_enabled() && left != nullptr;

    // Each sub-block takes the events due by its end, those left over before them, as many as
    // fit its budget; the rest move on to the next sub-block's first sample, so that a dense
    // burst of events never grows a buffer on the audio thread. One event always goes.
    auto carried = midi_carry.cbegin();
    auto next = midi.cbegin();
    int position = 0;
    int remaining = buffer.getNumSamples();
    while (remaining > 0)
    {
        const int n = juce::jmin (block_size, remaining);
        midi_scratch.clear();
        int budget = sub_block_midi_bytes;
        const auto take = [this, &budget] (const juce::MidiMessageMetadata& meta, int at)
        {
            const int size = meta.numBytes + midi_event_overhead;
            if (size > budget && ! midi_scratch.isEmpty())
                return false;
            budget -= size;
            midi_scratch.addEvent (meta.data, meta.numBytes, at);
            return true;
        };
        while (carried != midi_carry.cend() && take (*carried, 0))
            ++carried;
        if (carried == midi_carry.cend())
            while (next != midi.cend() && (*next).samplePosition < position + n
                   && take (*next, juce::jmax (0, (*next).samplePosition - position)))
                ++next;
        model->render (midi_scratch, n);

        if (copy_output)
        {
            juce::FloatVectorOperations::copy (left + position, model->channels[0], n);
            if (right != nullptr)
                juce::FloatVectorOperations::copy (right + position, model->channels[1], n);
        }
        position += n;
        remaining -= n;
    }
    _carry_midi (carried, next, midi);

    // An instrument has no input to pass on: bypassed, it is silent, and never hands the host
    // back whatever its buffer held before (hosts may hand in buffers they never cleared).
    if (bypassed)
        buffer.clear();
    midi.clear();
}
}
