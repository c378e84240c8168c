#include "sources/Decomposer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>

#include <cmath>
#include <fstream>
#include <string>

namespace
{
// Resident kilobytes of this process: the current value or the peak since the last reset.
long status_kb (const std::string& key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key + ":", 0) == 0)
            return std::stol (line.substr (key.size() + 1));
    return -1;
}

// Writing 5 to clear_refs restarts the peak resident size from the current one.
void reset_peak_rss()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

// The factorisation of a 2 s sawtooth recorded at 48 kHz, as the wavetable mode prepares it
// (placed on the cycle grid, about 512 frames of 2048): time of a whole run to its end, and the
// peak resident memory it adds.
void BM_FactoriseTwoSecondsAt48k (benchmark::State& state)
{
    vexa::AnalysisSample sample;
    sample.sample_rate = 48000.0;
    sample.samples.resize (96000);
    for (size_t i = 0; i < sample.samples.size(); ++i)
        for (int k = 1; k * 220.0 < 24000.0; ++k)
            sample.samples[i] += (float) (0.5 / k * std::sin (2.0 * M_PI * k * 220.0 * (double) i / 48000.0));
    sample.resample_to_cycle_grid();

    vexa::Decomposer decomposer (nullptr);
    const auto starts = sample.make_frame_starts (decomposer.frame_size, decomposer.frame_count, decomposer.frame_warp,
                                                  decomposer.min_frame_step);
    vexa::Decomposer::Matrix v;
    decomposer.make_spectrogram (v, sample, starts);

    int iterations = 0;
    decomposer.on_progress = [&] (double) { ++iterations; };
    long added_kb = 0;
    for (auto _ : state)
    {
        iterations = 0;
        reset_peak_rss();
        const long before = status_kb ("VmRSS");
        vexa::Decomposer::Matrix w (v.rows(), 4), h (4, v.cols());
        benchmark::DoNotOptimize (decomposer.factorise (w, h, v));
        added_kb = std::max (added_kb, status_kb ("VmHWM") - before);
    }
    state.counters["bins"] = (double) v.rows();
    state.counters["frames"] = (double) v.cols();
    state.counters["nmf_iterations"] = iterations;
    state.counters["peak_added_MiB"] = (double) added_kb / 1024.0;
}
BENCHMARK (BM_FactoriseTwoSecondsAt48k)->Unit (benchmark::kMillisecond)->Iterations (3);

// The whole re-synthesis of a 2 s sawtooth file at 48 kHz on a thread of its own, cancelled once
// the factorisation has run a few iterations: the time from the cancel to the thread's end.
void BM_CancelLatency (benchmark::State& state)
{
    const auto file = juce::File::createTempFile (".wav");
    {
        juce::AudioBuffer<float> buffer (1, 96000);
        for (int i = 0; i < 96000; ++i)
            buffer.setSample (0, i, (float) (0.5 * std::sin (2.0 * M_PI * 220.0 * i / 48000.0)));
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, 96000);
    }

    double worst_ms = 0.0;
    for (auto _ : state)
    {
        vexa::Decomposer decomposer (nullptr);
        struct Worker : juce::Thread
        {
            Worker (vexa::Decomposer& d, juce::String p) : juce::Thread ("re-synthesis"), decomposer (d), path (std::move (p)) {}
            void run() override { decomposer.decompose (path, 1, 1); }
            vexa::Decomposer& decomposer;
            juce::String path;
        } worker (decomposer, file.getFullPathName());
        std::atomic<double> progress { 0.0 };
        decomposer.tolerance = 0.0f;
        decomposer.on_progress = [&] (double p) { progress.store (p); };
        decomposer.is_cancelled = [&] { return worker.threadShouldExit(); };
        worker.startThread();
        while (progress.load() < 5.0 / 2015.0)
            juce::Thread::sleep (1);
        const auto start = std::chrono::steady_clock::now();
        worker.signalThreadShouldExit();
        worker.waitForThreadToExit (-1);
        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        worst_ms = std::max (worst_ms, ms);
        state.SetIterationTime (ms / 1000.0);
    }
    state.counters["worst_ms"] = worst_ms;
    file.deleteFile();
}
BENCHMARK (BM_CancelLatency)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
}
