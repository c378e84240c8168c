/*
 * Tests the MIDI modulation source across its kinds. It covers seven-bit widening, per-note kinds
 * sampled at note start and moved by expression changes, global kinds such as the wheel and a
 * chosen controller, glide from each note's own channel, and mono mode. It also checks the names
 * and the menu of kinds. The fixture builds sources straight from a MIDI tree that carries a kind
 * and a controller number, plays voices by hand, and writes per-channel pressure and timbre into
 * the synth's expression tracker, which the sources read when notes start or change.
 */
#include "modulation/ModSrcMidi.h"

#include "modulation/ModSysRig.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // This is the largest 14-bit value, and the expected values below are written as 14-bit
    // numbers divided by it.
    constexpr float full = 16383.0f;

    class ModSrcMidiTest : public test::ModSysTest
    {
    protected:
        std::unique_ptr<ModSrcMidi> make (int kind, int cc = 1)
        {
            juce::ValueTree tree (StateIds::MIDI);
            tree.setProperty (StateIds::MIDI_SRC, kind, nullptr);
            tree.setProperty (StateIds::CC_NUM, cc, nullptr);
            // The source holds the synth so it can read expression and voice state; it is not in
            // the provider unless a test adds it.
            return std::make_unique<ModSrcMidi> (tree, "midi-src", &rig->synth);
        }

        // Marks the voice playing a note on the channel, counted active like a started voice.
        Voice* play (int index, int channel, int key = 60, int on_velocity = 8192, int off_velocity = 0)
        {
            auto* v = rig->voice (index);
            test::give_note (*v, test::make_note (channel, key, on_velocity, off_velocity));
            v->channel = channel;
            v->state.store (Voice::playing);
            // The voice is counted active every time, so a reused voice needs a matching
            // count_voice_off, as the case loop below does.
            rig->synth.count_voice_on();
            return v;
        }

        ExpressionTracker& tracked() { return rig->synth.expression; }
    };
}

TEST (ModSrcMidiBase, SevenBitValuesWidenLikeMpe)
{
    struct Case { int in; float expected; };
    // Widening puts 64 at the 14-bit midpoint 8192, so 65 gives 8322, 80 (used in the next test)
    // gives 10272 and 127 gives the full 16383; values outside 0..127 clamp to the ends.
    const Case cases[] = {
        { 0, 0.0f }, { 64, 8192.0f / full }, { 65, 8322.0f / full }, { 127, 1.0f }, { 300, 1.0f }, { -5, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ModSrcMidiBase::seven_bit_to_unit (c.in), c.expected) << c.in;
}

TEST_F (ModSrcMidiTest, NoteKindsFollowTheirNoteAndMasterPressureLiftsMemberChannelNotes)
{
    // Channel-1 pressure 40 plus the note's own 40 gives 80 before widening.
    const float pressure_80 = 10272.0f / full;
    struct Case
    {
        const char* label;
        int kind;
        int channel, pressure_1, pressure_own, timbre_own;
        float at_start;
    };
    // Each case sets channel-1 pressure, own-channel pressure and own timbre, then starts a note
    // with on velocity 12000 and off velocity 4000. Velocity reads the on velocity and slide reads
    // the timbre. Presslide is half the pressure until pressure is full, and from there it is 0.5
    // plus half the slide.
    const Case cases[] = {
        { "PRESSURE", ModSrcMidiBase::pressure, 2, 40, 40, 64, pressure_80 },
        { "VELOCITY", ModSrcMidiBase::velocity, 2, 0, 0, 64, 12000.0f / full },
        { "SLIDE", ModSrcMidiBase::slide, 2, 0, 0, 127, 1.0f },
        { "LIFT reads 0 until the release", ModSrcMidiBase::lift, 2, 0, 0, 64, 0.0f },
        { "PRESSLIDE below full pressure", ModSrcMidiBase::presslide, 2, 0, 64, 127, 8192.0f / full * 0.5f },
        { "PRESSLIDE at full pressure, no slide", ModSrcMidiBase::presslide, 2, 63, 64, 0, 0.5f },
        { "PRESSLIDE at full pressure and slide", ModSrcMidiBase::presslide, 2, 0, 127, 127, 1.0f },
        // A keyboard that is not MPE plays on channel 1, the master channel: its pressure counts once.
        { "PRESSURE on channel 1", ModSrcMidiBase::pressure, 1, 40, 40, 64, ModSrcMidiBase::seven_bit_to_unit (40) },
        { "PRESSURE on channel 1, above half", ModSrcMidiBase::pressure, 1, 100, 100, 64, ModSrcMidiBase::seven_bit_to_unit (100) },
        { "PRESSLIDE on channel 1 stays below full", ModSrcMidiBase::presslide, 1, 64, 64, 0, 8192.0f / full * 0.5f },
    };
    for (const auto& c : cases)
    {
        auto src = make (c.kind);
        // Channel 1 is written first, so a case that plays on channel 1 overwrites it with its own
        // pressure.
        tracked().pressure.set (1, c.pressure_1);
        tracked().pressure.set (c.channel, c.pressure_own);
        tracked().timbre.set (c.channel, c.timbre_own);
        // Every case reuses voice 3, which is why each iteration counts it off and sets it idle at
        // the end.
        auto* v = play (3, c.channel, 60, 12000, 4000);
        src->note_started (v);
        EXPECT_FLOAT_EQ (src->get_value (v), c.at_start) << c.label;
        EXPECT_FALSE (src->is_bipolar()) << c.label;
        // Other voices and the global entry are untouched by this note.
        EXPECT_EQ (src->values.get_raw (rig->voice (4)), 0.0f) << c.label;
        rig->synth.count_voice_off();
        v->state.store (Voice::idle);
    }

    // Lift takes the release velocity, 4000 here, once note_released has run; at the start it read
    // 0.
    auto lift = make (ModSrcMidiBase::lift);
    auto* v = play (0, 3, 60, 8192, 4000);
    lift->note_started (v);
    lift->note_released (v);
    EXPECT_FLOAT_EQ (lift->get_value (v), 4000.0f / full);
}

TEST_F (ModSrcMidiTest, ExpressionChangesMoveOnlyTheKindsThatFollowThem)
{
    auto pressure = make (ModSrcMidiBase::pressure);
    auto slide = make (ModSrcMidiBase::slide);
    auto velocity = make (ModSrcMidiBase::velocity);
    auto* a = play (0, 2);
    auto* b = play (1, 3);
    // Every kind gets both note starts and both change events, so the checks below show which
    // kinds react to which change.
    for (auto* src : { pressure.get(), slide.get(), velocity.get() })
    {
        src->note_started (a);
        src->note_started (b);
    }

    // Only channel 2's pressure (voice a) and channel 3's timbre (voice b) move to the top.
    tracked().pressure.set (2, 127);
    tracked().timbre.set (3, 127);
    for (auto* src : { pressure.get(), slide.get(), velocity.get() })
    {
        src->pressure_changed (a);
        src->timbre_changed (b);
    }
    EXPECT_FLOAT_EQ (pressure->values.get_raw (a), 1.0f);
    EXPECT_FLOAT_EQ (pressure->values.get_raw (b), 0.0f) << "per voice";
    EXPECT_FLOAT_EQ (slide->values.get_raw (b), 1.0f);
    // Channel 2's timbre is never set here and reads as the midpoint 8192/16383; velocity likewise
    // keeps play's default on velocity of 8192.
    EXPECT_FLOAT_EQ (slide->values.get_raw (a), 8192.0f / full);
    EXPECT_FLOAT_EQ (velocity->values.get_raw (a), 8192.0f / full);

    // The global value of a per-voice kind is the strongest playing voice.
    EXPECT_FLOAT_EQ (pressure->get_global_value(), 1.0f);
    EXPECT_FLOAT_EQ (slide->get_global_value(), 1.0f);

    // Channel-1 pressure is re-read at every query of a pressure source.
    tracked().pressure.set (1, 127);
    // Voice b's own pressure is 0, so the full value comes from channel 1 alone, read at this
    // query without any pressure_changed call.
    EXPECT_FLOAT_EQ (pressure->get_value (b), 1.0f);
}

TEST_F (ModSrcMidiTest, WheelAndControllersAreGlobalAndGlideFollowsTheNotesOwnChannel)
{
    auto wheel = make (ModSrcMidiBase::pitchbend);
    auto controller = make (ModSrcMidiBase::cc, 74);
    auto glide = make (ModSrcMidiBase::glide);
    for (auto* src : { wheel.get(), controller.get(), glide.get() })
        rig->provider.add_mod_src (std::shared_ptr<IModSrc> (src, [] (IModSrc*) {}));
    EXPECT_TRUE (glide->is_bipolar());
    EXPECT_FALSE (wheel->is_bipolar());

    struct Bend { int channel; int raw; float expected; };
    // Only channel 1 moves the wheel. Raw 8192 is the middle and 0 the bottom, while 16383 reads
    // just under 1 because the upper side spans 8191 steps. The channel 2 and 16 bends leave that
    // last value in place.
    const Bend bends[] = {
        { 1, 8192, 0.5f }, { 1, 0, 0.0f }, { 1, 16383, (8191.0f / 8192.0f + 1.0f) * 0.5f },
        { 2, 0, (8191.0f / 8192.0f + 1.0f) * 0.5f }, { 16, 8192, (8191.0f / 8192.0f + 1.0f) * 0.5f },
    };
    for (const auto& b : bends)
    {
        rig->synth.handleMidiEvent (juce::MidiMessage::pitchWheel (b.channel, b.raw));
        EXPECT_FLOAT_EQ (wheel->get_global_value(), b.expected) << "channel " << b.channel << " raw " << b.raw;
    }

    struct Cc { int channel; int number; int value; float expected; };
    // The controller source follows number 74 on any channel: channel 9 sets 64/127, the number-1
    // message on channel 9 leaves that value in place, and channel 16 sets 0.
    const Cc ccs[] = { { 1, 74, 127, 1.0f }, { 9, 74, 64, 64.0f / 127.0f }, { 9, 1, 127, 64.0f / 127.0f }, { 16, 74, 0, 0.0f } };
    for (const auto& c : ccs)
    {
        rig->synth.handleController (c.channel, c.number, c.value);
        EXPECT_FLOAT_EQ (controller->get_global_value(), c.expected) << c.channel << " " << c.number;
    }

    // Every voice reads the global controller value.
    controller->controller (1, 74, 127);
    auto* v = play (5, 4);
    EXPECT_FLOAT_EQ (controller->get_value (v), 1.0f);

    // Glide: half the bend of the note's own channel; channel 1 never bends a note.
    rig->synth.handleMidiEvent (juce::MidiMessage::pitchWheel (2, 0));
    // Channel 1 is also bent fully down, to show that this has no effect on a channel-1 note.
    rig->synth.handleMidiEvent (juce::MidiMessage::pitchWheel (1, 0));
    auto* on_two = play (6, 2);
    auto* on_one = play (7, 1);
    glide->note_started (on_two);
    glide->note_started (on_one);
    // Glide maps the bend to -1..1 and halves it, so a full downward bend reads -0.5 and a full
    // upward one reads 8191/8192 halved.
    EXPECT_FLOAT_EQ (glide->get_value (on_two), -0.5f);
    EXPECT_FLOAT_EQ (glide->get_value (on_one), 0.0f);
    rig->synth.handleMidiEvent (juce::MidiMessage::pitchWheel (2, 16383));
    glide->pitch_bend_changed (on_two);
    glide->pitch_bend_changed (on_one);
    EXPECT_FLOAT_EQ (glide->get_value (on_two), 8191.0f / 8192.0f * 0.5f);
    EXPECT_FLOAT_EQ (glide->get_value (on_one), 0.0f);

    // The sources leave the provider before the unique_ptrs free them, so the provider drops its
    // non-owning pointers first.
    for (auto* src : { wheel.get(), controller.get(), glide.get() })
        rig->provider.remove_mod_src (src->uuid);
}

TEST_F (ModSrcMidiTest, InMonoModeVoicesReadTheLatestNote)
{
    auto velocity = make (ModSrcMidiBase::velocity);
    auto slide = make (ModSrcMidiBase::slide);
    // The first note has velocity 4000 and the latest 12000, and only the latest note's channel
    // has full timbre.
    auto* first = play (0, 2, 60, 4000);
    auto* latest = play (1, 3, 64, 12000);
    tracked().timbre.set (3, 127);
    for (auto* src : { velocity.get(), slide.get() })
    {
        src->note_started (first);
        src->note_started (latest);
    }

    rig->synth.book.set_mono (true);
    // In mono mode with no note in the book there is no latest voice yet, so velocity reads 0.
    EXPECT_FLOAT_EQ (velocity->get_global_value(), 0.0f) << "no latest voice yet";
    rig->synth.book.note_on (0, 60.0);
    rig->synth.book.note_on (1, 64.0);
    // Once both notes are in the book, the first voice reads the latest note's velocity and slide;
    // mono off gives it back its own 4000.
    EXPECT_FLOAT_EQ (velocity->get_value (first), 12000.0f / full);
    EXPECT_FLOAT_EQ (velocity->get_global_value(), 12000.0f / full);
    EXPECT_FLOAT_EQ (slide->get_value (first), 1.0f);
    rig->synth.book.set_mono (false);
    EXPECT_FLOAT_EQ (velocity->get_value (first), 4000.0f / full);
}

TEST_F (ModSrcMidiTest, AudioThreadEventsAndQueriesDoNotAllocate)
{
    std::vector<std::unique_ptr<ModSrcMidi>> sources;
    // Kinds run from 0 through presslide, so every kind gets a source, each with controller 74.
    for (int kind = 0; kind <= ModSrcMidiBase::presslide; ++kind)
        sources.push_back (make (kind, 74));
    auto* v = play (2, 2);
    // The guard covers every event and query below, which are the calls a source receives from
    // rendering.
    test::RealtimeGuard guard;
    for (auto& src : sources)
    {
        src->note_started (v);
        src->pressure_changed (v);
        src->timbre_changed (v);
        src->pitch_bend_changed (v);
        src->controller (3, 74, 100);
        src->master_pitch_bend (0.25f);
        src->global_pre_render (32);
        src->voice_pre_render (v, 32);
        src->voice_post_render (v, 32);
        src->global_post_render (32);
        EXPECT_TRUE (std::isfinite (src->get_value (v) + src->get_value (nullptr) + src->get_global_value()));
        src->note_released (v);
    }
}

TEST_F (ModSrcMidiTest, TreePropertiesSetKindAndController)
{
    auto src = make (ModSrcMidiBase::pressure, 1);
    EXPECT_EQ (src->get_type_name(), "MIDI");
    // Tree changes reach the atomics kind and cc_number without any further call, and switching to
    // glide makes the value store bipolar.
    src->tree.setProperty (StateIds::MIDI_SRC, (int) ModSrcMidiBase::glide, nullptr);
    src->tree.setProperty (StateIds::CC_NUM, 11, nullptr);
    EXPECT_EQ (src->kind.load(), (int) ModSrcMidiBase::glide);
    EXPECT_EQ (src->cc_number.load(), 11);
    EXPECT_TRUE (src->values.is_bipolar());
}

TEST (ModSrcMidiBase, NamesOfKindsAndControllers)
{
    struct Case { int kind; int cc; const char* expected; };
    // Kind 6 is the controller kind, so its name comes from the controller number. 1 reads
    // Modwheel, 0 and 128 are out of range, and a number without a short name prints bare. Kinds
    // 7, 0 and 4 ignore the number, and kind -1 gives an empty name.
    const Case cases[] = {
        { 6, 1, "Modwheel" }, { 6, 0, "invalid CC" }, { 6, 128, "invalid CC" }, { 6, 64, "CC 64 (Sustain)" },
        { 6, 3, "CC 3" }, { 7, 5, "PRESSLIDE" }, { 0, 5, "PRESSURE" }, { 4, 1, "PITCHBEND" }, { -1, 1, "" },
        { 9, 123, "CC 123 (All_off)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ModSrcMidiBase::get_src_name (c.kind, c.cc), juce::String (c.expected)) << c.kind << " " << c.cc;

    // There are 127 long names, one for each valid controller number.
    EXPECT_EQ (get_cc_names_long().size(), 127);
    EXPECT_EQ (get_cc_name_long (74), "CC 74 (Roli Slide)");
    EXPECT_EQ (get_cc_name_short (74), "CC 74 (Slide)");
    EXPECT_EQ (get_cc_name_long (66), "CC 66 (Sos Pedal)");
    EXPECT_EQ (get_cc_name_long (0), "invalid CC");
}

TEST (ModSrcMidiBase, KindMenuCallsBackWithKindAndController)
{
    std::vector<std::pair<int, int>> calls;
    const auto menu = ModSrcMidiBase::create_src_opup_menu ([&] (int kind, int cc) { calls.emplace_back (kind, cc); });

    juce::StringArray texts;
    const juce::PopupMenu* controllers = nullptr;
    // The loop walks the top level of the menu. Separators become "-", each plain item is fired at
    // once so the order of its callbacks can be checked, and the controller submenu is kept for
    // later.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator)
        {
            texts.add ("-");
            continue;
        }
        texts.add (item.text);
        EXPECT_FALSE (item.isTicked) << item.text;
        if (item.subMenu != nullptr)
            controllers = item.subMenu.get();
        else if (item.action)
            item.action();
    }
    EXPECT_EQ (texts.joinIntoString (","), "VELOCITY,PRESSURE,MODWHEEL,SLIDE,PRESSLIDE,-,CC,-,GLIDE,PITCHBEND,LIFT");
    // Plain items call back with controller -1, except MODWHEEL, which is the controller kind with
    // number 1.
    const std::vector<std::pair<int, int>> expected { { 1, -1 }, { 0, -1 }, { 6, 1 }, { 2, -1 }, { 7, -1 },
                                                      { 3, -1 }, { 4, -1 }, { 5, -1 } };
    EXPECT_EQ (calls, expected);

    ASSERT_NE (controllers, nullptr);
    EXPECT_EQ (controllers->getNumItems(), 127);
    calls.clear();
    juce::PopupMenu::MenuItemIterator it (*controllers);
    // The submenu starts at controller 1, so its third item is CC 3, and firing it reports kind 6
    // with controller 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "CC 3");
    it.getItem().action();
    EXPECT_EQ (calls, (std::vector<std::pair<int, int>> { { 6, 3 } }));
}
}
