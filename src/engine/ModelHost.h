#pragma once

#include "core/Logging.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vexa
{
class UserMessage;
class VexaUndoManager;
struct Playhead;

// What the audio model takes from the plug-in processor that owns it: the processor, which lives
// layers above the model, implements it and outlives the model. Its log instance is the model's.
// Message thread, except request_latency (any thread).
class ModelHost : public Logging
{
public:
    using Logging::Logging;
    virtual ~ModelHost() = default;

    virtual juce::AudioProcessor& get_audio_processor() = 0;
    virtual VexaUndoManager* get_undo_manager() const = 0;
    virtual juce::PropertiesFile& get_settings() const = 0;
    virtual std::shared_ptr<Playhead> get_playhead() const = 0;
    // May be null.
    virtual UserMessage* get_user_message() const = 0;
    // Samples of the longest sub-block, and voices of the synthesiser.
    virtual int get_block_size() const = 0;
    virtual int get_num_voices() const = 0;
    // The next audio callback reports it to the host.
    virtual void request_latency (int samples) noexcept = 0;
};
}
