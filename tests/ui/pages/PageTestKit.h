#pragma once

#include "model/TheModel.h"
#include "processor/ProcessorTestKit.h"
#include "processor/TheProcessor.h"
#include "ui/EditorTestKit.h"
#include "ui/framework/TheUi.h"
#include "ui/pages/ModalDialogTestKit.h"

// An editor on a whole processor with its real model and the editor's own page controllers,
// pressed through the widgets' mouse observers as a user's clicks arrive.
namespace vexa::test
{
class PageTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        reset_editor_globals();
        processor = std::make_unique<TheProcessor>();
        editor = std::make_unique<TheUi> (*processor, *processor->model->value_tree_state);
    }
    void TearDown() override
    {
        editor.reset();
        // Undo and redo leave a settle timer behind that owns heap blocks until it fires.
        pump_message_loop (600);
        processor.reset();
        reset_editor_globals();
        ProcessorTest::TearDown();
    }

    TheModel& model() { return static_cast<TheModel&> (*processor->model); }

    template <typename T = juce::Component>
    T* widget (const juce::String& id) { return dynamic_cast<T*> (editor->kit.get (id)); }

    // A left press as the component's mouse observer receives it.
    void press (const juce::String& id)
    {
        auto* l = widget<Layoutable> (id);
        ASSERT_NE (l, nullptr) << id;
        auto& c = l->get_component();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> centre ((float) c.getWidth() / 2.0f, (float) c.getHeight() / 2.0f);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier,
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, centre, now, 1, false);
        l->observer.mouseDown (e);
        l->observer.mouseUp (e);
    }

    std::unique_ptr<TheProcessor> processor;
    std::unique_ptr<TheUi> editor;
};
}
