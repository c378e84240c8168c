/*
 * Exercises Property, SharedProperty, UixState and ComponentEmitGuard through their signals. A
 * Property holds a value, and on set it emits _on_change with the value and then
 * _on_change_trigger. A SharedProperty is a handle onto a shared Property with its own pair of
 * signals that repeat the shared ones, and share points it at another Property. Probe records each
 * slot call as text so the order of calls can be compared. The last tests check that set and _emit
 * report bailed_out once a slot destroys something the chain depends on.
 */
#include "core/ComponentEmitGuard.h"
#include "core/Property.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexa
{
namespace
{
    struct Probe : Receiver
    {
        // Unlinking on destruction detaches the probe from every signal it was connected to,
        // including ones that live longer than it.
        ~Probe() override { unlink_all(); }
        juce::StringArray calls;
    };

    template <typename T>
    void record (Property<T>& p, Probe& probe, const juce::String& who)
    {
        // who is copied into the slot because the argument is gone once record returns.
        p._on_change.add_connection (&probe, [&probe, who] (T v) { probe.calls.add (who + " change " + juce::String (v)); });
        p._on_change_trigger.add_connection (&probe, [&probe, who] { probe.calls.add (who + " trigger"); });
    }

    template <typename T>
    void record (SharedProperty<T>& h, Probe& probe, const juce::String& who)
    {
        h._on_change.add_connection (&probe, [&probe, who] (T v) { probe.calls.add (who + " change " + juce::String (v)); });
        h._on_change_trigger.add_connection (&probe, [&probe, who] { probe.calls.add (who + " trigger"); });
    }
}

TEST (Property, SetEmitsChangeThenTriggerOnlyWhenTheValueChangesOrIsForced)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto p = std::make_shared<Property<float>> ("x", 1.0f);
    Probe probe;
    record (*p, probe, "p");

    struct Case { float value; bool force; const char* expected; };
    // An unchanged value without force emits nothing, while force emits even for an unchanged
    // value. NaN compares unequal to itself, so setting NaN again still counts as a change.
    const Case cases[] = {
        { 1.0f, false, "" },
        { 1.0f, true, "p change 1 | p trigger" },
        { 2.0f, false, "p change 2 | p trigger" },
        { nan, false, "p change nan | p trigger" },
        { nan, false, "p change nan | p trigger" },
    };
    for (auto& c : cases)
    {
        probe.calls.clear();
        EXPECT_EQ (p->set (c.value, c.force), BailoutState::normal);
        EXPECT_EQ (probe.calls.joinIntoString (" | "), c.expected) << c.value << " force " << c.force;
    }

    auto text = std::make_shared<Property<juce::String>> ("t", "abc");
    int changes = 0;
    text->_on_change.add_connection (&probe, [&] (juce::String) { ++changes; });
    // Strings compare case-sensitively: "abc" to "abc" emits nothing, "abc" to "ABC" emits once.
    text->set ("abc");
    text->set ("ABC");
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (text->value, "ABC");
}

TEST (SharedProperty, HandlesRepeatEveryChangeInHandleOrderAndKeepTheirOwnListeners)
{
    SharedProperty<int> h1 ("x", 0);
    Probe probe;
    record (h1, probe, "h1");
    SharedProperty<int> h2 (h1);
    record (h2, probe, "h2");

    // Both handles reach the same Property object.
    EXPECT_EQ (&h1.get(), &h2.get());
    // Every handle's change slot runs before any trigger slot, in the order the handles were made.
    EXPECT_EQ (h1->set (5), BailoutState::normal);
    // The copy got none of h1's listeners: each handle's slots ran once.
    EXPECT_EQ (probe.calls.joinIntoString (" | "), "h1 change 5 | h2 change 5 | h1 trigger | h2 trigger");
}

TEST (SharedProperty, ShareMovesTheHandleToAnotherPropertyAndDropsItsListeners)
{
    SharedProperty<int> mine ("mine", 1);
    SharedProperty<int> theirs ("theirs", 2);
    auto previous = mine.get_shared();
    Probe probe;
    record (mine, probe, "mine");

    // share drops mine's existing listeners, so the listener added right after is the only one
    // left on it.
    mine.share (theirs);
    int repeated = 0;
    mine._on_change.add_connection (&probe, [&] (int) { ++repeated; });

    // A set on the old Property no longer reaches mine, and the set on theirs reaches only the new
    // listener.
    previous->set (10);
    theirs->set (20);
    EXPECT_TRUE (probe.calls.isEmpty());
    EXPECT_EQ (repeated, 1);
    EXPECT_EQ (mine->value, 20);
    // The handle keeps its own name while its value now comes from theirs.
    EXPECT_EQ (mine.name, "mine");
}

TEST (SharedProperty, DestroyingTheLastHandleInsideASlotEndsTheSetWithBailout)
{
    auto h1 = std::make_unique<SharedProperty<bool>> ("gone", false);
    auto h2 = std::make_unique<SharedProperty<bool>> (*h1);
    Probe probe;
    int later = 0;
    // This slot destroys both handles while set is still emitting.
    h1->_on_change.add_connection (&probe, [&] (bool) { h1.reset(); h2.reset(); });
    auto* property = &h2->get();
    h2->_on_change.add_connection (&probe, [&] (bool) { ++later; });
    // set reports bailed_out and stops, so h2's slot, which would run next, never does.
    EXPECT_EQ (property->set (true), BailoutState::bailed_out);
    EXPECT_EQ (later, 0);
}

TEST (SharedProperty, DebugNamesFollowTheNames)
{
    SharedProperty<int> named ("x", 0);
    SharedProperty<int> unnamed ("", 0);

    struct Case { juce::String got, expected; };
    // For a named value, the Property's signals and the handle's change signal take the name. The
    // handle's trigger keeps a fixed name in both cases, and an empty name gives empty names for
    // the rest.
    const Case cases[] = {
        { named->_on_change.get_debug_name(), "Property x: _on_change" },
        { named->_on_change_trigger.get_debug_name(), "Property x: _on_change_trigger" },
        { named._on_change.get_debug_name(), "SharedProperty x::_on_change" },
        { named._on_change_trigger.get_debug_name(), "Property::_on_change_trigger" },
        { unnamed->_on_change.get_debug_name(), "" },
        { unnamed->_on_change_trigger.get_debug_name(), "" },
        { unnamed._on_change.get_debug_name(), "" },
        { unnamed._on_change_trigger.get_debug_name(), "Property::_on_change_trigger" },
        { UixState<juce::String> ("a")._on_change.get_debug_name(), "UixState::_on_change" },
    };
    for (auto& c : cases)
        EXPECT_EQ (c.got, c.expected);
}

TEST (UixState, EmitsOnlyWhenTheValueDiffers)
{
    UixState<juce::String> tab ("osc1_btn");
    Probe probe;
    juce::StringArray seen;
    tab._on_change.add_connection (&probe, [&] (juce::String v) { seen.add (v); });
    // Setting the current value emits nothing; only the change to preset_list_btn reaches the
    // slot.
    tab.set ("osc1_btn");
    tab.set ("preset_list_btn");
    EXPECT_EQ (seen, juce::StringArray ("preset_list_btn"));

    UixState<juce::File> folder;
    // A default-constructed UixState holds a default juce::File.
    EXPECT_EQ (folder.value, juce::File());
}

TEST (ComponentEmitGuard, StopsTheChainOnceTheComponentOrASignalIsGone)
{
    Probe probe;
    {
        auto component = std::make_unique<juce::Component>();
        Signal<> first, second;
        // The first slot destroys the component the guard watches.
        first.add_connection (&probe, [&] { probe.calls.add ("first"); component.reset(); });
        second.add_connection (&probe, [&] { probe.calls.add ("second"); });

        ComponentEmitGuard guard { component.get(), false };
        // Once the component is gone this emit and every later one return bailed_out, and no
        // further slots run, so second never fires.
        EXPECT_EQ (guard._emit (first), BailoutState::bailed_out);
        EXPECT_EQ (guard._emit (second), BailoutState::bailed_out);
        EXPECT_EQ (probe.calls, juce::StringArray ("first"));
    }
    {
        probe.calls.clear();
        auto doomed = std::make_unique<Signal<bool>>();
        Signal<bool> after;
        doomed->add_connection (&probe, [&] (bool) { probe.calls.add ("doomed"); doomed.reset(); });
        after.add_connection (&probe, [&] (bool) { probe.calls.add ("after"); });

        // With no component to watch, only a signal can end the chain: guarded emits run normally
        // until a signal is destroyed inside its own slot.
        ComponentEmitGuard guard { nullptr, false };
        EXPECT_EQ (guard._emit (after, true), BailoutState::normal);
        EXPECT_EQ (guard._emit (*doomed, true), BailoutState::bailed_out);
        // From then on the guard stays bailed out, so even a live signal is not emitted.
        EXPECT_EQ (guard._emit (after, true), BailoutState::bailed_out);
        EXPECT_EQ (probe.calls.joinIntoString (" "), "after doomed");
    }
}
}
