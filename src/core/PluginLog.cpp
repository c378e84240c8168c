/*
 * Implements the process log. The constructor opens the file, writes a header about the build, the
 * machine and the host, and only then pushes itself onto a chain of current logs. The destructor
 * unhooks itself from that chain before writing its last line. Instance lines carry a time stamp,
 * the host tag and an optional id. Static lines take the shared mutex and go to whichever log is
 * current at that moment.
 */
#include "core/PluginLog.h"

#include "core/SimdCheck.h"
#include "ids/ProductConstants.h"
#include "platform/KnownFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <sys/sysinfo.h>

namespace vexa
{
namespace
{
    // Head of the chain of logs; each log's previous_ points to the log that was current when it
    // was made.
    std::atomic<PluginLog*> current_log { nullptr };
    // Held by a static line while it writes through the current log, and by a log while it
    // becomes or stops being the current one, so no line uses a log that is going away.
    std::mutex current_log_use;

    // Handed to juce::FileLogger, which trims an older, larger file down to this many bytes when
    // it opens.
    constexpr juce::int64 max_initial_file_size = 100000;
    constexpr int no_id = -1;
    const char* const version_text = "1.05";

    juce::String error_marker()
    {
        // One space and 52 '#' characters, appended to error lines so they stand out in the file.
        return " " + juce::String::repeatedString ("#", 52);
    }

    juce::String physical_memory_megabytes()
    {
        struct sysinfo info {};
        // If the query fails, "1" is reported.
        if (sysinfo (&info) != 0)
            return "1";
        // totalram counts units of mem_unit bytes. Example: 8589934592 bytes / 1048576 = 8192,
        // plus 1 gives "8193".
        const auto bytes = (juce::uint64) info.totalram * (juce::uint64) info.mem_unit;
        return juce::String (bytes / 1048576 + 1);
    }
}

PluginLog::PluginLog()
{
    log_file_ = default_log_file();
    const auto welcome = "Logfile for the audio plugin " + PRODUCT_NAME + " by " + MAKER_WEB_LINK;
    logger_ = std::make_unique<juce::FileLogger> (log_file_, welcome, max_initial_file_size);

    using S = juce::SystemStats;
    const auto os = S::getOperatingSystemName();
    log ("Juce   : " + S::getJUCEVersion(), no_id);
    log ("Version: " + PRODUCT_NAME + " " + version_text, no_id);
    log ("Build  : Release", no_id);
    log ("System : " + os + " " + os + " (Desktop) with " + juce::String (S::getNumCpus()) + " cores running at "
             + juce::String (S::getCpuSpeedInMegahertz()) + " Mhz",
         no_id);
    log ("CPU    : " + S::getCpuModel() + " " + S::getCpuVendor(), no_id);
    log ("Memory : " + physical_memory_megabytes() + " Megabyte", no_id);
    log ("SIMD   : " + describe_plugin_simd(), no_id);
    log ("SIMD   : " + describe_cpu_simd(), no_id);
    log ("SIMD   : " + describe_simd_compatibility(), no_id);

    host_description_ = juce::PluginHostType().getHostDescription();
    const auto tag = make_host_tag (host_description_);
    log ("Host   : " + host_description_ + " referred to as " + tag, no_id);
    host_tag_ = tag;

    // Announced only now: static lines from other threads need the file writer, and must not
    // break into the header.
    const std::lock_guard<std::mutex> hold (current_log_use);
    // exchange returns the log that was current until now; it becomes this log's link back in the
    // chain.
    previous_ = current_log.exchange (this);
}

PluginLog::~PluginLog()
{
    // Static lines from now on find no log instead of one that is going away. Logs need not go
    // in the reverse order of their making: one that is not the current one leaves the chain
    // where it stands, so no later log hands the current role back to it.
    {
        const std::lock_guard<std::mutex> hold (current_log_use);
        auto* self = this;
        // If this log is current, the CAS makes previous_ current. Otherwise `self` now holds the
        // current log, and the walk finds the log whose link points here and bridges it past this
        // one. Example: logs A, B and C are made in that order, so C is current with C→B→A.
        // Destroying B leaves C→A.
        if (! current_log.compare_exchange_strong (self, previous_))
            for (auto* later = self; later != nullptr; later = later->previous_)
                if (later->previous_ == this)
                {
                    later->previous_ = previous_;
                    break;
                }
    }

    // Written through this log's own logger, which still exists; only static lines no longer reach
    // it.
    log ("Detach from " + host_description_, no_id);
    // After the reset, log() returns at once.
    logger_.reset();
}

void PluginLog::log (const juce::String& message, int id)
{
    if (logger_ == nullptr)
        return;

    juce::String line;
    line << make_time_stamp (juce::Time::getCurrentTime()) << " [" << host_tag_ << "] ";
    // Example: with id 3 the line reads "<stamp> [TAG] (3) message".
    if (id != no_id)
        line << "(" << id << ") ";
    line << message;
    _write (line);
}

void PluginLog::log_error (const juce::String& message, int id)
{
    log ("ERROR - " + message + error_marker(), id);
}

int PluginLog::open_instance()
{
    // open_count_ counts open instances. instance_counter_ never goes down, so each id this log
    // hands out differs from the others.
    ++open_count_;
    ++instance_counter_;
    log ("Load instance (" + juce::String (instance_counter_) + ") ... now " + juce::String (open_count_)
             + " plugin(s) open in " + host_description_,
         no_id);
    return instance_counter_;
}

void PluginLog::close_instance (int id)
{
    // The count shown already leaves out the instance that is closing.
    log ("Close instance ... now " + juce::String (open_count_ - 1) + " plugin(s) open in " + host_description_, id);
    --open_count_;
}

PluginLog* PluginLog::get_current() noexcept
{
    return current_log.load();
}

juce::String PluginLog::make_host_tag (const juce::String& host_description)
{
    // String::hashCode depends only on the text, so the same host description always gives the
    // same tag.
    return juce::String::toHexString ((int) (juce::uint32) host_description.hashCode()).toUpperCase();
}

juce::String PluginLog::make_time_stamp (juce::Time time)
{
    // Milliseconds are padded to three digits: 7 becomes "007".
    return time.toString (true, true, true, true) + "." + juce::String (time.getMilliseconds()).paddedLeft ('0', 3);
}

juce::File PluginLog::default_log_file()
{
    return platform::appdata_root().getChildFile (MAKER_NAME).getChildFile (LOG_FILE_NAME);
}

void PluginLog::_write (const juce::String& line)
{
    logger_->logMessage (line);
}

PluginLog& plugin_log()
{
    // A function-local static, so it is built once at the first call, even when several threads
    // call at the same time.
    static PluginLog log;
    return log;
}

void write_static_line (const juce::String& message)
{
    // The lock is held from the lookup through the write, and the destructor takes the same lock
    // to unhook, so the log cannot go away in between.
    const std::lock_guard<std::mutex> hold (current_log_use);
    if (auto* log = PluginLog::get_current())
        log->_write (PluginLog::make_time_stamp (juce::Time::getCurrentTime()) + " [ STATIC ] (-) " + message);
}

void write_static_error_line (const juce::String& message)
{
    const std::lock_guard<std::mutex> hold (current_log_use);
    if (auto* log = PluginLog::get_current())
        log->_write (PluginLog::make_time_stamp (juce::Time::getCurrentTime()) + " [ STATIC ] (-) ERROR: " + message
                     + error_marker());
}

void log_info2 (const juce::String& text, const juce::String& s)
{
    log_static (text, s);
}

void log_info3 (const juce::String& text, const juce::String& s1, const juce::String& s2)
{
    log_static (text, s1, s2);
}

void log_read_section_failed (const juce::String& text)
{
    // Logged as an error line, with the section text as the second value.
    log_static_error ("Cant read section as reading value tree failed.", text);
}
}
