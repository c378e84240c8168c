/*
 * Tests Signal and Receiver. A signal keeps an ordered list of connections, each tied to a
 * receiver and given an id, and emit calls the live slots in that order, returning a BailoutState.
 * Receivers and signals each track their partners, so destroying either end removes the links that
 * end took part in. The cases cover slots that destroy the owner, emit again, connect or destroy
 * receivers mid-emission, how arguments are passed, and the async forms, which run at once on the
 * message thread and post from other threads.
 */
#include "core/Signal.h"
#include "support/AllocationCounter.h"
#include "support/TestEnvironment.h"

#include <juce_data_structures/juce_data_structures.h>

#include <thread>

namespace vexa
{
namespace
{
    // The emitting end for the interference cases; the test holds it in a unique_ptr so a slot can
    // destroy it during an emission.
    struct Owner : Receiver
    {
        // unlink_all before the members go is what removes this end's links from any signal still
        // alive.
        ~Owner() override { unlink_all(); }
        Signal<int> signal { "Owner::signal" };
    };

    struct Listener : Receiver
    {
        ~Listener() override { unlink_all(); }
        void on_value (int v) { values.add (v); }
        juce::Array<int> values;
    };
}

TEST (Signal, EmittingWithoutConnectionsCallsNobodyAndAllocatesNothing)
{
    Signal<juce::String> signal;
    const juce::String text ("a text long enough to live on the heap");
    // Counting starts after the heap string is built, so only the emission itself is measured.
    test::ScopedAllocationCount count;
    EXPECT_EQ (signal.emit (text), BailoutState::normal);
    EXPECT_EQ (count.allocations(), 0u);
}

TEST (Signal, SlotsRunInConnectionOrderWithIdsThatAreNeverReused)
{
    Signal<int> signal;
    juce::StringArray calls;
    // b is heap-held so it can be destroyed between connections.
    Listener a, c;
    auto b = std::make_unique<Listener>();

    signal.add_connection (&a, [&] (int v) { calls.add ("a" + juce::String (v)); });
    signal.add_connection (b.get(), [&] (int v) { calls.add ("b" + juce::String (v)); });
    // connect binds a member function of the receiver as the slot.
    signal.connect (&c, &Listener::on_value);
    // Destroying b removes its connection, id 1. The counter is not wound back, so the next
    // connection gets id 3 and the ids read 0, 2, 3.
    b.reset();
    signal.add_connection (&a, [&] (int v) { calls.add ("a2-" + juce::String (v)); });

    juce::Array<int> ids;
    for (auto& connection : signal.get_connections())
        ids.add (connection.id);
    EXPECT_EQ (ids, juce::Array<int> ({ 0, 2, 3 }));

    EXPECT_EQ (signal.emit (7), BailoutState::normal);
    // Only a's two lambdas show here, in connection order; c's member slot records into c.values.
    EXPECT_EQ (calls.joinIntoString (" "), "a7 a2-7");
    EXPECT_EQ (c.values, juce::Array<int> ({ 7 }));
}

// Each case wires a slot that interferes with the running emission, then emits once or twice.
TEST (Signal, EmissionSurvivesSlotsThatChangeItsWorld)
{
    // wire connects slots to a fresh owner; the expected texts hold the calls of the first
    // emission, plus a second one when the owner still lives.
    struct Case
    {
        const char* what;
        std::function<void (std::unique_ptr<Owner>&, juce::StringArray& calls)> wire;
        BailoutState expected_first;
        const char* expected_calls;  // after the first emission, and a second one when the owner lives
    };

    const Case cases[] = {
        { "a slot destroying the owner ends the emission",
          [] (std::unique_ptr<Owner>& owner, juce::StringArray& calls)
          {
              // A static receiver outlives the wire lambda, so the slots it keys stay valid after
              // wiring.
              static Listener r;
              // Resetting the owner destroys the signal mid-emission; emit reports bailed_out, and
              // "second" is never called.
              owner->signal.add_connection (&r, [&owner, &calls] (int) { calls.add ("first"); owner.reset(); });
              owner->signal.add_connection (&r, [&calls] (int) { calls.add ("second"); });
          },
          BailoutState::bailed_out, "first" },

        { "a nested emission calls nobody and the outer one goes on",
          [] (std::unique_ptr<Owner>& owner, juce::StringArray& calls)
          {
              static Listener r;
              auto* self = owner.get();
              self->signal.add_connection (&r, [self, &calls] (int v)
              {
                  calls.add ("outer" + juce::String (v));
                  // The nested emit returns normal but calls no slot, so each outer emission
                  // records outer1, inner-normal and next1 exactly once.
                  calls.add (self->signal.emit (v + 1) == BailoutState::normal ? "inner-normal" : "inner-bailed");
              });
              self->signal.add_connection (&r, [&calls] (int v) { calls.add ("next" + juce::String (v)); });
          },
          BailoutState::normal, "outer1 inner-normal next1 outer1 inner-normal next1" },

        { "a slot connected during an emission runs from the next one on",
          [] (std::unique_ptr<Owner>& owner, juce::StringArray& calls)
          {
              static Listener r;
              auto* self = owner.get();
              self->signal.add_connection (&r, [self, &calls] (int)
              {
                  calls.add ("connector");
                  // A slot added during an emission is skipped by that emission. The second
                  // emission runs the first "late", while the one it adds itself waits.
                  self->signal.add_connection (&r, [&calls] (int) { calls.add ("late"); });
              });
          },
          BailoutState::normal, "connector connector late" },

        { "a slot destroying a later receiver skips that receiver's slot",
          [] (std::unique_ptr<Owner>& owner, juce::StringArray& calls)
          {
              static Listener r;
              // The shared_ptr lets the killer's lambda copy reach the same unique_ptr that owns
              // the later listener.
              auto later = std::make_shared<std::unique_ptr<Listener>> (std::make_unique<Listener>());
              auto* self = owner.get();
              // Destroying the later receiver drops its slot from the running emission and from
              // the next one, so only "killer" appears twice.
              self->signal.add_connection (&r, [later, &calls] (int) { calls.add ("killer"); later->reset(); });
              self->signal.add_connection (later->get(), [&calls] (int) { calls.add ("victim"); });
          },
          BailoutState::normal, "killer killer" },
    };

    for (auto& c : cases)
    {
        auto owner = std::make_unique<Owner>();
        juce::StringArray calls;
        c.wire (owner, calls);

        EXPECT_EQ (owner->signal.emit (1), c.expected_first) << c.what;
        // The second emission runs only when the first ended normally and the owner survived.
        if (owner != nullptr && c.expected_first == BailoutState::normal)
        {
            EXPECT_EQ (owner->signal.emit (1), BailoutState::normal) << c.what;
        }
        EXPECT_EQ (calls.joinIntoString (" "), juce::String (c.expected_calls)) << c.what;
    }
}

TEST (Signal, EitherEndCutsAllLinksOfTheOther)
{
    {
        Signal<> signal;
        auto receiver = std::make_unique<Listener>();
        for (int i = 0; i < 3; ++i)
            signal.add_connection (receiver.get(), [] {});
        // Partners are listed once per connection, so three links to one receiver give three
        // entries.
        EXPECT_EQ (signal.get_partners().size(), 3);

        // Destroying the receiver removes all three of its connections from the signal.
        receiver.reset();
        EXPECT_EQ (signal.get_connections().size(), 0);
        EXPECT_TRUE (signal.get_partners().isEmpty());
    }
    {
        Listener receiver;
        Listener bystander;
        auto signal = std::make_unique<Signal<>>();
        Signal<> other;
        for (int i = 0; i < 3; ++i)
            signal->add_connection (&receiver, [] {});
        other.add_connection (&receiver, [] {});

        // Destroying the signal removes only its own three links; the receiver keeps its link to
        // other and is not marked dead.
        signal.reset();
        ASSERT_EQ (receiver.get_partners().size(), 1);
        EXPECT_EQ (receiver.get_partners()[0], &other);
        EXPECT_FALSE (receiver.is_dead());
    }
}

TEST (Signal, ValueArgumentsAreCopiedPerSlotAndReferencesShared)
{
    Listener r;
    {
        Signal<juce::String> signal;
        juce::StringArray seen;
        // A by-value parameter gives each slot its own copy, so the first slot's assignment does
        // not reach the second.
        signal.add_connection (&r, [&] (juce::String s) { seen.add (s); s = "changed"; });
        signal.add_connection (&r, [&] (juce::String s) { seen.add (s); });
        signal.emit ("original");
        EXPECT_EQ (seen, juce::StringArray ({ "original", "original" }));
    }
    {
        Signal<juce::ValueTree&> signal;
        juce::ValueTree second_seen;
        // With a reference type every slot and the caller share one object, so the reassignment is
        // seen by the second slot and the caller.
        signal.add_connection (&r, [] (juce::ValueTree& t) { t = juce::ValueTree ("NEW"); });
        signal.add_connection (&r, [&] (juce::ValueTree& t) { second_seen = t; });
        juce::ValueTree tree ("OLD");
        signal.emit (tree);
        EXPECT_EQ (second_seen.getType().toString(), "NEW");
        EXPECT_EQ (tree.getType().toString(), "NEW");
    }
}

TEST (Signal, AsyncFormsOnTheMessageThreadRunAtOnce)
{
    Signal<float> signal;
    Listener r;
    float got = 0.0f;
    // On the message thread, connect_async and emit_async call the slot at once without posting.
    signal.connect_async (&r, [&] (float v) { got = v; });
    EXPECT_EQ (signal.emit_async (2.5f), BailoutState::normal);
    EXPECT_EQ (got, 2.5f);
}

// Emissions from a real second thread; the message loop is pumped afterwards.
TEST (SignalThreadTest, ConnectAsyncDeliversOnTheMessageThreadWhileTheReceiverLives)
{
    Signal<float> signal;
    auto alive = std::make_unique<Listener>();
    auto doomed = std::make_unique<Listener>();
    juce::Array<float> received;
    int doomed_calls = 0;
    std::thread::id slot_thread;

    signal.connect_async (alive.get(), [&] (float v) { received.add (v); slot_thread = std::this_thread::get_id(); });
    signal.connect_async (doomed.get(), [&] (float) { ++doomed_calls; });

    // Emitting from another thread to async slots posts the calls, so nothing has arrived by the
    // time the thread joins.
    std::thread emitter ([&] { signal.emit (0.25f); });
    emitter.join();
    EXPECT_TRUE (received.isEmpty());

    // The doomed receiver dies before the loop runs, so its posted call must be dropped.
    doomed.reset();
    EXPECT_TRUE (test::pump_until ([&] { return received.size() == 1; }, 2000));
    // Extra pumping gives any late call for the dead receiver time to show up.
    test::pump_message_loop (20);

    EXPECT_EQ (received, juce::Array<float> ({ 0.25f }));
    EXPECT_EQ (slot_thread, std::this_thread::get_id());
    EXPECT_EQ (doomed_calls, 0);
}

TEST (SignalThreadTest, EmitAsyncFromAnotherThreadPostsTheEmissionUnlessTheSignalDies)
{
    Listener r;
    Signal<juce::File> kept;
    auto dropped = std::make_unique<Signal<juce::File>>();
    juce::StringArray seen;
    kept.add_connection (&r, [&] (juce::File f) { seen.add ("kept " + f.getFileName()); });
    dropped->add_connection (&r, [&] (juce::File f) { seen.add ("dropped " + f.getFileName()); });

    BailoutState kept_result = BailoutState::normal, dropped_result = BailoutState::normal;
    std::thread poster ([&]
    {
        // Off the message thread, emit_async posts the emission and returns bailed_out for both
        // signals.
        kept_result = kept.emit_async (juce::File ("/tmp/a.ombrex"));
        dropped_result = dropped->emit_async (juce::File ("/tmp/b.ombrex"));
    });
    poster.join();

    EXPECT_EQ (kept_result, BailoutState::bailed_out);
    EXPECT_EQ (dropped_result, BailoutState::bailed_out);
    EXPECT_TRUE (seen.isEmpty());

    // The dropped signal dies before delivery, so only the kept signal's emission reaches the
    // slot.
    dropped.reset();
    EXPECT_TRUE (test::pump_until ([&] { return seen.size() == 1; }, 2000));
    test::pump_message_loop (20);
    EXPECT_EQ (seen, juce::StringArray ({ "kept a.ombrex" }));
}
}
