/*
 * Tests that ValueTreeSignals turns changes anywhere in a juce::ValueTree subtree into its five
 * signals, and that a slot may delete the ValueTreeSignals while it is emitting. A Follower
 * connects to every signal and logs each call as "kind tag detail", using the node's "tag"
 * property. One joined string therefore shows both which signals fired and in what order.
 */
#include "core/ValueTreeSignals.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    struct Follower : Receiver
    {
        // The signals sit behind a unique_ptr so that a slot can reset it mid-emission.
        explicit Follower (juce::ValueTree tree) : signals (std::make_unique<ValueTreeSignals> (tree))
        {
            auto& s = *signals;
            s._on_property_changed.add_connection (this, [this] (juce::ValueTree& n, const juce::Identifier& p) { add ("prop", n, p.toString()); });
            s._on_own_property_changed.add_connection (this, [this] (juce::ValueTree& n, const juce::Identifier& p) { add ("own", n, p.toString()); });
            s._on_child_added.add_connection (this, [this] (juce::ValueTree& parent, juce::ValueTree& c) { add ("added", parent, c.getType().toString()); });
            s._on_child_removed.add_connection (this, [this] (juce::ValueTree& parent, juce::ValueTree& c, int i)
                                                { add ("removed", parent, c.getType() + " " + juce::String (i)); });
            s._on_child_order_changed.add_connection (this, [this] (juce::ValueTree& parent, int a, int b)
                                                      { add ("moved", parent, juce::String (a) + ">" + juce::String (b)); });
        }

        ~Follower() override { unlink_all(); }

        // The "tag" property tells which node a callback reported, since two nodes share the type
        // NODE.
        void add (const char* what, const juce::ValueTree& node, const juce::String& detail)
        {
            calls.add (juce::String (what) + " " + node.getProperty ("tag").toString() + " " + detail);
        }

        std::unique_ptr<ValueTreeSignals> signals;
        juce::StringArray calls;
    };
}

TEST (ValueTreeSignals, ChangesInTheSubtreeBecomeSignals)
{
    // Builds root (NODE), then other (OTHER) under it, then same (NODE) under other. The rows show
    // the own-property signal firing for both NODE nodes but not for OTHER, always after the
    // general property signal.
    juce::ValueTree root ("NODE", { { "tag", "root" } });
    juce::ValueTree same ("NODE", { { "tag", "same" } });
    juce::ValueTree other ("OTHER", { { "tag", "other" } });
    juce::ValueTree spare ("SPARE", { { "tag", "spare" } });
    root.appendChild (other, nullptr);
    other.appendChild (same, nullptr);
    Follower follower (root);

    struct Case { std::function<void()> change; const char* expected; };
    const Case cases[] = {
        { [&] { root.setProperty ("v", 1, nullptr); }, "prop root v | own root v" },
        { [&] { other.setProperty ("v", 1, nullptr); }, "prop other v" },
        { [&] { same.setProperty ("v", 1, nullptr); }, "prop same v | own same v" },
        { [&] { root.appendChild (spare, nullptr); }, "added root SPARE" },
        { [&] { root.moveChild (1, 0, nullptr); }, "moved root 1>0" },
        { [&] { root.removeChild (spare, nullptr); }, "removed root SPARE 0" },
    };
    for (auto& c : cases)
    {
        // Cleared per case so each expected string covers only one change.
        follower.calls.clear();
        c.change();
        EXPECT_EQ (follower.calls.joinIntoString (" | "), c.expected);
    }
}

TEST (ValueTreeSignals, ASlotMayDestroyTheSignalsItWasCalledBy)
{
    for (const bool on_first_signal : { false, true })
    {
        juce::ValueTree root ("NODE");
        auto follower = std::make_unique<Follower> (root);
        // Picks which signal carries the destroying slot. It is connected after the Follower's
        // logging slot, so on that signal the log entry comes first.
        auto& signal = on_first_signal ? follower->signals->_on_property_changed : follower->signals->_on_own_property_changed;
        signal.add_connection (follower.get(), [&] (juce::ValueTree&, const juce::Identifier&) { follower->signals.reset(); });

        // With the property signal chosen, only "prop" is logged before the reset, giving one
        // call. With the own-property signal, "prop" and "own" both log, giving two.
        root.setProperty ("v", 1, nullptr);
        EXPECT_EQ (follower->signals, nullptr);
        // The second write must reach no slot, because the signals are already gone.
        root.setProperty ("v", 2, nullptr);
        EXPECT_EQ (follower->calls.size(), on_first_signal ? 1 : 2) << follower->calls.joinIntoString (" | ");
    }
}
}
