/*
 * Tests PluginLog, which keeps one log file in the maker's appdata folder. Creating a log writes a
 * banner and a system header, open_instance and close_instance write load and close lines, and
 * destroying the log writes a detach line. Logging objects carry an instance id and write through
 * the log. log_static and the other free functions write STATIC lines through the current log, or
 * drop them when no log exists. The fixture reads the file back and strips each line's time stamp
 * so lines compare as plain text.
 */
#include "core/Logging.h"
#include "core/PluginLog.h"
#include "core/SimdCheck.h"
#include "ids/ProductConstants.h"
#include "platform/KnownFolders.h"
#include "support/TestEnvironment.h"

#include <array>
#include <atomic>
#include <regex>
#include <thread>

namespace vexa
{
namespace
{
    // Row of 52 '#' that every error line ends with.
    const juce::String hashes = juce::String::repeatedString ("#", 52);

    juce::StringArray text_lines (std::initializer_list<juce::String> texts)
    {
        juce::StringArray result;
        for (auto& t : texts)
            result.add (t);
        return result;
    }

    class PluginLogTest : public test::UserFoldersTest
    {
    protected:
        static juce::File log_file() { return platform::appdata_root().getChildFile ("Quillmar/Ombrex_logfile.txt"); }

        static juce::StringArray lines()
        {
            juce::StringArray result;
            // Trailing empty entries are removed so the last entry is the last written line, which
            // the detach test reads.
            result.addLines (log_file().loadFileAsString());
            while (! result.isEmpty() && result[result.size() - 1].isEmpty())
                result.remove (result.size() - 1);
            return result;
        }

        // A line's text behind its time stamp, which must have the required form.
        static juce::String after_stamp (const juce::String& line)
        {
            // The stamp has no leading zero on day or hour, a three-letter month, three-digit
            // milliseconds and one trailing space, e.g. "5 Mar 2024 9:07:03.005 ".
            static const std::regex stamp (R"(^\d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}\.\d{3} )");
            std::smatch m;
            const auto text = line.toStdString();
            if (! std::regex_search (text, m, stamp))
                return "<no time stamp> " + line;
            return line.substring ((int) m.length (0));
        }

        // first counts from the top of the file. Tests record lines().size() before acting so they
        // compare only what their actions added.
        static juce::StringArray texts_from (int first)
        {
            juce::StringArray result;
            const auto all = lines();
            for (int i = first; i < all.size(); ++i)
                result.add (after_stamp (all[i]));
            return result;
        }
    };

    using PluginLogThreadTest = PluginLogTest;
}

TEST_F (PluginLogTest, AFreshLogWritesBannerHeaderAndLoadLineInTheMakersFolder)
{
    PluginLog log;
    log.open_instance();

    ASSERT_TRUE (log_file().existsAsFile());
    EXPECT_EQ (log.get_log_file(), log_file());

    const auto text = log_file().loadFileAsString();
    // The banner opens with an empty line and a row of 58 stars, and its lines end in CRLF.
    const auto banner = "\r\n" + juce::String::repeatedString ("*", 58) + "\r\n" + "Logfile for the audio plugin Ombrex by "
                        + MAKER_WEB_LINK + "\r\nLog started: ";
    EXPECT_TRUE (text.startsWith (banner)) << text;
    // The start time has no milliseconds and uses am/pm, unlike the per-line stamps, and is
    // followed by an empty line.
    EXPECT_TRUE (std::regex_search (text.toStdString(), std::regex (R"(Log started: \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}[ap]m\r\n\r\n)")));

    const auto& desc = log.get_host_description();
    const auto tag = PluginLog::make_host_tag (desc);
    using S = juce::SystemStats;
    const auto expected = text_lines ({
        "[] Juce   : " + S::getJUCEVersion(),
        "[] Version: Ombrex 1.05",
        "[] Build  : Release",
        "[] System : " + S::getOperatingSystemName() + " " + S::getOperatingSystemName() + " (Desktop) with "
            + juce::String (S::getNumCpus()) + " cores running at " + juce::String (S::getCpuSpeedInMegahertz()) + " Mhz",
        "[] CPU    : " + S::getCpuModel() + " " + S::getCpuVendor(),
        "MEMORY",
        "[] SIMD   : " + describe_plugin_simd(),
        "[] SIMD   : " + describe_cpu_simd(),
        "[] SIMD   : CPU is compatible with the plugin variant.",
        "[] Host   : " + desc + " referred to as " + tag,
        "[" + tag + "] Load instance (1) ... now 1 plugin(s) open in " + desc,
    });
    // Skips the first five lines (the empty line, stars, title, start time and the empty line
    // after it), none of which carry a stamp.
    const auto got = texts_from (5);
    ASSERT_EQ (got.size(), expected.size()) << got.joinIntoString ("\n");
    for (int i = 0; i < expected.size(); ++i)
    {
        // Memory size differs between machines, so only its form is checked: a positive whole
        // number of megabytes.
        if (expected[i] == "MEMORY")
            EXPECT_TRUE (std::regex_match (got[i].toStdString(), std::regex (R"(\[\] Memory : [1-9]\d* Megabyte)"))) << got[i];
        else
            EXPECT_EQ (got[i], expected[i]);
    }
    EXPECT_EQ (log.get_host_tag(), tag);
}

TEST_F (PluginLogTest, InstancesGetRunningIdsAndOpenCounts)
{
    PluginLog log;
    const auto& desc = log.get_host_description();
    const auto start = lines().size();

    const int first = log.open_instance();
    const int second = log.open_instance();
    // Ids keep counting after closes: the third open gets 3 even though no instance is open then,
    // while the open count falls to 0 and rises back to 1.
    log.close_instance (first);
    log.close_instance (second);
    const int third = log.open_instance();
    EXPECT_EQ (juce::Array<int> ({ first, second, third }), juce::Array<int> ({ 1, 2, 3 }));

    const auto tag = "[" + log.get_host_tag() + "] ";
    EXPECT_EQ (texts_from (start), text_lines ({
        tag + "Load instance (1) ... now 1 plugin(s) open in " + desc,
        tag + "Load instance (2) ... now 2 plugin(s) open in " + desc,
        tag + "(1) Close instance ... now 1 plugin(s) open in " + desc,
        tag + "(2) Close instance ... now 0 plugin(s) open in " + desc,
        tag + "Load instance (3) ... now 1 plugin(s) open in " + desc,
    }));
}

TEST_F (PluginLogTest, LineFormsOfInstancesStaticCodeAndErrors)
{
    PluginLog log;
    const auto start = lines().size();
    const auto tag = "[" + log.get_host_tag() + "] ";
    {
        // The Logging is built from the id that open_instance returns, 1 here; that open's load
        // line is written before the lines under test.
        const Logging owner (log.open_instance(), true);
        const Logging copy (owner);
        // An id of -1 leaves out the id part, while 0 is still printed as (0).
        log.log ("no id", -1);
        log.log ("zero", 0);
        copy.log ("from the copy");
        owner.log_error ("x");
        // Static lines carry the STATIC tag and (-) in place of an id, and their arguments are
        // joined with spaces, so the float prints as 0.5.
        log_static ("Section", 2, 0.5f);
        log_static_error ("x");
        log_info2 ("a", "b");
        log_info3 ("a", "b", "c");
        log_read_section_failed ("why");
    }

    // start + 1 skips the load line written by open_instance. Instance errors read "ERROR - "
    // while static ones read "ERROR: ".
    EXPECT_EQ (texts_from (start + 1), text_lines ({
        tag + "no id",
        tag + "(0) zero",
        tag + "(1) from the copy",
        tag + "(1) ERROR - x " + hashes,
        "[ STATIC ] (-) Section 2 0.5",
        "[ STATIC ] (-) ERROR: x " + hashes,
        "[ STATIC ] (-) a b",
        "[ STATIC ] (-) a b c",
        "[ STATIC ] (-) ERROR: Cant read section as reading value tree failed. why " + hashes,
        // Only the owner closes the instance; the copy leaves it open.
        tag + "(1) Close instance ... now 0 plugin(s) open in " + log.get_host_description(),
    }));
}

TEST_F (PluginLogTest, StaticLinesWithoutALogAreDroppedAndTheLastLineIsTheDetach)
{
    // No PluginLog exists yet, so this line is dropped and no file is created.
    log_static ("before");
    EXPECT_FALSE (log_file().exists());
    juce::String detach;
    {
        PluginLog log;
        // Constructing a PluginLog makes it current, and destroying it leaves no current log,
        // since none existed before in this test.
        EXPECT_EQ (PluginLog::get_current(), &log);
        detach = "[" + log.get_host_tag() + "] Detach from " + log.get_host_description();
    }
    EXPECT_EQ (PluginLog::get_current(), nullptr);
    log_static_error ("after");
    // With the log gone, both static errors and instance lines are dropped, so the detach line
    // written on destruction stays last.
    Logging (7, false).log ("after");

    const auto all = lines();
    EXPECT_EQ (after_stamp (all[all.size() - 1]), detach);
    EXPECT_FALSE (log_file().loadFileAsString().contains ("before"));
    EXPECT_FALSE (log_file().loadFileAsString().contains ("after"));
}

// Logs may go in any order (a test rig replaced by a new one, instances closed as the host
// likes): the current log is always the latest one still alive, and the one from before once
// all of them are gone, never one that has been destroyed.
TEST_F (PluginLogTest, TheCurrentLogIsTheLatestLiveOneInAnyOrderOfClosing)
{
    struct Case
    {
        const char* what;
        std::array<int, 3> closing_order;
    };
    const Case cases[] = {
        { "reverse of making", { 2, 1, 0 } },
        { "order of making", { 0, 1, 2 } },
        { "middle first", { 1, 0, 2 } },
        { "middle last", { 0, 2, 1 } },
    };

    // The log that was current before the test, possibly nullptr, is what get_current must return
    // once all three logs are destroyed.
    auto* const before = PluginLog::get_current();
    for (auto& c : cases)
    {
        std::array<std::unique_ptr<PluginLog>, 3> logs;
        for (auto& l : logs)
            l = std::make_unique<PluginLog>();
        for (int i : c.closing_order)
        {
            logs[(size_t) i].reset();
            // Expected is the last-made log still alive, found by scanning in making order, or
            // before if none is left.
            PluginLog* expected = before;
            for (auto& l : logs)
                if (l != nullptr)
                    expected = l.get();
            EXPECT_EQ (PluginLog::get_current(), expected) << c.what << ", after closing log " << i;
        }
    }
}

TEST_F (PluginLogTest, AnOldFileIsCutToItsTailAtALineBreak)
{
    struct Case
    {
        const char* what;
        juce::String old_text;
        juce::String kept;  // the part of the old text that must start the file
    };
    const auto filler = [] (int n, char c) { return juce::String::repeatedString (juce::String::charToString (c), n); };
    // The byte limit is 100000. Case 1 is "a\n" plus 99998 bytes, exactly 100000, and stays whole.
    // Case 2 is 100001 bytes, so the cut starts at byte 1 ('b'); the first break from there is the
    // '\r' at byte 2. Case 3 has its '\n' exactly at byte 1. Case 4 is 100007 bytes with no break
    // after byte 7, so it is left whole.
    const Case cases[] = {
        { "exactly the limit stays whole", "a\n" + filler (99998, 'b'), "a\n" + filler (99998, 'b') },
        { "one byte over starts at the first break from byte 1", "ab\r\n" + filler (99997, 'c'), "\r\n" + filler (99997, 'c') },
        { "a break exactly at the cut position is kept", "a\n" + filler (99999, 'c'), "\n" + filler (99999, 'c') },
        { "no break behind the cut leaves the file whole", "a\n" + filler (100005, 'd'), "a\n" + filler (100005, 'd') },
    };

    for (auto& c : cases)
    {
        log_file().getParentDirectory().createDirectory();
        // The text is written as-is: no line-break conversion and no byte order mark, so the byte
        // counts above hold on disk.
        ASSERT_TRUE (log_file().replaceWithText (c.old_text, false, false, nullptr));
        {
            // Constructing the log alone trims the old file and appends the banner.
            PluginLog log;
        }
        const auto text = log_file().loadFileAsString();
        // The new banner's empty line and stars must directly follow the kept part.
        EXPECT_TRUE (text.startsWith (c.kept + "\r\n****")) << c.what;
        log_file().deleteFile();
    }
}

// Lines from several threads at once each reach the file whole.
TEST_F (PluginLogThreadTest, ThreadsWriteWholeLinesSideBySide)
{
    PluginLog log;
    const Logging instance (log.open_instance(), true);
    constexpr int lines_per_writer = 200;

    // One writer goes through the instance's Logging and one through the static path, both at the
    // same time.
    std::thread instance_writer ([&] { for (int i = 0; i < lines_per_writer; ++i) instance.log ("instance line " + juce::String (i)); });
    std::thread static_writer ([&] { for (int i = 0; i < lines_per_writer; ++i) log_static ("static line", i); });
    instance_writer.join();
    static_writer.join();

    const auto text = log_file().loadFileAsString();
    for (int i = 0; i < lines_per_writer; ++i)
    {
        // The search key includes the line's end and CRLF, so a line split or interleaved by the
        // other thread fails the check.
        EXPECT_TRUE (text.contains ("] (1) instance line " + juce::String (i) + "\r\n")) << i;
        EXPECT_TRUE (text.contains (" [ STATIC ] (-) static line " + juce::String (i) + "\r\n")) << i;
    }
}

// A static line from another thread while a log is being built or taken down is dropped, never
// written through a log without its file writer, and never lands inside the header.
TEST_F (PluginLogThreadTest, StaticLinesWhileTheLogComesAndGoesAreSafe)
{
    std::atomic<bool> stop { false };
    // This thread calls log_static through every round, so some calls arrive while a PluginLog is
    // being constructed or destroyed.
    std::thread static_writer ([&] { while (! stop.load()) log_static ("early"); });

    for (int round = 0; round < 20; ++round)
    {
        {
            PluginLog log;
        }
        const auto all = lines();
        // The file is deleted at the end of each round, so the first header line found belongs to
        // this round.
        int first_header = -1;
        for (int i = 0; i < all.size() && first_header < 0; ++i)
            if (all[i].contains ("] Juce   : "))
                first_header = i;
        ASSERT_GE (first_header, 0) << round;
        // From the first header line up to the Host line no STATIC line may appear; lines after it
        // are allowed.
        for (int i = first_header; i < all.size(); ++i)
        {
            if (all[i].contains ("] Host   : "))
                break;
            EXPECT_FALSE (all[i].contains ("[ STATIC ]")) << round << ": " << all[i];
        }
        log_file().deleteFile();
    }
    stop = true;
    static_writer.join();
}

TEST (PluginLog, HostTagsAndTimeStamps)
{
    // The tag depends only on the description, so the same host gets the same tag in every run;
    // the tag is not always eight characters long, as "abc" shows.
    EXPECT_EQ (PluginLog::make_host_tag ("ProTools"), "C7222F4E");
    EXPECT_EQ (PluginLog::make_host_tag ("abc"), "17862");

    struct Case { int millis; const char* expected; };
    // juce::Time counts months from 0, so month 2 prints as Mar, and the last argument asks for
    // local time. Milliseconds are padded to three digits, so 5 becomes .005.
    const Case cases[] = { { 5, "5 Mar 2024 9:07:03.005" }, { 45, "5 Mar 2024 9:07:03.045" }, { 0, "5 Mar 2024 9:07:03.000" } };
    for (auto& c : cases)
        EXPECT_EQ (PluginLog::make_time_stamp (juce::Time (2024, 2, 5, 9, 7, 3, c.millis, true)), c.expected);
    // Month 11 prints as Dec, and the hour uses the 24-hour clock: 21, not 9pm.
    EXPECT_EQ (PluginLog::make_time_stamp (juce::Time (2024, 11, 25, 21, 30, 59, 999, true)), "25 Dec 2024 21:30:59.999");
}
}
