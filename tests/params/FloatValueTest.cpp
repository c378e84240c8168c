/*
 * These tests cover the FloatValue kinds: a parameter stored in a ValueTree node with undo, the
 * modulation depth parameter, a wrapper around a host parameter, and the cached normalised read.
 * SignalLog records every value and gesture emission. The tests count those emissions to pin down
 * when each kind signals: once per path that carries the change, never for host changes off the
 * message thread, and once more for a skewed read-back. Undo is checked through the same logs.
 */
#include "params/FloatValue.h"

#include "ids/StateIds.h"
#include "params/ParamDescription.h"
#include "processor/TestProcessor.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vexa
{
namespace
{
// SignalLog collects every normalised value and every gesture edge in order of emission. It
// unlinks in its destructor, so no emission reaches a destroyed log.
struct SignalLog : Receiver
{
    explicit SignalLog (FloatValue& value)
    {
        value._on_value01_changed.add_connection (this, [this] (float v) { values.push_back (v); });
        value._on_gesture_changed.add_connection (this, [this] (bool g) { gestures.push_back (g); });
    }
    ~SignalLog() override { unlink_all(); }

    std::vector<float> values;
    std::vector<bool> gestures;
};

// The node has type and object ids but no value property, so the parameter constructor has to
// write the default.
juce::ValueTree dyn_param_node (const char* type, const char* object)
{
    juce::ValueTree node (StateIds::DYN_PARAM);
    node.setProperty (StateIds::type_id, type, nullptr);
    node.setProperty (StateIds::object_id, object, nullptr);
    return node;
}

}

TEST (ValueTreeParameter, SkewPutsTheCentreAtTheMiddle)
{
    juce::UndoManager undo;
    // After the node, the arguments are minimum, maximum, normalised default and centre. A centre
    // of 0.5 in 0..1 leaves skew at 1, while a centre of 0.25 gives skew 0.5, because 0.5 raised
    // to 1/0.5 is 0.25.
    ValueTreeParameter linear (dyn_param_node ("t", "o1"), 0.0f, 1.0f, 0.5f, 0.5f, &undo, "x");
    ValueTreeParameter skewed (dyn_param_node ("t", "o2"), 0.0f, 1.0f, 0.5f, 0.25f, &undo, "x");
    EXPECT_EQ (linear.get_range().skew, 1.0f);
    EXPECT_FLOAT_EQ (skewed.get_range().skew, 0.5f);
    EXPECT_FLOAT_EQ (skewed.get_range().convertFrom0to1 (0.5f), 0.25f);
}

TEST (ValueTreeParameter, MissingValueGetsTheDefaultWithoutUndoAndIdsComeFromTheNode)
{
    juce::UndoManager undo;
    auto node = dyn_param_node ("S", "abc");
    ValueTreeParameter p (node, 0.0f, 10.0f, 0.3f, 5.0f, &undo, "Sus");
    // The normalised default 0.3 of 0..10 is written as 3, and writing it adds no undo action.
    EXPECT_FLOAT_EQ ((float) node[StateIds::value], 3.0f);
    EXPECT_FLOAT_EQ (p.get_value(), 3.0f);
    EXPECT_FLOAT_EQ (p.get_value01(), 0.3f);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (p.type_id, "S");
    EXPECT_EQ (p.object_id, "abc");
    EXPECT_EQ (p.undo_name, "Change Param Sus");

    juce::ValueTree bare (StateIds::DYN_PARAM);
    bare.setProperty (StateIds::value, 7.0f, nullptr);
    // A node with no type or object id gives type "INVALID", an empty object id and an undo name
    // ending in a space. A stored value is kept.
    ValueTreeParameter q (bare, 0.0f, 10.0f, 0.3f, 5.0f, &undo, "");
    EXPECT_FLOAT_EQ (q.get_value(), 7.0f) << "a stored value is kept";
    EXPECT_EQ (q.type_id, "INVALID");
    EXPECT_EQ (q.object_id, "");
    EXPECT_EQ (q.undo_name, "Change Param ");
}

TEST (ValueTreeParameter, RepeatedSetAddsOneUndoActionButAlwaysSignals)
{
    juce::UndoManager undo;
    auto node = dyn_param_node ("t", "o");
    ValueTreeParameter p (node, 0.0f, 10.0f, 0.0f, 5.0f, &undo, "x");
    SignalLog log (p);

    undo.beginNewTransaction ("edit");
    p.set_value01 (0.5f);
    // The first set emits twice, once from the tree listener and once directly. The repeated set
    // leaves the tree unchanged, so it adds only the direct emission and no second undo action.
    const auto after_first = log.values.size();
    p.set_value01 (0.5f);
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 1);
    EXPECT_FLOAT_EQ ((float) node[StateIds::value], 5.0f);
    EXPECT_EQ (after_first, 2u) << "the tree listener and the direct emission";
    EXPECT_EQ (log.values.size(), 3u) << "an unchanged set still signals";

    log.values.clear();
    // Undo changes only the tree, so exactly one emission arrives, carrying the restored 0.
    ASSERT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ ((float) node[StateIds::value], 0.0f);
    EXPECT_FLOAT_EQ (p.get_value(), 0.0f);
    ASSERT_EQ (log.values.size(), 1u);
    EXPECT_FLOAT_EQ (log.values[0], 0.0f);
}

TEST (ValueTreeParameter, ResetToDefaultSkipsAValueAtTheDefault)
{
    juce::UndoManager undo;
    ValueTreeParameter p (dyn_param_node ("t", "o"), 0.0f, 1.0f, 0.25f, 0.5f, &undo, "x");
    SignalLog log (p);
    // At the default value, the reset emits neither a value nor a gesture. Away from it, the reset
    // is wrapped in a begin and end gesture.
    p.reset_to_default();
    EXPECT_TRUE (log.values.empty());
    EXPECT_TRUE (log.gestures.empty());

    p.set_value01 (0.9f);
    log.values.clear();
    p.reset_to_default();
    EXPECT_FLOAT_EQ (p.get_value01(), 0.25f);
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false }));
    EXPECT_FALSE (log.values.empty());
}

TEST (ModulationDepthParam, NormalisedValueMapsToDepthAndResetGivesDepthZero)
{
    juce::UndoManager undo;
    juce::ValueTree node (StateIds::MOD);
    ModulationDepthParam depth (node, &undo, "mod_depth");
    EXPECT_FLOAT_EQ ((float) node[StateIds::value], 0.0f);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (depth.undo_name, "Change ModDepth mod_depth");

    // Depth is 2 × normalised − 1, so 0.75 gives 0.5. The node stores the depth, not the
    // normalised value.
    depth.set_value01 (0.75f);
    EXPECT_FLOAT_EQ (depth.get_value(), 0.5f);
    EXPECT_FLOAT_EQ ((float) node[StateIds::value], 0.5f);
    EXPECT_FLOAT_EQ (depth.get_value01(), 0.75f);

    depth.reset_to_default();
    EXPECT_FLOAT_EQ (depth.get_value(), 0.0f);

    SignalLog log (depth);
    depth.set_value01 (1.0f);
    // Undoing the set to 1 restores depth 0, which is emitted as its normalised form 0.5.
    ASSERT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (depth.get_value(), 0.0f);
    EXPECT_FLOAT_EQ (log.values.back(), 0.5f);
}

TEST (HostParameter, IdsNamesAndConversions)
{
    // The range is 0..100 with one decimal, so a default of 0.2 reads as 20 and 12.34 is shown as
    // "12.3". Parsing "42 %" takes its leading number.
    test::OneHostParameter host (ParamDecl ("fv_host_ids", "", "Host Ids").with_range (0, 100).with_decimals (1).with_default01 (0.2f));
    HostParameter p (*host.parameter, 1, true);
    EXPECT_EQ (p.type_id, "fv_host_ids");
    EXPECT_EQ (p.object_id, "fv_host_ids");
    EXPECT_EQ (p.undo_name, "Change Param Host Ids");
    EXPECT_FLOAT_EQ (p.get_default_value01(), 0.2f);
    EXPECT_FLOAT_EQ (p.get_default_value(), 20.0f);
    EXPECT_EQ (p.value_to_text (12.34f), "12.3");
    EXPECT_FLOAT_EQ (p.text_to_value ("42 %"), 42.0f);

    p.set_value01 (0.5f);
    EXPECT_FLOAT_EQ (p.get_value(), 50.0f);
    EXPECT_FLOAT_EQ (p.get_value01(), 0.5f);
    // to_value clamps 1.5 to the top of the range, which is 100.
    EXPECT_FLOAT_EQ (p.to_value (1.5f), 100.0f);
    EXPECT_FLOAT_EQ (p.to_value01 (25.0f), 0.25f);
}

TEST (HostParameter, SetSignalsAndGesturesAreEmittedOnTheMessageThread)
{
    test::OneHostParameter host (ParamDecl ("fv_host_set", "", "").with_range (0, 10));
    HostParameter p (*host.parameter, -1, false);
    SignalLog log (p);

    p.begin_gesture();
    p.set_value01 (0.3f);
    p.end_gesture();
    ASSERT_FALSE (log.values.empty());
    EXPECT_FLOAT_EQ (log.values.front(), 0.3f);
    EXPECT_FLOAT_EQ (p.get_value(), 3.0f);
    // Each edge once through the parameter's listener and once directly.
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, true, false, false }));
}

TEST (HostParameter, ASkewedReadBackEmitsTheRequestedValueOnceMore)
{
    test::OneHostParameter host (ParamDecl ("fv_host_skew", "", "").as_decibel_gain());
    HostParameter p (*host.parameter, 1, true);
    const auto& range = p.get_range();

    float inexact = -1.0f;
    // The loop scans 0.001 to 0.999 for the first normalised value that does not survive a round
    // trip through the decibel range's snapping.
    for (int i = 1; i < 1000 && inexact < 0.0f; ++i)
    {
        const float x = (float) i / 1000.0f;
        if (range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (x))) != x)
            inexact = x;
    }
    ASSERT_GE (inexact, 0.0f) << "a skewed range that reads some value back as a neighbour";

    SignalLog log (p);
    p.set_value01 (inexact);
    ASSERT_EQ (log.values.size(), 2u);
    EXPECT_EQ (log.values[1], inexact) << "the extra emission carries the requested value";

    test::OneHostParameter linear_host (ParamDecl ("fv_host_linear", "", ""));
    HostParameter linear (*linear_host.parameter, 1, true);
    SignalLog linear_log (linear);
    linear.set_value01 (0.25f);
    // On a linear range the value reads back unchanged, so there is only the single emission.
    EXPECT_EQ (linear_log.values, (std::vector<float> { 0.25f }));
}

TEST (HostParameter, HostChangesOffTheMessageThreadNeverEmit)
{
    struct Case { const char* id; bool automatable; bool flagged; };
    const Case cases[] = { { "fv_off_thread_fixed", false, false }, { "fv_off_thread_auto", true, true } };
    for (const auto& c : cases)
    {
        test::OneHostParameter host (ParamDecl (c.id, "", "").with_range (0, 10));
        // The two cases differ only in the automatable flag. The changed flag is raised only for
        // the automatable parameter, and take_changed_flag clears it, so a second call returns
        // false.
        HostParameter p (*host.parameter, -1, c.automatable);
        SignalLog log (p);

        std::thread audio ([&host]
        {
            juce::AudioProcessorParameter& base = *host.parameter;
            // The host-side set runs on a separate thread, and that thread has joined before any
            // checks run.
            base.setValueNotifyingHost (0.8f);
        });
        audio.join();

        EXPECT_TRUE (log.values.empty()) << c.id;
        EXPECT_FLOAT_EQ (p.get_value01(), 0.8f) << "readers see the change at once";
        EXPECT_EQ (p.take_changed_flag(), c.flagged) << c.id;
        EXPECT_FALSE (p.take_changed_flag());
    }
}

TEST (FloatValue, CachedNormalisedReadIsAllocationFreeAndFollowsTheValue)
{
    juce::UndoManager undo;
    ValueTreeParameter p (dyn_param_node ("t", "o"), 0.0f, 100.0f, 0.5f, 10.0f, &undo, "x");
    const float first = p.get_value01();
    // The first read must return the real 0.5, even though the cache starts with a marker value.
    EXPECT_NEAR (first, 0.5f, 1.0e-6f) << "the sentinel never equals a real value";
    p.set_value01 (0.75f);
    {
        // Both reads after the set happen inside the allocation count and must return the new 0.75
        // without allocating.
        test::ScopedAllocationCount count;
        EXPECT_NEAR (p.get_value01(), 0.75f, 1.0e-6f);
        EXPECT_NEAR (p.get_value01(), 0.75f, 1.0e-6f);
        EXPECT_EQ (count.allocations(), 0u);
    }
}
}
