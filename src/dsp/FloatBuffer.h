#pragma once

namespace vexa
{
// One channel of 32-bit float samples: either an owning array allocated once (outside the audio
// thread) or a non-owning view into memory that somebody else owns. Element-wise operations take
// the sample count explicitly and never check it against `size`; n <= 0 does nothing.
// Threads: belongs to the thread that renders with it; the operations are audio-thread safe.
class FloatBuffer
{
public:
    // Owning, zero-filled. A negative n is a programming error and throws from the allocation.
    explicit FloatBuffer (int n);
    ~FloatBuffer();

    // A view of n samples at `samples`; destroying it leaves the samples alone.
    static FloatBuffer view (float* samples, int n) noexcept;

    // Copying an owning buffer would free its samples twice.
    FloatBuffer (const FloatBuffer&) = delete;
    FloatBuffer& operator= (const FloatBuffer&) = delete;
    FloatBuffer (FloatBuffer&& other) noexcept;
    FloatBuffer& operator= (FloatBuffer&& other) noexcept;

    // Each operation is one pass in increasing index. Overlapping source and destination ranges
    // are allowed: they are then handled element by element in that order.
    void copy_from (const FloatBuffer& src, int n) noexcept;    // data[i] = src.data[i]
    void copy_to (FloatBuffer& dst, int n) const noexcept;      // dst.data[i] = data[i]
    void copy_from_raw (const float* src, int n) noexcept;      // data[i] = src[i]
    void add_raw (const float* src, int n) noexcept;            // data[i] += src[i]
    void add_with_gain (const FloatBuffer& src, float gain, int n) noexcept; // data[i] += src.data[i] * gain
    // data[i] *= gain; inline, since voices call it several times per short block.
    void apply_gain (float gain, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            data[i] *= gain;
    }
    void clip (int n) noexcept;                                 // limit to -1..1; NaN passes unchanged

    float* data = nullptr;
    int size = 0;               // capacity in samples
    float* channels = nullptr;  // equals data: the buffer doubles as a one-entry channel array
    bool owns = false;

private:
    FloatBuffer() noexcept = default;
    void _release() noexcept;
};

// dst.data[i] += src.data[i]
void add_buffer (FloatBuffer& dst, const FloatBuffer& src, int n) noexcept;

// A left/right pair of equally long channels plus their data pointers, for interfaces that take an
// array of channel pointers. Threads: as FloatBuffer.
class StereoBuffer
{
public:
    explicit StereoBuffer (int n);

    // Views of n samples on two channels owned elsewhere (for example the host buffer).
    static StereoBuffer view (float* left_samples, float* right_samples, int n) noexcept;

    StereoBuffer (const StereoBuffer&) = delete;
    StereoBuffer& operator= (const StereoBuffer&) = delete;
    StereoBuffer (StereoBuffer&& other) noexcept;
    StereoBuffer& operator= (StereoBuffer&& other) noexcept;

    // Members are destroyed in reverse order: the right channel is freed before the left.
    ~StereoBuffer() = default;

    FloatBuffer left;
    FloatBuffer right;
    float* channels[2];

private:
    StereoBuffer (FloatBuffer&& l, FloatBuffer&& r) noexcept;
};
}
