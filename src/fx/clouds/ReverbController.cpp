/*
 * Scales the clouds reverb's raw parameters into engine values and runs its two channels on float
 * blocks. set_parameter and its _no_update form store the raw value, scale it through
 * get_scaled_parameter and hand the same engine value to both channels. process copies each piece
 * of input into the double buffers, lets each channel fill its out vector, and writes half of that
 * back as float. An over-long block only moves the shared flag from 0 to 1 on the audio thread;
 * report_block_overflow, called later from the message thread, moves it to 2 and writes the log
 * line.
 */
#include "fx/clouds/ReverbController.h"

#include "core/PluginLog.h"
#include "fx/clouds/AudioLib/ValueTables.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vexa::CloudsFX
{
namespace
{
// 0: no over-long block yet; 1: seen by the audio thread; 2: logged. Process-wide, so the line
// appears once however many engines meet such blocks.
std::atomic<int> block_overflow { 0 };
}

RevCtrler::RevCtrler (int rate) : sample_rate (rate), left (rate, 0), right (rate, 1) {}

double RevCtrler::get_scaled_parameter (int index) const noexcept
{
    // An out-of-range index yields 0.0 instead of reading past raw_parameters.
    if (index < 0 || index >= Parameter::count)
        return 0.0;
    const double x = raw_parameters[(size_t) index];
    // The curve lookups are lambdas, so a table is read only by the cases that use it: a is the
    // two-decade curve, b the three-decade curve.
    const auto a = [x] { return ValueTables::lookup (ValueTables::two_decade_curve, x); };
    const auto b = [x] { return ValueTables::lookup (ValueTables::three_decade_curve, x); };
    switch (index)
    {
        // Counts are truncated: x = 0.5 gives 1 + (int) 24.5 = 25 taps, and x = 1 gives 50.
        case Parameter::tap_count: return 1 + (int) (49.0 * x);
        case Parameter::tap_length: return (int) (500.0 * x);
        case Parameter::tap_gain: return a();
        case Parameter::tap_decay: return x;
        // 7.999 keeps x = 1 at 1 + 7 = 8 stages; a factor of 8.0 would give 9.
        case Parameter::diffusion_stages: return 1 + (int) (7.999 * x);
        case Parameter::diffusion_delay: return (int) (90.0 * x + 10.0);
        case Parameter::diffusion_feedback: return x;
        // x = 1 gives 1 + 11 = 12 lines, the channel's num_lines.
        case Parameter::line_count: return 1 + (int) (11.999 * x);
        case Parameter::line_delay: return (int) (980.0 * a() + 20.0);
        case Parameter::line_decay: return 59.95 * b() + 0.05;
        case Parameter::late_diffusion_stages: return 1 + (int) (7.999 * x);
        case Parameter::late_diffusion_delay: return (int) (90.0 * x + 10.0);
        case Parameter::late_diffusion_feedback: return x;
        case Parameter::diffusion_mod_amount:
        case Parameter::line_mod_amount:
        case Parameter::late_diffusion_mod_amount: return 2.5 * x;
        case Parameter::diffusion_mod_rate:
        case Parameter::line_mod_rate:
        case Parameter::late_diffusion_mod_rate: return 5.0 * a();
        case Parameter::tap_seed:
        case Parameter::diffusion_seed:
        case Parameter::line_seed:
        // Seeds run from 0 to 1000000. The added 0.001 lifts values that land a hair below a whole
        // step, so x = 0.5 gives floor (500000.001) = 500000.
        case Parameter::late_diffusion_seed: return (std::int32_t) std::floor (1000000.0 * x + 0.001);
        case Parameter::cross_seed: return x;
        case Parameter::reserved_24:
        case Parameter::reserved_25:
        case Parameter::early_level:
        case Parameter::late_level: return a();
        // A two-way switch with its threshold at 0.5.
        case Parameter::late_diffusion_first: return x >= 0.5 ? 1.0 : 0.0;
        default: return 0.0;
    }
}

void RevCtrler::set_parameter (int index, double raw)
{
    if (index < 0 || index >= Parameter::count)
        return;
    raw_parameters[(size_t) index] = raw;
    const double value = get_scaled_parameter (index);
    left.set_parameter (index, value);
    right.set_parameter (index, value);
}

void RevCtrler::set_parameter_no_update (int index, double raw)
{
    if (index < 0 || index >= Parameter::count)
        return;
    raw_parameters[(size_t) index] = raw;
    const double value = get_scaled_parameter (index);
    left.set_parameter_no_update (index, value);
    right.set_parameter_no_update (index, value);
}

void RevCtrler::process (const float* in_left, const float* in_right, float* out_left, float* out_right, int n) noexcept
{
    if (n > max_block)
    {
        int expected = 0;
        // The exchange succeeds only from 0, so a flag already at 1 or 2 is left alone, and the
        // audio thread itself never logs.
        block_overflow.compare_exchange_strong (expected, 1);
    }
    for (int done = 0; done < n;)
    {
        // Each piece fits the channels' stage outputs: n = 8192 runs as 6615 and then 1577.
        const int piece = std::min (n - done, max_piece);
        for (int i = 0; i < piece; ++i)
        {
            input_left[(size_t) i] = in_left[done + i];
            input_right[(size_t) i] = in_right[done + i];
        }
        left.process (input_left.data(), piece);
        right.process (input_right.data(), piece);
        for (int i = 0; i < piece; ++i)
        {
            // Each channel's output is halved on the way back to float.
            out_left[done + i] = 0.5f * (float) left.out[(size_t) i];
            out_right[done + i] = 0.5f * (float) right.out[(size_t) i];
        }
        done += piece;
    }
}

void RevCtrler::clear() noexcept
{
    left.clear();
    right.clear();
    std::fill (input_left.begin(), input_left.end(), 0.0);
    std::fill (input_right.begin(), input_right.end(), 0.0);
}

bool RevCtrler::report_block_overflow()
{
    int expected = 1;
    // The exchange moves the flag only from 1 to 2. The result is false when nothing was raised or
    // the line was already written.
    if (! block_overflow.compare_exchange_strong (expected, 2))
        return false;
    log_static_error ("invalid buf size" + juce::String (max_block));
    return true;
}
}
