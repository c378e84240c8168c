/*
 * Installs handlers for the fatal signals that write a crash log and a backtrace.
 * install_crash_handler fills the file-scope HandlerState (paths, UTC offset, saved actions)
 * before any handler is set, so the handler only reads it, and a mutex-guarded user count lets
 * only the first install and the last uninstall touch the signal actions. On a signal,
 * _on_fatal_signal calls write_crash_log, which builds the file name and text in fixed buffers
 * with Text and to_local_time and writes them with open and write. It then restores the saved
 * action and raises the signal again.
 */
#include "platform/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::platform
{
namespace
{
    // The same order indexes state.previous, so index_of maps a signal number to its saved action.
    constexpr int fatal_signals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS };
    constexpr int signal_count = (int) std::size (fatal_signals);
    constexpr int max_frames = 128;
    // 256 * 1024 bytes; it must hold write_crash_log's frames, which include two PATH_MAX arrays
    // and the backtrace frame array.
    constexpr std::size_t alternate_stack_size = 256 * 1024;

    // Written once by the installing thread before any handler exists; read-only afterwards.
    struct HandlerState
    {
        // Empty turns write_crash_log into a no-op; install leaves it empty when the path is empty
        // or too long.
        char crash_folder[PATH_MAX] = {};
        // Empty means the time stamp and backtrace go to no log file.
        char log_file[PATH_MAX] = {};
        // Fixed at install so the handler never consults the time zone; e.g. 3600 for a zone one
        // hour east of UTC.
        long utc_offset_seconds = 0;
        // The actions replaced at install, put back by the handler before it re-raises and by the
        // last uninstall.
        struct sigaction previous[signal_count] = {};
    };

    HandlerState state;
    // Set only after state is complete, so a direct write_crash_log call sees either nothing or
    // finished paths.
    std::atomic<bool> installed { false };

    // Every plug-in instance in the process holds the handlers once; the last one to let go puts
    // back what was there before, since the handler's code leaves with the unloaded library.
    std::mutex users_lock;
    int users = 0;

    // A small text builder over a fixed buffer; it drops what does not fit and remembers that.
    struct Text
    {
        char* out;
        std::size_t size;
        std::size_t length = 0;
        // Once set it stays set; finish then reports 0 although the kept prefix is still in out.
        bool overflow = false;

        void add (char c) noexcept
        {
            // Keeps the last byte for the terminating zero: with size 8 at most 7 characters are
            // stored.
            if (length + 1 < size)
                out[length++] = c;
            else
                overflow = true;
        }
        void add (const char* text) noexcept
        {
            while (*text != 0)
                add (*text++);
        }
        void add_number (unsigned long value, unsigned base, int min_digits) noexcept
        {
            char digits[32];
            int count = 0;
            do
            {
                // Digits come out least significant first and are emitted in reverse below; 11 in
                // base 16 gives "b", 5 with min_digits 2 gives "05".
                digits[count++] = "0123456789abcdef"[value % base];
                value /= base;
            } while (value != 0 && count < (int) sizeof (digits));
            while (count < min_digits)
                digits[count++] = '0';
            while (count > 0)
                add (digits[--count]);
        }
        std::size_t finish() noexcept
        {
            if (size > 0)
                out[length] = 0;
            // Callers test for 0 to learn that the text was cut.
            return overflow ? 0 : length;
        }
    };

    struct LocalTime
    {
        long long year;
        unsigned month, day, hours, minutes, seconds;
    };

    // Days since 1970-01-01 to a civil date (proleptic Gregorian), without the time zone
    // database that localtime would lock.
    LocalTime to_local_time (std::time_t utc_seconds, long utc_offset_seconds) noexcept
    {
        const long long t = (long long) utc_seconds + utc_offset_seconds;
        long long days = t / 86400;
        long long rest = t % 86400;
        // Division truncates toward zero, so a negative time gives a negative remainder; moving
        // one day back makes rest 0..86399. Example: t = -1 gives days 0 and rest -1, corrected to
        // day -1 at 86399 s, which is 31 Dec 1969 23:59:59.
        if (rest < 0)
        {
            rest += 86400;
            --days;
        }

        // Counts from a day where years begin on 1 March, so the leap day ends each year; month
        // and year are shifted back below. Worked: t = 0 gives days 719468, era 4, day_of_era
        // 135080, year_of_era 369, day_of_year 306, shifted_month 10, month 1, year 369 + 1600 + 1
        // = 1970, day 1.
        days += 719468;
        // 146097 is the number of days in 400 Gregorian years; negative counts are rounded down
        // rather than toward zero.
        const long long era = (days >= 0 ? days : days - 146096) / 146097;
        const auto day_of_era = (unsigned) (days - era * 146097);
        // Takes out the leap days within the era so that plain division by 365 gives the year in
        // the 400-year cycle, 0..399.
        const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
        const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
        const unsigned shifted_month = (5 * day_of_year + 2) / 153;
        // Shifted months count from March: 0 is March, 10 January, 11 February.
        const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;

        LocalTime local;
        // January and February belong to the next calendar year of a March-based year.
        local.year = (long long) year_of_era + era * 400 + (month <= 2 ? 1 : 0);
        local.month = month;
        local.day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
        local.hours = (unsigned) (rest / 3600);
        local.minutes = (unsigned) (rest / 60 % 60);
        local.seconds = (unsigned) (rest % 60);
        return local;
    }

    // As JUCE's Time::toString (date, time, seconds, 24 hours): "9 Mar 2024 13:05:09", with the
    // given separator in the time.
    void add_date_time (Text& text, const LocalTime& t, char separator) noexcept
    {
        static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
        text.add_number (t.day, 10, 1);
        text.add (' ');
        // The modulo keeps the index inside the table even for a month outside 1..12.
        text.add (months[(t.month - 1) % 12]);
        text.add (' ');
        if (t.year < 0)
            text.add ('-');
        // Written as sign plus magnitude, since add_number takes unsigned values.
        text.add_number ((unsigned long) (t.year < 0 ? -t.year : t.year), 10, 1);
        text.add (' ');
        text.add_number (t.hours, 10, 1);
        text.add (separator);
        text.add_number (t.minutes, 10, 2);
        text.add (separator);
        text.add_number (t.seconds, 10, 2);
    }

    void write_all (int fd, const char* data, std::size_t length) noexcept
    {
        // A negative descriptor, as left by a failed open, makes this a no-op, so callers need no
        // checks.
        while (fd >= 0 && length > 0)
        {
            const auto written = ::write (fd, data, length);
            if (written < 0 && errno == EINTR)
                continue;
            // Other errors, or a write of zero bytes, abandon the rest instead of looping; partial
            // writes continue with the remainder.
            if (written <= 0)
                return;
            data += written;
            length -= (std::size_t) written;
        }
    }

    void write_all (int fd, const Text& text) noexcept
    {
        // Writes the stored characters, so an overflowed text is written cut short rather than
        // dropped.
        write_all (fd, text.out, text.length);
    }

    // backtrace_symbols_fd ends lines with a bare line feed; the crash log and the log file use CR LF.
    void write_with_crlf (int fd, const char* data, std::size_t length) noexcept
    {
        // Example: "ab\ncd" writes "ab", CR LF, then "cd", which has no line end and is written as
        // is.
        std::size_t start = 0;
        for (std::size_t i = 0; i < length; ++i)
        {
            if (data[i] != '\n')
                continue;
            write_all (fd, data + start, i - start);
            write_all (fd, "\r\n", 2);
            start = i + 1;
        }
        write_all (fd, data + start, length - start);
    }

    // Each frame's symbol line passes through a pipe so that it can be rewritten without the heap.
    void write_backtrace (int file_fd, int log_fd) noexcept
    {
        void* frames[max_frames];
        const int count = backtrace (frames, max_frames);

        int pipe_fds[2];
        // Without a pipe the frames go straight to the outputs with their bare line feeds.
        const bool piped = pipe (pipe_fds) == 0;
        if (piped)
            fcntl (pipe_fds[0], F_SETFL, O_NONBLOCK);

        for (int i = 0; i < count; ++i)
        {
            if (! piped)
            {
                for (int fd : { file_fd, log_fd })
                    if (fd >= 0)
                        backtrace_symbols_fd (frames + i, 1, fd);
                continue;
            }

            backtrace_symbols_fd (frames + i, 1, pipe_fds[1]);
            char buffer[512];
            ssize_t got;
            // Each line feed is converted on its own, so a line split across two 512-byte chunks
            // still comes out right.
            while ((got = ::read (pipe_fds[0], buffer, sizeof (buffer))) > 0)
                for (int fd : { file_fd, log_fd })
                    write_with_crlf (fd, buffer, (std::size_t) got);
        }

        if (piped)
        {
            ::close (pipe_fds[0]);
            ::close (pipe_fds[1]);
        }
    }

    void make_folder_with_parents (const char* path) noexcept
    {
        char partial[PATH_MAX];
        std::size_t i = 0;
        for (; path[i] != 0 && i + 1 < sizeof (partial); ++i)
        {
            // Each slash after the first character ends a parent, which is created from the
            // partial path; "/a/b/c" makes "/a", "/a/b", then "/a/b/c".
            if (path[i] == '/' && i > 0)
            {
                partial[i] = 0;
                ::mkdir (partial, 0755);
            }
            partial[i] = path[i];
        }
        partial[i] = 0;
        ::mkdir (partial, 0755);
    }

    int index_of (int signal_number) noexcept
    {
        for (int i = 0; i < signal_count; ++i)
            if (fatal_signals[i] == signal_number)
                return i;
        return -1;
    }

    void _on_fatal_signal (int signal_number, siginfo_t*, void*)
    {
        // Saved because the calls below may change errno, which the interrupted code may read
        // after the handler returns.
        const int saved_errno = errno;

        timespec now {};
        clock_gettime (CLOCK_REALTIME, &now);
        write_crash_log (signal_number, now.tv_sec, (int) (now.tv_nsec / 1000000));

        if (const int i = index_of (signal_number); i >= 0)
            sigaction (signal_number, &state.previous[i], nullptr);

        errno = saved_errno;
        // Pending until this handler returns; a fault then meets the restored action again.
        raise (signal_number);
    }

    bool copy_path (const juce::File& file, char* out, std::size_t size)
    {
        const auto path = file.getFullPathName();
        const auto bytes = path.getNumBytesAsUTF8();
        // bytes + 1 leaves room for the terminating zero.
        if (path.isEmpty() || bytes + 1 > size)
            return false;
        path.copyToUTF8 (out, size);
        return true;
    }

    void use_alternate_stack_for_this_thread()
    {
        stack_t current {};
        // An alternate stack that is already enabled is kept.
        if (sigaltstack (nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
            return; // the host brought its own

        // Kept for the life of the process: the handler may run on it at any moment.
        stack_t stack {};
        // Without a separate stack a handler for a stack overflow has no room to run; if malloc
        // fails the thread keeps none.
        stack.ss_sp = std::malloc (alternate_stack_size);
        stack.ss_size = alternate_stack_size;
        if (stack.ss_sp != nullptr)
            sigaltstack (&stack, nullptr);
    }
}

std::size_t format_crash_log_name (std::time_t utc_seconds, long utc_offset_seconds, char* out, std::size_t size) noexcept
{
    Text text { out, size };
    text.add ("crashlog_");
    // Example: utc 0 with offset 0 gives "crashlog_1 Jan 1970 0-00-00.txt".
    add_date_time (text, to_local_time (utc_seconds, utc_offset_seconds), '-');
    text.add (".txt");
    return text.finish();
}

void write_crash_log (int code, std::time_t seconds, int milliseconds) noexcept
{
    if (! installed.load() || state.crash_folder[0] == 0)
        return;

    char header_buffer[64];
    Text header { header_buffer, sizeof (header_buffer) };
    header.add ("Korv crashed: Exception 0x");
    // A negative code shows as its unsigned int value rather than with a minus sign.
    header.add_number ((unsigned long) (unsigned) code, 16, 1);
    header.add ("\r\n");
    header.finish();

    char name[128];
    char path_buffer[PATH_MAX];
    Text path { path_buffer, sizeof (path_buffer) };
    // A name that does not fit leaves path empty, so no crash file is written while the log file
    // still is.
    if (format_crash_log_name (seconds, state.utc_offset_seconds, name, sizeof (name)) > 0)
    {
        path.add (state.crash_folder);
        path.add ('/');
        path.add (name);
    }

    int file_fd = -1;
    // A path that overflowed PATH_MAX also gives 0: no folder is created and no file opened.
    if (path.finish() > 0)
    {
        make_folder_with_parents (state.crash_folder);
        file_fd = ::open (path_buffer, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    // Opened without O_CREAT, so a log file that does not exist yet stays absent.
    const int log_fd = state.log_file[0] != 0 ? ::open (state.log_file, O_WRONLY | O_APPEND | O_CLOEXEC) : -1;

    write_all (file_fd, header);

    // The log's static-line form: local time with milliseconds, then the static marker.
    char stamp_buffer[96];
    Text stamp { stamp_buffer, sizeof (stamp_buffer) };
    add_date_time (stamp, to_local_time (seconds, state.utc_offset_seconds), ':');
    stamp.add ('.');
    // Padded to three digits: 7 gives ".007".
    stamp.add_number ((unsigned long) milliseconds % 1000, 10, 3);
    stamp.add (" [ STATIC ] (-) ");
    stamp.finish();
    write_all (log_fd, stamp);

    // The backtrace follows the header in the crash file and the stamp in the log file, so the
    // first frame shares the stamp's line there.
    write_backtrace (file_fd, log_fd);

    if (file_fd >= 0)
        ::close (file_fd);
    if (log_fd >= 0)
        ::close (log_fd);
}

bool install_crash_handler (const juce::File& crash_folder, const juce::File& log_file)
{
    const std::lock_guard<std::mutex> hold (users_lock);
    // Only the first user sets things up; later users only raise the count.
    if (users++ > 0)
        return false;

    // A path that cannot be stored leaves the field empty, which disables that output instead of
    // writing to a cut path.
    if (! copy_path (crash_folder, state.crash_folder, sizeof (state.crash_folder)))
        state.crash_folder[0] = 0;
    if (! copy_path (log_file, state.log_file, sizeof (state.log_file)))
        state.log_file[0] = 0;

    // Daylight-saving changes after this point shift crash log names by an hour; reading the
    // time zone inside the handler is not safe.
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    // tm_gmtoff is seconds east of UTC, e.g. 3600 for UTC+1; 0 when the local time cannot be read.
    state.utc_offset_seconds = localtime_r (&now, &local) != nullptr ? local.tm_gmtoff : 0;

    // The first backtrace loads the unwinder library, which allocates; the handler must not.
    void* warm_up[4];
    backtrace (warm_up, 4);

    // Set up before the handlers, so a fault on this thread right after installation already runs
    // on it.
    use_alternate_stack_for_this_thread();
    installed.store (true);

    for (int i = 0; i < signal_count; ++i)
    {
        struct sigaction action {};
        action.sa_sigaction = _on_fatal_signal;
        sigemptyset (&action.sa_mask);
        // SA_RESETHAND puts back the default action on entry, so a fault inside the handler ends
        // the process instead of entering it again.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigaction (fatal_signals[i], &action, &state.previous[i]);
    }
    return true;
}

bool uninstall_crash_handler()
{
    const std::lock_guard<std::mutex> hold (users_lock);
    // Calls beyond the installs leave the count at 0 instead of going negative.
    if (users == 0 || --users > 0)
        return false;

    for (int i = 0; i < signal_count; ++i)
    {
        // A handler that someone installed over ours stays; it already chains to whatever it saw.
        struct sigaction current {};
        // Only a handler that is still this one is replaced.
        if (sigaction (fatal_signals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0
            && current.sa_sigaction == _on_fatal_signal)
            sigaction (fatal_signals[i], &state.previous[i], nullptr);
    }
    installed.store (false);
    return true;
}
}
