#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

// Stand-in for the Windows unhandled-exception filter: POSIX handlers for the fatal signals
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS) that leave a crash log and a stack backtrace.
// Each crash log is "crashlog_" + local date and time with '-' for ':' + ".txt" in the crash
// folder, appended to when it exists: "Korv crashed: Exception 0x" + code in lower-case hex,
// then one line per frame, all with CR LF line ends. The backtrace also goes to the log file.
//
// Signals have no exception codes: the signal number stands in for one, so a segmentation
// fault (SIGSEGV, 11) is "Exception 0xb" and an abort (SIGABRT, 6) "Exception 0x6".
//
// The handler runs only async-signal-safe calls: paths and the UTC offset are fixed at install
// time, the file name is formatted by hand, and files are written with open/write. When it has
// written, it puts back the action that was there before and raises the signal again, so the
// host's own handling (or the default one) still ends the process.
namespace vexa::platform
{
// Counted per user (one per plug-in instance); any thread. The call that finds no user installs
// the handlers and fixes the two paths, and returns true; later calls only count and return
// false. The alternate signal stack, which lets a stack overflow be logged, exists for the
// installing thread only.
bool install_crash_handler (const juce::File& crash_folder, const juce::File& log_file);

// Ends one use. The last one puts back the actions that were there at installation (where the
// handler is still ours) and returns true; afterwards nothing is written until the next install.
bool uninstall_crash_handler();

// Writes one crash report for the code at the given time, as the handler does: creates the
// crash folder with its parents, appends to the crash log and the log file. Does nothing before
// install_crash_handler. Async-signal-safe.
void write_crash_log (int code, std::time_t seconds, int milliseconds) noexcept;

// Formats the crash log's file name for a UTC time shifted by the offset into local time, as
// "crashlog_9 Mar 2024 13-05-09.txt"; returns its length, 0 when it does not fit the buffer
// (terminating zero included). Async-signal-safe.
std::size_t format_crash_log_name (std::time_t utc_seconds, long utc_offset_seconds, char* out, std::size_t size) noexcept;
}
