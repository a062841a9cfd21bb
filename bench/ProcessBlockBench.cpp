#include "processor/PluginProcessor.h"
#include "tests/SetParameter.h"
#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// processBlock on stereo blocks of 512 samples at the common host rates, beside the bare up and
// down round trip of JUCE's oversampler in the configuration the processor builds for that rate.
// Both report a real-time factor (seconds of audio per second of CPU); the summary at the end
// divides the two, so the cost of the plug-in's own per-sample work shows apart from the filters.
namespace
{
    constexpr int blockSize = 512;
    constexpr double hostRates[] { 44100.0, 48000.0, 96000.0, 192000.0 };

    int stagesFor (double rate)     { return rate > 100000.0 ? 0 : (rate > 50000.0 ? 1 : 2); }

    // Loud enough at +12 dB drive that the model spends its time compressing.
    juce::AudioBuffer<float> sourceBlock (double rate)
    {
        juce::AudioBuffer<float> source (2, blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) i / rate;
            source.setSample (0, i, (float) (0.7 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
            source.setSample (1, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t)));
        }

        return source;
    }

    void reportRealtimeFactor (benchmark::State& state, double rate)
    {
        state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / rate * (double) state.iterations(),
                                                                benchmark::Counter::kIsRate);
    }

    void processBlockBench (benchmark::State& state, double rate)
    {
        QuillonAudioProcessor processor;
        setParameter (processor, "TRIM", 12.0f);
        processor.prepareToPlay (rate, blockSize);

        const auto source = sourceBlock (rate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            buffer.makeCopyOf (source, true);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        reportRealtimeFactor (state, rate);
    }

    void oversamplerRoundTripBench (benchmark::State& state, double rate)
    {
        juce::dsp::Oversampling<float> oversampler (2, (size_t) stagesFor (rate),
                                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        oversampler.initProcessing ((size_t) blockSize);
        oversampler.reset();

        const auto source = sourceBlock (rate);
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (auto _ : state)
        {
            const juce::ScopedNoDenormals noDenormals;
            buffer.makeCopyOf (source, true);
            juce::dsp::AudioBlock<float> block (buffer);
            auto upsampled = oversampler.processSamplesUp (block);
            benchmark::DoNotOptimize (upsampled.getChannelPointer (0));
            oversampler.processSamplesDown (block);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        reportRealtimeFactor (state, rate);
    }

    juce::String rateName (double rate)     { return juce::String (rate / 1000.0, 1) + "kHz"; }

    void printSummary (const FastestRunReporter& reporter)
    {
        std::printf ("\n%-10s %16s %16s %22s\n", "host rate", "processBlock RT", "round trip RT", "processBlock/round trip");

        for (const auto rate : hostRates)
        {
            const auto block = reporter.fastest (("processBlock/" + rateName (rate)).toStdString());
            const auto roundTrip = reporter.fastest (("oversamplerRoundTrip/" + rateName (rate)).toStdString());
            const auto audioSeconds = (double) blockSize / rate;

            if (block <= 0.0)
                continue;

            if (roundTrip > 0.0)
                std::printf ("%-10s %15.1fx %15.1fx %22.2f\n", rateName (rate).toRawUTF8(),
                             audioSeconds / block, audioSeconds / roundTrip, block / roundTrip);
            else
                std::printf ("%-10s %15.1fx %16s %22s\n", rateName (rate).toRawUTF8(),
                             audioSeconds / block, "(none)", "-");
        }
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    for (const auto rate : hostRates)
    {
        benchmark::RegisterBenchmark (("processBlock/" + rateName (rate)).toRawUTF8(), processBlockBench, rate);

        // Above 100 kHz the processor runs without an oversampler, so there is no round trip to compare.
        if (stagesFor (rate) > 0)
            benchmark::RegisterBenchmark (("oversamplerRoundTrip/" + rateName (rate)).toRawUTF8(),
                                          oversamplerRoundTripBench, rate);
    }

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printSummary (reporter);
    benchmark::Shutdown();
    return 0;
}
