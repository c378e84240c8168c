#pragma once

#include "core/LinearCurve.h"
#include "params/IModSrc.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vexa
{
// The note number of each voice (0..127 scaled to 0..1) through a drawn curve, fixed at note
// start for the whole note; unipolar. The curve is the tree's "LINEAR_CURVE" property.
// Audio thread: note_started, get_value. Both: get_global_value. Message thread: construction.
class ModSrcKeytrack : public IModSrc
{
public:
    ModSrcKeytrack (juce::ValueTree tree, juce::String uuid, const Synth* synth);

    void note_started (Voice* voice) override;
    // In mono mode every voice reads the most recently started voice; a null voice reads the
    // global value.
    float get_value (Voice* voice) override;
    float get_global_value() override;
    bool is_bipolar() override { return false; }
    juce::String get_type_name() override { return "KEYTRACK"; }

    juce::ValueTree tree;
    std::vector<std::atomic<float>> values;
    std::shared_ptr<LinearCurve> curve;

private:
    float _value_at (int index) const noexcept;
    int _mono_latest() const noexcept;
};
}
