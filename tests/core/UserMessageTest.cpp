/*
 * Tests how UserMessage emits through its _on_message signal, driving its countdown either by
 * calling timerCallback directly or by pumping the real message loop. A Display receiver turns
 * each emitted Msg into a short token, so a whole history compares as one joined string. The table
 * test replays sequences of info, error and tick operations and checks the full history after each
 * one. The last test builds the object in raw storage and lets a slot destroy it during an
 * emission.
 */
#include "core/UserMessage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace vexa
{
namespace
{
    // Records every emission. Its destructor calls unlink_all in the body, which runs before shown
    // is destroyed.
    struct Display : Receiver
    {
        explicit Display (UserMessage& m)
        {
            // Maps each Msg to a token. Error "E" gives "E!", info "I" gives "I", and any empty
            // text gives "''" with no "!". An empty error therefore looks the same as a clear.
            m._on_message.add_connection (this, [this] (UserMessage::Msg msg)
                                          { shown.add (msg.text.isEmpty() ? juce::String ("''") : msg.text + (msg.is_error ? "!" : "")); });
        }
        ~Display() override { unlink_all(); }

        juce::StringArray shown;  // "E!" error, "I" info, "''" cleared
    };
}

// The countdowns are driven tick by tick; each row checks every emission so far.
TEST (UserMessage, ErrorsTakePrecedenceAndMessagesRunOutOnTheirTicks)
{
    enum Kind { info, error, ticks };
    // shown is the expected history after this op, counted from the start of the sequence.
    struct Op { Kind kind; const char* text; int count; const char* shown; };
    struct Sequence { const char* what; std::vector<Op> ops; };

    // In these rows an error clears on the 21st tick after it was set and an info on the 11th. In
    // the first row the info arrives after tick 15 and 5 ticks pass under the error, leaving 6.
    // Tick 21 shows it without counting, and ticks 22 to 27 use up the 6, so it clears on tick 27.
    const Sequence sequences[] = {
        { "an info due when the error ends comes back; its countdown rests on that tick",
          { { error, "E", 0, "E!" }, { ticks, "", 15, "E!" }, { info, "I", 0, "E!" }, { ticks, "", 5, "E!" },
            { ticks, "", 1, "E!|I" }, { ticks, "", 5, "E!|I" }, { ticks, "", 1, "E!|I|''" } } },
        { "an info that runs out under the error is never shown",
          { { error, "E", 0, "E!" }, { info, "I", 0, "E!" }, { ticks, "", 20, "E!" }, { ticks, "", 1, "E!|''" } } },
        { "an empty error lets infos through and clears them when it ends",
          { { error, "", 0, "''" }, { info, "x", 0, "''|x" }, { ticks, "", 20, "''|x" }, { ticks, "", 1, "''|x|''" } } },
        { "a second error replaces the first and restarts the countdown",
          { { error, "A", 0, "A!" }, { ticks, "", 10, "A!" }, { error, "B", 0, "A!|B!" }, { ticks, "", 20, "A!|B!" },
            { ticks, "", 1, "A!|B!|''" } } },
        { "the same info again is shown again and restarts its countdown",
          { { info, "I", 0, "I" }, { ticks, "", 5, "I" }, { info, "I", 0, "I|I" }, { ticks, "", 10, "I|I" }, { ticks, "", 1, "I|I|''" } } },
        { "with nothing shown, ticks emit nothing", { { ticks, "", 30, "" } } },
    };

    // Each sequence gets a fresh message and receiver, so no countdown or history carries over
    // from the row before.
    for (auto& sequence : sequences)
    {
        UserMessage message;
        // Declared after message so it is destroyed first and drops its connection while the
        // message still exists.
        Display display (message);

        for (size_t i = 0; i < sequence.ops.size(); ++i)
        {
            const auto& op = sequence.ops[i];
            switch (op.kind)
            {
                case info: message.show_info (op.text); break;
                case error: message.show_error (op.text); break;
                case ticks:
                    for (int t = 0; t < op.count; ++t)
                        message.timerCallback();
                    break;
            }
            // The op index locates which step of the row broke the history.
            EXPECT_EQ (display.shown.joinIntoString ("|"), op.shown) << sequence.what << ", op " << i;
        }
    }
}

TEST (UserMessage, TheTimerCountsDownOnTheMessageLoop)
{
    UserMessage message;
    // With no error ticks to count down, the clear depends only on the timer firing on the loop
    // within the pumped span.
    message.error_ticks = 0;
    Display display (message);

    message.show_error ("E");
    EXPECT_TRUE (message.isTimerRunning());

    test::pump_message_loop (1200);
    EXPECT_EQ (display.shown.joinIntoString ("|"), "E!|''");
}
}

namespace vexa
{
// A slot that closes what owns the messages (the editor going away) destroys the object inside
// the emission; nothing may be written to it afterwards. The object lives in storage that the
// slot fills with a pattern, different in every byte, once it is gone, so any later write shows.
TEST (UserMessage, ASlotMayDestroyTheMessagesWhileTheyAreShown)
{
    struct Case { const char* what; bool error; };
    const Case cases[] = { { "info", false }, { "error", true } };
    for (const auto& c : cases)
    {
        // Raw storage lets the test own the bytes, so writes made after the destructor stay
        // visible.
        alignas (UserMessage) unsigned char storage[sizeof (UserMessage)];
        auto* message = new (storage) UserMessage();
        Receiver closer;
        bool closed = false;
        // The slot destroys the object and then overwrites its bytes. Because 7 is odd, i * 7 + 1
        // repeats only every 256 bytes.
        message->_on_message.add_connection (&closer, [&] (UserMessage::Msg)
        {
            message->~UserMessage();
            for (size_t i = 0; i < sizeof (storage); ++i)
                storage[i] = (unsigned char) (i * 7 + 1);
            closed = true;
        });

        if (c.error)
            message->show_error ("gone");
        else
            message->show_info ("gone");

        // ASSERT stops the case here if the slot never ran.
        ASSERT_TRUE (closed) << c.what;
        for (size_t i = 0; i < sizeof (storage); ++i)
            ASSERT_EQ (storage[i], (unsigned char) (i * 7 + 1)) << c.what << ": byte " << i << " written after the object was destroyed";
        // closer is a plain Receiver with no destructor of its own shown here, so its links are
        // dropped by hand.
        closer.unlink_all();
    }
}
}
