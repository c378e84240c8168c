/*
 * Runs Valimaki ladders through a kernel table chosen once when the library loads. Each ladder's
 * state is copied into a ladder::Channel, the kernel works on that copy, and keep_state writes the
 * evolving state back afterwards. process_ladder_group batches voices whose two channels both
 * oversample through two half-band stages, up to max_voices at a time, for the interleaved
 * fourfold kernel. Every other voice runs alone, with whole-block up and down passes around the
 * kernel's steps.
 */
#include "blocks/dsp/LadderGroup.h"

#include "blocks/dsp/LadderKernels.h"
#include "dsp/HalfBandOversampler.h"
#include "platform/Cpu.h"

#include <atomic>

namespace vexa
{
namespace
{
    // Maps an enum value to its table without checking the processor; callers check first. Outside
    // x86 builds every value maps to the baseline table.
    const ladder::Kernels& kernels_of (LadderKernel kernel) noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        switch (kernel)
        {
            case LadderKernel::avx512_fma: return ladder::avx512_kernels;
            case LadderKernel::avx_fma: return ladder::avx_fma_kernels;
            case LadderKernel::avx: return ladder::avx_kernels;
            case LadderKernel::baseline: break;
        }
#endif
        return ladder::baseline_kernels;
    }

    // Chosen while the library loads; the checks neither allocate nor lock.
    std::atomic<const ladder::Kernels*> chosen { &kernels_of (best_ladder_kernel()) };

    const ladder::Kernels& kernels() noexcept
    {
        // A relaxed load is enough because the pointer changes only while no ladder runs.
        return *chosen.load (std::memory_order_relaxed);
    }

    // h is half the sampling period, the trapezoidal integrator's step: y += h (v + previous v).
    // At 176400 Hz, h is about 2.83e-6.
    ladder::Channel channel_of (const ValimakiLadder& l) noexcept
    {
        ladder::Channel c;
        for (size_t i = 0; i < 4; ++i)
        {
            c.y[i] = l.y[i];
            c.p[i] = l.p[i];
            c.w_sat[i] = l.w_sat[i];
        }
        c.h = 0.5 / l.sample_rate;
        c.a0 = l.a0;
        c.k = l.k;
        c.g = l.g;
        c.gain = static_cast<double> (l.output_gain);
        c.dc_x1 = l.dc_blocker.x1;
        c.dc_y1 = l.dc_blocker.y1;
        c.dc_pole = l.dc_blocker.r;
        return c;
    }

    // Only the evolving state returns to the ladder; the coefficients and the DC pole are read,
    // never written.
    void keep_state (const ladder::Channel& c, ValimakiLadder& l) noexcept
    {
        for (size_t i = 0; i < 4; ++i)
        {
            l.y[i] = c.y[i];
            l.p[i] = c.p[i];
            l.w_sat[i] = c.w_sat[i];
        }
        l.dc_blocker.x1 = c.dc_x1;
        l.dc_blocker.y1 = c.dc_y1;
    }

    // size counts the sections of both paths. The first direct entries belong to the direct path
    // and the rest to the delayed one, and each path must fit in max_sections. The pointers stay
    // valid only while neither vector is resized.
    ladder::Cascade cascade_of (const std::vector<float>& c, std::vector<float>& s, int direct) noexcept
    {
        jassert (direct <= ladder::max_sections && static_cast<int> (c.size()) - direct <= ladder::max_sections);
        return { c.data(), s.data(), static_cast<int> (c.size()), direct };
    }

    ladder::Fourfold fourfold_of (HalfBandOversampler& os) noexcept
    {
        auto& first = os.stage (0);
        auto& second = os.stage (1);
        return { cascade_of (first.up, first.up_state, first.up_direct), cascade_of (second.up, second.up_state, second.up_direct),
                 cascade_of (second.down, second.down_state, second.down_direct),
                 cascade_of (first.down, first.down_state, first.down_direct), &first.down_delay, &second.down_delay };
    }

    // False when either channel lacks an oversampler or has any stage count other than two
    // (fourfold).
    bool has_fourfold_stages (const LadderJob& job) noexcept
    {
        const auto* left = job.left->oversampling.get_oversampler();
        const auto* right = job.right->oversampling.get_oversampler();
        return left != nullptr && right != nullptr && left->stage_count() == 2 && right->stage_count() == 2;
    }

    // count is at most max_voices. The voices point into channels, which therefore must live until
    // the kernel returns and their state has been kept.
    void process_fourfold (const LadderJob* jobs, int count, int n) noexcept
    {
        ladder::Channel channels[ladder::max_voices][2] {};
        ladder::Voice voices[ladder::max_voices] {};
        for (int j = 0; j < count; ++j)
        {
            const auto& job = jobs[j];
            channels[j][0] = channel_of (*job.left);
            channels[j][1] = channel_of (*job.right);
            voices[j] = { &channels[j][0], &channels[j][1], fourfold_of (*job.left->oversampling.get_oversampler()),
                          fourfold_of (*job.right->oversampling.get_oversampler()), job.x_left, job.x_right };
        }
        kernels().fourfold (voices, count, n);
        for (int j = 0; j < count; ++j)
        {
            keep_state (channels[j][0], *jobs[j].left);
            keep_state (channels[j][1], *jobs[j].right);
        }
    }

    // Any other oversampling: whole-block passes around the steps.
    void process_other_ratio (const LadderJob& job, int n) noexcept
    {
        auto& left = *job.left;
        auto& right = *job.right;
        auto left_channel = channel_of (left), right_channel = channel_of (right);
        // The DC blocker runs on the host-rate block before upsampling, as the fourfold kernel
        // does per host sample.
        kernels().block_dc (left_channel, job.x_left, n);
        kernels().block_dc (right_channel, job.x_right, n);
        auto* os_left = left.oversampling.get_oversampler();
        auto* os_right = right.oversampling.get_oversampler();
        HalfBandOversampler::process_up_pair (*os_left, *os_right, job.x_left, job.x_right, n);
        // The left channel's stage count sets the length for both channels, so both must share it:
        // 32 host samples with three stages give 256 steps.
        kernels().steps (left_channel, right_channel, os_left->block(), os_right->block(), n << os_left->stage_count());
        HalfBandOversampler::process_down_pair (*os_left, *os_right, job.x_left, job.x_right, n);
        keep_state (left_channel, left);
        keep_state (right_channel, right);
    }
}

bool ladder_kernel_runs_here (LadderKernel kernel) noexcept
{
    switch (kernel)
    {
        case LadderKernel::avx512_fma: return platform::has_avx512() && platform::has_fma();
        case LadderKernel::avx_fma: return platform::has_avx() && platform::has_fma();
        case LadderKernel::avx: return platform::has_avx();
        case LadderKernel::baseline: return true;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// Widest first, so the first kernel that runs here wins.
LadderKernel best_ladder_kernel() noexcept
{
    for (auto kernel : { LadderKernel::avx512_fma, LadderKernel::avx_fma, LadderKernel::avx })
        if (ladder_kernel_runs_here (kernel))
            return kernel;
    return LadderKernel::baseline;
}

// A kernel that does not run here leaves the current choice in place.
void use_ladder_kernel (LadderKernel kernel) noexcept
{
    if (ladder_kernel_runs_here (kernel))
        chosen.store (&kernels_of (kernel), std::memory_order_relaxed);
}

// Jobs with other ratios run immediately, and fourfold ones once a batch fills or at the end.
// Eleven fourfold jobs run as a batch of eight, then one of three. The jobs are independent, so
// this reordering does not change any result.
void process_ladder_group (const LadderJob* jobs, int count, int n) noexcept
{
    // Up to eight voices side by side: beyond that their states no longer stay near at hand.
    LadderJob fourfold[ladder::max_voices];
    int waiting = 0;
    for (int j = 0; j < count; ++j)
    {
        jassert (jobs[j].left->oversampling.get_oversampler() != nullptr && jobs[j].right->oversampling.get_oversampler() != nullptr);
        if (! has_fourfold_stages (jobs[j]))
        {
            process_other_ratio (jobs[j], n);
            continue;
        }
        fourfold[waiting++] = jobs[j];
        if (waiting == ladder::max_voices)
        {
            process_fourfold (fourfold, waiting, n);
            waiting = 0;
        }
    }
    if (waiting > 0)
        process_fourfold (fourfold, waiting, n);
}

// The silent channel's state and the quiet buffer's output are discarded. quiet holds the largest
// oversampled block, so up.size must not exceed it.
void process_ladder_alone (ValimakiLadder& ladder, float* x, int n) noexcept
{
    auto channel = channel_of (ladder);
    kernels().block_dc (channel, x, n);
    const auto up = ladder.oversampling.process_up (x, n);
    // The kernels run stereo ladders: a silent stand-in fills the other channel.
    ladder::Channel silent {};
    float quiet[OversamplingSlot::max_block << OversamplingSlot::max_factor] {};
    kernels().steps (channel, silent, up.samples, quiet, up.size);
    ladder.oversampling.process_down (x, n);
    keep_state (channel, ladder);
}
}
