/*
 * Points the platform crash handler at the product's "crashlogs" folder and the default plugin log
 * file. Install and uninstall return the handler's result unchanged.
 */
#include "processor/CrashLog.h"

#include "core/Paths.h"
#include "core/PluginLog.h"
#include "platform/CrashHandler.h"

namespace vexa
{
juce::File get_crash_log_dir()
{
    return get_user_product_dir().getChildFile ("crashlogs");
}

bool install_crash_log()
{
    return platform::install_crash_handler (get_crash_log_dir(), PluginLog::default_log_file());
}

bool uninstall_crash_log()
{
    return platform::uninstall_crash_handler();
}
}
