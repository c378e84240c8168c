#pragma once

#include "core/TextHelpers.h"

#include <memory>

// The one log file of the process, shared by all plug-in instances in it. Lines may come from
// any thread except the audio thread (which only sets flags that a timer logs); the file
// logger's lock lets one line at a time reach the file.
namespace vexa
{
class PluginLog
{
public:
    // Opens the file in the maker's folder of the user's application data, cutting an old file
    // to its last 100000 bytes, and writes the banner and the header. Becomes the process's
    // current log until it is destroyed.
    PluginLog();
    ~PluginLog();

    PluginLog (const PluginLog&) = delete;
    PluginLog& operator= (const PluginLog&) = delete;

    // One instance line; the id -1 writes no id group.
    void log (const juce::String& message, int id);
    void log_error (const juce::String& message, int id);

    // Message thread, from the processor's constructor and destructor.
    int open_instance();
    void close_instance (int id);

    juce::File get_log_file() const { return log_file_; }
    const juce::String& get_host_description() const noexcept { return host_description_; }
    const juce::String& get_host_tag() const noexcept { return host_tag_; }

    // The log that static lines go to, or null before the first and after the last one.
    static PluginLog* get_current() noexcept;

    // The hash of the description in upper-case hex without leading zeros.
    static juce::String make_host_tag (const juce::String& host_description);
    // Local date, 24-hour time with seconds, "." and three-digit milliseconds.
    static juce::String make_time_stamp (juce::Time time);

    static juce::File default_log_file();

private:
    friend void write_static_line (const juce::String&);
    friend void write_static_error_line (const juce::String&);

    void _write (const juce::String& line);

    juce::File log_file_;
    std::unique_ptr<juce::FileLogger> logger_;
    juce::String host_description_;
    juce::String host_tag_;
    int open_count_ = 0;
    int instance_counter_ = 0;
    PluginLog* previous_ = nullptr;
};

// The process's log, built at the first call and destroyed at process exit.
PluginLog& plugin_log();

// Static lines go to the current log only and never build it; they are dropped without one.
void write_static_line (const juce::String& message);
void write_static_error_line (const juce::String& message);

template <typename... Values>
void log_static (const Values&... values)
{
    if (PluginLog::get_current() != nullptr)
        write_static_line (to_string (values...));
}

template <typename... Values>
void log_static_error (const Values&... values)
{
    if (PluginLog::get_current() != nullptr)
        write_static_error_line (to_string (values...));
}

void log_info2 (const juce::String& text, const juce::String& s);
void log_info3 (const juce::String& text, const juce::String& s1, const juce::String& s2);
void log_read_section_failed (const juce::String& text);
}
