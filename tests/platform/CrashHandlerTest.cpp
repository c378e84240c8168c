/*
 * Checks the crash handler by raising fatal signals in forked children, so the handler is
 * installed only there and the test process keeps its own actions. The install/uninstall test is
 * the exception, and it restores those actions at the end. After each crash the parent reads the
 * crash folder and the log file the child wrote. Further tests check the file name the handler
 * formats by hand against JUCE's local time text, check that a second crash in the same second
 * appends to one file, and check that install and uninstall are counted and put back the earlier
 * actions.
 */
#include "platform/CrashHandler.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <ctime>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vexa::platform
{
namespace
{
    // The handler names its file by the fine real-time clock; std::time reads a coarse one that
    // can still show the previous second, so the window is read from the handler's clock.
    std::time_t realtime_seconds()
    {
        timespec now {};
        clock_gettime (CLOCK_REALTIME, &now);
        return now.tv_sec;
    }

    // Returns the length written, or 0 when the buffer is too small, as the 20-byte case shows.
    juce::String crash_log_name (std::time_t utc_seconds, long utc_offset_seconds)
    {
        char name[128];
        const auto length = format_crash_log_name (utc_seconds, utc_offset_seconds, name, sizeof (name));
        return juce::String (juce::CharPointer_UTF8 (name), length);
    }

    // timegm reads the fields as UTC, so the test times do not depend on the machine's time zone.
    std::time_t utc (int year, int month, int day, int hours, int minutes, int seconds)
    {
        std::tm t {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hours;
        t.tm_min = minutes;
        t.tm_sec = seconds;
        return timegm (&t);
    }

    long local_offset (std::time_t t)
    {
        std::tm local {};
        localtime_r (&t, &local);
        // The local offset in seconds in effect at t, including any daylight-saving shift.
        return local.tm_gmtoff;
    }

    // Runs `child` in a forked process (which installs the handler there, never here) and
    // returns its wait status.
    int run_in_child (const std::function<void()>& child)
    {
        // The child ends with _exit, so it skips the parent's atexit handlers and test teardown;
        // an exit status of 0 means the child ran to its end.
        const pid_t pid = fork();
        if (pid == 0)
        {
            child();
            _exit (0);
        }
        int status = 0;
        waitpid (pid, &status, 0);
        return status;
    }

    class CrashHandler : public test::UserFoldersTest
    {
    protected:
        juce::File crash_folder() const { return folders().appdata().getChildFile ("Quillmar/Ombrex/crashlogs"); }
        juce::File log_file() const { return folders().root().getChildFile ("Ombrex_logfile.txt"); }

        juce::Array<juce::File> crash_logs() const
        {
            // Matches only direct children named crashlog_*.txt.
            return crash_folder().findChildFiles (juce::File::findFiles, false, "crashlog_*.txt");
        }
    };
}

TEST (CrashLogName, LocalDateAndTimeWithoutLeadingZerosAndDashesForColons)
{
    struct Case { std::time_t utc; long offset; const char* expected; };
    // Offsets move the date across month and year ends: 1 March 00:30 minus an hour is 29 Feb
    // 2024, a leap year, and the last case is one second before the epoch.
    const Case cases[] = {
        { utc (2025, 2, 4, 9, 5, 3), 0, "crashlog_4 Feb 2025 9-05-03.txt" },
        { utc (2024, 3, 9, 12, 5, 9), 3600, "crashlog_9 Mar 2024 13-05-09.txt" },
        { utc (2024, 3, 1, 0, 30, 0), -3600, "crashlog_29 Feb 2024 23-30-00.txt" },
        { utc (1999, 12, 31, 23, 59, 59), 1, "crashlog_1 Jan 2000 0-00-00.txt" },
        { utc (2100, 3, 1, 0, 0, 0), -1, "crashlog_28 Feb 2100 23-59-59.txt" }, // no leap day in 2100
        { 0, -1, "crashlog_31 Dec 1969 23-59-59.txt" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (crash_log_name (c.utc, c.offset), c.expected) << c.expected;

    // The handler formats by hand what JUCE's local time text gives outside a signal handler.
    for (std::time_t t = utc (1971, 1, 1, 0, 0, 0); t < utc (2099, 1, 1, 0, 0, 0); t += 86400 * 367 + 3607 * 5 + 13)
    {
        const auto reference = juce::Time ((juce::int64) t * 1000).toString (true, true, true, true).replace (":", "-");
        EXPECT_EQ (crash_log_name (t, local_offset (t)), "crashlog_" + reference + ".txt");
    }

    // 20 bytes cannot hold a full name, so nothing is written and 0 is returned.
    char small[20];
    EXPECT_EQ (format_crash_log_name (0, 0, small, sizeof (small)), 0u);
}

TEST_F (CrashHandler, AFatalSignalLeavesACrashLogThenTheEarlierActionRuns)
{
    struct Case
    {
        const char* what;
        bool host_handler;       // the host installed a handler of its own before the plug-in
        int signal_number;
        const char* header;
    };
    const Case cases[] = {
        { "segmentation fault, default action", false, SIGSEGV, "Korv crashed: Exception 0xb\r\n" },
        { "segmentation fault, host handler", true, SIGSEGV, "Korv crashed: Exception 0xb\r\n" },
        { "floating-point error, host handler", true, SIGFPE, "Korv crashed: Exception 0x8\r\n" },
    };
    // Exiting with this code proves that the earlier action still ran after the crash log was
    // written.
    constexpr int host_handler_exit_code = 42;

    for (const auto& c : cases)
    {
        // Deleting the whole app-data tree checks that the handler creates the crash folder
        // itself.
        folders().appdata().deleteRecursively(); // the crash creates every missing folder
        log_file().replaceWithText ("earlier lines\r\n");

        // The name's second lies between before and after, so every second in that range is
        // accepted below.
        const auto before = realtime_seconds();
        const int status = run_in_child ([&] {
            if (c.host_handler)
                signal (c.signal_number, [] (int) { _exit (host_handler_exit_code); });
            install_crash_handler (crash_folder(), log_file());
            raise (c.signal_number);
            _exit (77); // the crash was swallowed
        });
        const auto after = realtime_seconds();

        if (c.host_handler)
        {
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == host_handler_exit_code) << c.what;
        }
        else
        {
           #if ! defined (__SANITIZE_ADDRESS__) // the sanitizer's own handler ends the process
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == c.signal_number) << c.what;
           #endif
        }

        const auto logs = crash_logs();
        ASSERT_EQ (logs.size(), 1) << c.what;
        juce::StringArray possible_names;
        for (auto t = before; t <= after; ++t)
            possible_names.add (crash_log_name (t, local_offset (t)));
        EXPECT_TRUE (possible_names.contains (logs[0].getFileName())) << logs[0].getFileName();

        const auto text = logs[0].loadFileAsString();
        // The first line carries the signal number in hex; the rest is a backtrace of at least
        // three lines, each ended by CR LF, with no bare line feed.
        EXPECT_TRUE (text.startsWith (c.header)) << c.what << ": " << text;
        const auto backtrace = text.fromFirstOccurrenceOf ("\r\n", false, false);
        EXPECT_TRUE (backtrace.endsWith ("\r\n")) << c.what;
        EXPECT_GE (juce::StringArray::fromLines (backtrace.trimEnd()).size(), 3) << c.what;
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << c.what << ": lone line feed";

        const auto log = log_file().loadFileAsString();
        EXPECT_TRUE (log.startsWith ("earlier lines\r\n")) << c.what;
        // The log file keeps its earlier lines and gains one line quoting the first backtrace
        // line.
        EXPECT_TRUE (log.contains (" [ STATIC ] (-) " + juce::StringArray::fromLines (backtrace)[0])) << c.what << ": " << log;
        // Deleting this log lets the next case again expect exactly one file.
        logs[0].deleteFile();
    }
}

TEST_F (CrashHandler, ASecondCrashInTheSameSecondAppendsAndNothingIsWrittenBeforeInstallation)
{
    const auto when = utc (2025, 2, 4, 9, 5, 3);
    // The first write comes before installation and leaves nothing; the next two share one second
    // and so one file name, so the bus crash is appended after the abort crash.
    const int status = run_in_child ([&] {
        write_crash_log (SIGSEGV, when, 0);
        install_crash_handler (crash_folder(), log_file());
        write_crash_log (SIGABRT, when, 0);
        write_crash_log (SIGBUS, when, 0);
    });
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    const auto logs = crash_logs();
    ASSERT_EQ (logs.size(), 1);
    EXPECT_EQ (logs[0].getFileName(), crash_log_name (when, local_offset (std::time (nullptr))));

    const auto text = logs[0].loadFileAsString();
    const auto abort_header = juce::String ("Korv crashed: Exception 0x6\r\n");
    const auto bus_header = "Korv crashed: Exception 0x" + juce::String::toHexString (SIGBUS) + "\r\n";
    EXPECT_TRUE (text.startsWith (abort_header));
    const auto second = text.indexOf (bus_header);
    // The bus entry starts after the whole abort entry, not just after its header.
    EXPECT_GT (second, abort_header.length() + 10); // after the first backtrace
    // No SIGSEGV entry exists, because that write came before installation.
    EXPECT_FALSE (text.contains ("0xb\r\n"));
}
}

namespace vexa::platform
{
namespace
{
    // Holds one action for each signal in fatal, in the same order.
    struct Actions
    {
        struct sigaction of[6];
    };
    constexpr int fatal[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS };

    // A null new action makes sigaction only read the current one.
    Actions current_actions()
    {
        Actions a {};
        for (int i = 0; i < 6; ++i)
            sigaction (fatal[i], nullptr, &a.of[i]);
        return a;
    }

    // The C library adds flags of its own when an action is set again; these are the ones a
    // handler's owner chooses.
    bool same_action (const struct sigaction& a, const struct sigaction& b)
    {
        constexpr int chosen = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER | SA_RESTART;
        return (void*) a.sa_sigaction == (void*) b.sa_sigaction && (a.sa_flags & chosen) == (b.sa_flags & chosen);
    }

    void host_own_handler (int) {}
}

// A plug-in library may be unloaded while the host lives on: once the last instance is gone, no
// fatal signal may lead into its code, and the host finds its own actions again.
TEST_F (CrashHandler, TheLastUserPutsBackTheEarlierActions)
{
    // The host's own SIGFPE handler is set first so that restoring has something to give back; the
    // previous handler is kept for cleanup.
    auto* const host_fpe = signal (SIGFPE, host_own_handler);
    const auto before = current_actions();

    struct Step { const char* what; bool install; bool result; bool ours; };
    // install returns true only for the first user and uninstall returns true only for the last;
    // ours says whether every action differs from the host's after that step.
    const Step steps[] = {
        { "first instance installs", true, true, true },
        { "second instance only counts", true, false, true },
        { "first of two goes", false, false, true },
        { "last goes and restores", false, true, false },
        { "one more release changes nothing", false, false, false },
        { "a reloaded library installs again", true, true, true },
        { "and restores again", false, true, false },
    };
    for (const auto& s : steps)
    {
        const bool result = s.install ? install_crash_handler (crash_folder(), log_file()) : uninstall_crash_handler();
        EXPECT_EQ (result, s.result) << s.what;
        const auto now = current_actions();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (! same_action (now.of[i], before.of[i]), s.ours) << s.what << ", signal " << fatal[i];
    }

    // Nothing is written once the handlers are gone.
    write_crash_log (SIGSEGV, std::time (nullptr), 0);
    // With no handler installed, writing leaves the folder empty.
    EXPECT_TRUE (crash_logs().isEmpty());

    // A handler installed over ours stays when ours is released.
    install_crash_handler (crash_folder(), log_file());
    // A handler that replaces ours on SIGILL must survive uninstall, while the others, such as
    // SIGFPE at index 3, are still restored.
    signal (SIGILL, host_own_handler);
    uninstall_crash_handler();
    struct sigaction ill {};
    sigaction (SIGILL, nullptr, &ill);
    EXPECT_EQ ((void*) ill.sa_handler, (void*) host_own_handler);
    EXPECT_TRUE (same_action (current_actions().of[3], before.of[3]));

    // Puts SIGILL (index 2) and SIGFPE back as they were before this test, so later tests see the
    // original actions.
    sigaction (SIGILL, &before.of[2], nullptr);
    signal (SIGFPE, host_fpe);
}
}
