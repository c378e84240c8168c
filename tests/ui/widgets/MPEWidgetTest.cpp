#include "ui/EditorTestKit.h"
#include "ui/pages/PageTestKit.h"
#include "ui/widgets/MPEWidget.h"

#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <atomic>

#include <cmath>
#include <thread>

namespace vexa::test
{
namespace
{
// The instrument fed from another thread, as the processor feeds it from the audio thread.
void feed (const std::function<void()>& midi)
{
    std::thread audio (midi);
    audio.join();
}

struct Rig
{
    Rig()
    {
        instrument.enableLegacyMode();
        widget.setBounds (0, 0, 1280, 100);
    }
    juce::MPEInstrument instrument;
    MPEWidget widget { nullptr, &instrument };
};

// Inked pixels on a circle of radius r around (cx, cy), out of 360 samples.
int inked_on_circle (const juce::Image& image, float cx, float cy, float r)
{
    int inked = 0;
    for (int a = 0; a < 360; ++a)
    {
        const float t = juce::degreesToRadians ((float) a);
        const int x = juce::roundToInt (cx + r * std::cos (t)), y = juce::roundToInt (cy + r * std::sin (t));
        inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    }
    return inked;
}
}

using MPEWidgetTest = EditorTest;

TEST_F (MPEWidgetTest, GuideLinesAndTheC3LabelSitOnTheKeyGrid)
{
    Rig rig;
    auto& w = rig.widget;
    w.oct_line.name = "shade9";
    const auto image = render (w);
    save_screenshot (image, "mpe_guide");
    // Row 70 lies below the black-key lines, so only octave lines and the label are inked there.
    juce::Array<int> line_columns;
    for (int x = 0; x < 1280; ++x)
        if (image.getPixelAt (x, 70).getAlpha() > 0 && (x < 595 || x >= 645))
            line_columns.add (x);
    juce::Array<int> expected;
    for (int c = 115; c < 1280; c += 120)
        for (const int x : { c - 1, c })
            if (x < 595 || x >= 645)
                expected.add (x);
    EXPECT_EQ (line_columns, expected);
    // The label's box is x 595..645, y 45..95; the black-key lines end at y 50.
    int text_left = 1280, text_right = -1;
    for (int y = 51; y < 95; ++y)
        for (int x = 560; x < 680; ++x)
            if ((x < 594 || x > 596) && image.getPixelAt (x, y).getAlpha() > 0)
                text_left = juce::jmin (text_left, x), text_right = juce::jmax (text_right, x);
    EXPECT_GE (text_left, 595);
    EXPECT_LT (text_right, 645);
    EXPECT_GT (text_right, text_left);
}

TEST_F (MPEWidgetTest, NotesFromAnotherThreadBecomeChildrenAfterTheUpdate)
{
    Rig rig;
    auto& w = rig.widget;
    feed ([&] {
        rig.instrument.noteOn (2, 60, juce::MPEValue::from7BitInt (127));
        rig.instrument.pitchbend (2, juce::MPEValue::centreValue());
    });
    ASSERT_TRUE (pump_until ([&] { return w.note_components.size() == 1; }, 1000));
    auto* note = w.note_components[0];
    EXPECT_FLOAT_EQ (note->x, 600.0f);
    // Timbre starts centred: the middle of the band between the headers.
    EXPECT_NEAR (note->y, 50.0f, 0.01f);
    // The 30 x 50 box joined with the 100 px square, grown by 3.
    EXPECT_EQ (note->getX(), 547);
    EXPECT_EQ (note->getWidth(), 106);
    EXPECT_NEAR (note->getBounds().getCentreY(), 50, 1);
    EXPECT_EQ (note->getParentComponent(), &w);

    auto image = render (w);
    save_screenshot (image, "mpe_note_down");
    // Velocity disc at alpha 0.3 in the note colour (the centre holds the zero-pressure ring).
    EXPECT_EQ (image.getPixelAt (605, 50).getAlpha(), 76);
    EXPECT_EQ (image.getPixelAt (600, 80).getAlpha(), 0);

    feed ([&] { rig.instrument.noteOff (2, 60, juce::MPEValue::from7BitInt (64)); });
    ASSERT_TRUE (pump_until ([&] { return w.note_components.isEmpty(); }, 1000));
}

TEST_F (MPEWidgetTest, ANoteHeldOnlyByThePedalIsADashedRing)
{
    Rig rig;
    auto& w = rig.widget;
    feed ([&] {
        rig.instrument.sustainPedal (2, true);
        rig.instrument.noteOn (2, 60, juce::MPEValue::from7BitInt (127));
        rig.instrument.noteOff (2, 60, juce::MPEValue::from7BitInt (127));
    });
    ASSERT_TRUE (pump_until ([&] { return w.note_components.size() == 1
                                          && w.note_components[0]->note.keyState == juce::MPENote::sustained; },
                             1000));
    const auto image = render (w);
    save_screenshot (image, "mpe_note_sustained");
    // Diameter 2 x 0.25 x 1 x 106 = 53: a ring of radius 26.5 with an empty centre and gaps.
    EXPECT_EQ (image.getPixelAt (600, 50).getAlpha(), 0);
    const int inked = inked_on_circle (image, 600.0f, 50.0f, 26.5f);
    EXPECT_GT (inked, 90);
    EXPECT_LT (inked, 300);

    feed ([&] { rig.instrument.sustainPedal (2, false); });
    ASSERT_TRUE (pump_until ([&] { return w.note_components.isEmpty(); }, 1000));
}

TEST_F (MPEWidgetTest, NotesWithOneIdShareOneComponentAndClearRemovesAll)
{
    Rig rig;
    auto& w = rig.widget;
    juce::MPENote a (2, 40, juce::MPEValue::from7BitInt (100), juce::MPEValue::centreValue(),
                     juce::MPEValue::centreValue(), juce::MPEValue::centreValue());
    auto b = a;
    b.initialNote = 50;
    w.noteAdded (a);
    w.noteAdded (b);
    pump_until ([&] { return w.note_components.size() == 1; }, 500);
    ASSERT_EQ (w.note_components.size(), 1);
    // It shows the first of the two.
    EXPECT_FLOAT_EQ (w.note_components[0]->x, 400.0f);
    a.totalPitchbendInSemitones = 2.0;
    w.notePitchbendChanged (a);
    EXPECT_EQ (w.notes.size(), 2);
    EXPECT_EQ (w.notes[1].totalPitchbendInSemitones, 2.0);
    pump_message_loop (50);
    EXPECT_FLOAT_EQ (w.note_components[0]->x, 420.0f);

    w.clear_notes();
    pump_until ([&] { return w.note_components.isEmpty(); }, 500);
    EXPECT_TRUE (w.note_components.isEmpty());
    EXPECT_TRUE (w.notes.isEmpty());
}
}

namespace vexa::test
{
// The editor on a processor whose model renders without locking, so the guard below watches
// only the processor's own path from the notes to the display.
class MPEDisplayInEditorTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        test::reset_editor_globals();
        processor = make_processor();
        editor = std::make_unique<TheUi> (*processor, *processor->model->value_tree_state);
    }
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        test::reset_editor_globals();
        ProcessorTest::TearDown();
    }

    std::unique_ptr<TheProcessor> processor;
    std::unique_ptr<TheUi> editor;
};

// While the editor's note display is busy (its lock held, as during a long update), the audio
// thread renders a note-on without waiting for it, allocating or locking; the note shows once
// the display is free again.
TEST_F (MPEDisplayInEditorTest, TheAudioThreadRendersWhileTheDisplayIsBusy)
{
    auto* display = dynamic_cast<MPEWidget*> (editor->kit.get ("mpe_display"));
    ASSERT_NE (display, nullptr);
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    for (int b = 0; b < 8; ++b)
        processor->processBlock (buffer, midi);

    std::atomic<bool> rendered { false };
    display->lock.enter();
    std::thread audio ([&] {
        juce::MidiBuffer notes;
        notes.ensureSize (256);
        notes.addEvent (juce::MidiMessage::noteOn (2, 60, 0.8f), 0);
        for (int b = 0; b < 4; ++b)
        {
            test::RealtimeGuard guard;
            processor->processBlock (buffer, notes);
            notes.clear();
        }
        rendered = true;
    });
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (! rendered && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    EXPECT_TRUE (rendered.load()) << "the audio thread waited on the display";
    // Freed before the join, so an audio thread that does wait still ends.
    display->lock.exit();
    audio.join();

    EXPECT_TRUE (test::pump_until ([&] { return display->note_components.size() == 1; }, 2000));
}
}
