#pragma once

#include <juce_core/juce_core.h>

// The crash log of the process: an unhandled fatal signal leaves a report in the "crashlogs"
// folder of the user product folder and its backtrace in the log file (platform/CrashHandler.h).
// Message thread.
namespace vexa
{
// user product folder / "crashlogs"; nothing is created here, the crash creates it.
juce::File get_crash_log_dir();

// Installs the crash-log writer once per process; every processor may call it, later calls
// change nothing. True when this call installed it.
bool install_crash_log();
}
