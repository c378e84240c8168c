#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

namespace vexa
{
// A grid of complex values, rows = bins and columns = frames; element (row j, column i) sits at
// index i + j x columns, so one bin's course over time lies together.
struct ComplexGrid
{
    ComplexGrid() = default;
    ComplexGrid (int row_count, int column_count)
        : rows (row_count), columns (column_count), data ((size_t) (row_count * column_count))
    {
    }

    std::complex<float>& at (int row, int column) noexcept { return data[(size_t) (column + row * columns)]; }
    const std::complex<float>& at (int row, int column) const noexcept { return data[(size_t) (column + row * columns)]; }

    int rows = 0;
    int columns = 0;
    std::vector<std::complex<float>> data;
};

// Short-time transform with sine analysis and synthesis windows. With overlap 2 the two windows'
// product sums to 1, so forward then inverse gives the signal back followed by at least one frame
// of zeros. Threads: any one thread at a time (the work buffer is shared by the calls).
class ShortTimeTransform
{
public:
    // with_transform false: only the sizes (bins, frame, hop, buffer_size), no FFT nor windows.
    ShortTimeTransform (int order, int overlap, bool with_transform = true);

    int frame_count (int n) const noexcept;
    ComplexGrid forward (const float* x, int n);
    std::vector<float> inverse (const ComplexGrid& spectrum);

    int order, overlap;
    int bins, frame, hop, buffer_size;

private:
    std::unique_ptr<juce::dsp::FFT> fft_;
    std::vector<float> buffer_;
    std::vector<float> analysis_window_, synthesis_window_;
};
}
