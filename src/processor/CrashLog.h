#pragma once

#include <juce_core/juce_core.h>

// The crash log of the process: an unhandled fatal signal leaves a report in the "crashlogs"
// folder of the user product folder and its backtrace in the log file (platform/CrashHandler.h).
// Message thread.
namespace vexa
{
// user product folder / "crashlogs"; nothing is created here, the crash creates it.
juce::File get_crash_log_dir();

// Installs the crash-log writer once per process; every processor calls it, later calls only
// count. True when this call installed it.
bool install_crash_log();
// Every processor that called install_crash_log calls this once when it goes; the last one
// restores the earlier handlers. True when this call restored them.
bool uninstall_crash_log();
}
