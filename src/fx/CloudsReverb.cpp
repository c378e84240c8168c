/*
 * Wraps a CloudsFX reverb controller as an effect with four controls: early, lush, space and size.
 * process forwards each control to the controller only when it changed, then runs the controller
 * on the stereo buffers. prepare retunes the controller, which is built at 44100, to the host
 * rate, loads a fixed set of values for the other parameters and rebuilds both channels' lines.
 * Output stays silent until prepare has run.
 */
#include "fx/CloudsReverb.h"

#include "fx/clouds/AudioLib/ValueTables.h"
#include "fx/clouds/FastSin.h"

namespace vexa
{
using CloudsFX::Parameter;

namespace
{
// The blocks read the sine table while they are built, so the process-wide tables are filled
// before the first controller.
std::shared_ptr<CloudsFX::RevCtrler> make_controller()
{
    CloudsFX::init_value_tables();
    CloudsFX::FastSin::init();
    return std::make_shared<CloudsFX::RevCtrler> (44100);
}

bool differs (float value, float applied) noexcept
{
    // NaN on either side counts as a change.
    return ! (value == applied);
}
}

CloudsReverb::CloudsReverb() : controller (make_controller())
{
    controller->clear();
}

void CloudsReverb::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    if (sample_rate <= 0.0)
    {
        write_silence (out, n);
        return;
    }
    auto& c = *controller;
    // Each control is compared with the value last applied, so an unchanged control costs one
    // comparison per sub-block.
    if (differs (early, applied_early))
    {
        c.set_parameter (Parameter::early_level, (double) early);
        applied_early = early;
    }
    if (differs (lush, applied_lush))
    {
        c.set_parameter (Parameter::line_count, (double) lush);
        applied_lush = lush;
    }
    if (differs (space, applied_space))
    {
        // Space is inverted: space 0.8 sets a line delay of 0.2.
        c.set_parameter (Parameter::line_delay, (double) (1.0f - space));
        applied_space = space;
    }
    if (differs (size, applied_size))
    {
        c.set_parameter (Parameter::line_decay, (double) size);
        applied_size = size;
    }
    c.process (in.left.data, in.right.data, out.left.data, out.right.data, n);
}

void CloudsReverb::prepare (double rate)
{
    sample_rate = rate;
    auto& c = *controller;
    // The rate is truncated to an integer, so 44100.0 becomes 44100.
    c.sample_rate = (std::int32_t) rate;
    c.left.set_sample_rate ((int) rate);
    c.right.set_sample_rate ((int) rate);

    struct Setting
    {
        int index;
        double raw;
    };
    // Every parameter but the four controls takes a fixed value; the seeds are set without the
    // line updates, which run once at the end.
    const Setting settings[] = {
        { 24, 0.0 },  { 25, (double) 0.15f }, { 26, 0.77 }, { 27, 1.0 },   { 0, 0.5 },   { 1, 0.7 },   { 2, 1.0 },   { 3, 0.85 },
        { 5, 0.25 },  { 6, 0.25 },  { 13, 0.25 },           { 14, 0.25 },  { 4, 0.5 },   { 7, 0.5 },   { 8, 0.68 },  { 9, 0.68 },
        { 15, 0.25 }, { 16, 0.25 }, { 10, 0.5 },            { 11, 0.5 },   { 12, 0.5 },  { 17, 0.25 }, { 18, 0.25 }, { 19, 1150 },
        { 20, 1890 }, { 21, 337 },  { 22, 501 },            { 23, 0.0 },   { 2, 0.5 },   { 3, 0.5 },   { 28, 1.0 },
    };
    for (const auto& s : settings)
        c.set_parameter_no_update (s.index, s.raw);
    // The four controls are applied after the fixed table, with their current values.
    c.set_parameter (Parameter::early_level, (double) early);
    c.set_parameter (Parameter::line_count, (double) lush);
    c.set_parameter (Parameter::line_delay, (double) (1.0f - space));
    c.set_parameter (Parameter::line_decay, (double) size);
    // Lines and late seeds are rebuilt once per channel, after every value is in place.
    c.left.update_lines();
    c.left.update_late_seeds();
    c.right.update_lines();
    c.right.update_late_seeds();
}

void CloudsReverb::reset() noexcept
{
    controller->clear();
}
}
