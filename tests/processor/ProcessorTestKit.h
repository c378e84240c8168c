#pragma once

#include "core/PluginLog.h"
#include "engine/Model.h"
#include "processor/TheProcessor.h"
#include "support/TestEnvironment.h"

#include <array>
#include <atomic>
#include <cstdlib>

namespace vexa::test
{
// A model that renders a recognisable ramp and records, without allocating, what each render
// call received: its sample count and the position and first data byte of its MIDI events.
class RecordingModel : public Model
{
public:
    static constexpr int max_calls = 256;
    static constexpr int max_events = 8;

    struct Call
    {
        int n = 0;
        int num_events = 0;
        std::array<int, max_events> positions {};
        std::array<int, max_events> data1 {};  // controller or note number
    };

    explicit RecordingModel (PluginProcessor& owner, std::shared_ptr<std::atomic<bool>> closed = {})
        : Model (owner), closed_flag (std::move (closed))
    {
    }

    void prepare (double sample_rate) override { prepared_rate = sample_rate; }
    void reset() override { ++resets; }
    void set_request_flag() override
    {
        if (closed_flag != nullptr)
            closed_flag->store (true);
    }
    bool use_xml_state() const override { return false; }

    void render (juce::MidiBuffer& midi, int n) noexcept override
    {
        if (num_calls < max_calls)
        {
            auto& call = calls[(size_t) num_calls];
            call.n = n;
            call.num_events = 0;
            for (const auto meta : midi)
            {
                if (call.num_events < max_events)
                {
                    call.positions[(size_t) call.num_events] = meta.samplePosition;
                    call.data1[(size_t) call.num_events] = meta.numBytes > 1 ? meta.data[1] : -1;
                }
                ++call.num_events;
            }
        }
        for (int i = 0; i < n; ++i)
        {
            output_left.data[i] = sample_value (num_calls, i);
            output_right.data[i] = -sample_value (num_calls, i);
        }
        ++num_calls;
    }

    // What the ramp puts at sample i of render call k.
    static float sample_value (int k, int i) { return (float) (k * 100 + i + 1); }

    std::array<Call, max_calls> calls {};
    int num_calls = 0;
    double prepared_rate = 0.0;
    int resets = 0;
    std::shared_ptr<std::atomic<bool>> closed_flag;
};

// Fresh user folders, no crash handler (the test program handles fatal signals itself), and a
// folder for the process log of this test's instances.
class ProcessorTest : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        setenv ("OMBREX_CRASH_HANDLER", "0", 1);
        plugin_log().get_log_file().getParentDirectory().createDirectory();
    }

    static std::unique_ptr<TheProcessor> make_processor (std::shared_ptr<std::atomic<bool>> closed = {})
    {
        return std::make_unique<TheProcessor> ([closed] (TheProcessor& p)
                                               { return std::make_shared<RecordingModel> (p, closed); });
    }

    static RecordingModel& model_of (TheProcessor& p) { return static_cast<RecordingModel&> (*p.model); }

    // The texts of one instance's lines after their "(id) " group, oldest first.
    static juce::StringArray log_texts (int instance_id)
    {
        juce::StringArray lines, result;
        lines.addLines (plugin_log().get_log_file().loadFileAsString());
        const juce::String marker = "(" + juce::String (instance_id) + ") ";
        for (auto& line : lines)
            if (line.contains (marker))
                result.add (line.fromFirstOccurrenceOf (marker, false, false));
        return result;
    }
};
}
