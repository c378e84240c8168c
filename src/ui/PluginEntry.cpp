#include "engine/Model.h"
#include "processor/TheProcessor.h"
#include "ui/framework/TheUi.h"

// The host's factory call lands here, in every plug-in format. It lives with the editor because
// it is the one place that joins the processor to the editor above it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new vexa::TheProcessor();
    processor->editor_maker = [] (vexa::TheProcessor& p) -> juce::AudioProcessorEditor*
    {
        auto model = p.get_model();
        return new vexa::TheUi (p, *model->value_tree_state);
    };
    return processor;
}
