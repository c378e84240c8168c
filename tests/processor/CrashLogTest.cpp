/*
 * Tests install_crash_log in a forked child, so the deliberate segmentation fault ends only that
 * child. The child first sets its own SIGSEGV handler that exits with 42, then installs the crash
 * log twice: the first call must succeed and the second must report that nothing was installed.
 * The parent then checks that the earlier handler still ran, that exactly one crashlog_*.txt file
 * was written in the product's crashlogs folder, and that the plugin log received a static line.
 */
#include "core/PluginLog.h"
#include "processor/CrashLog.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vexa
{
using CrashLog = test::UserFoldersTest;

TEST_F (CrashLog, ACrashWritesIntoTheUserProductFolderAndTheLogFile)
{
    const auto folder = folders().appdata().getChildFile ("Quillmar/Ombrex/crashlogs");
    EXPECT_EQ (get_crash_log_dir(), folder);
    const auto log_file = PluginLog::default_log_file();
    ASSERT_TRUE (log_file.create());

    // The child continues at the branch below; the parent skips it and waits for the child's exit
    // status.
    const pid_t pid = fork();
    if (pid == 0)
    {
        signal (SIGSEGV, [] (int) { _exit (42); });
        const bool first = install_crash_log();
        const bool again = install_crash_log();
        // Exit 1 marks either a failed first install or a second install that did not return
        // false.
        if (! first || again)
            _exit (1);
        raise (SIGSEGV);
        // Reached only if raise returns without any handler ending the process.
        _exit (2);
    }
    int status = 0;
    waitpid (pid, &status, 0);
    ASSERT_TRUE (WIFEXITED (status));
    // Status 42 can only come from the handler installed before the crash log, so the crash
    // handler passes the signal on to it.
    EXPECT_EQ (WEXITSTATUS (status), 42);

    const auto logs = folder.findChildFiles (juce::File::findFiles, false, "crashlog_*.txt");
    ASSERT_EQ (logs.size(), 1);
    // The crash file starts with a fixed header line ending in CRLF.
    EXPECT_TRUE (logs[0].loadFileAsString().startsWith ("Korv crashed: Exception 0xb\r\n"));
    EXPECT_TRUE (log_file.loadFileAsString().contains (" [ STATIC ] (-) "));
}
}
