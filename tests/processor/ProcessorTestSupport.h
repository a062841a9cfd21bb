/*
 * Shared helpers for the processor tests. Tests build a processor, make input with sine(), run it
 * through process() in host-sized blocks, and then read its private state through the access
 * struct and its parameter values through valuesOf(). Nothing here keeps state between calls.
 */
#pragma once

#include "processor/PluginProcessor.h"
#include "tests/SetParameter.h"

#include <cmath>

// Lets the tests look at the processor's private signal-path state.
struct QuillonAudioProcessorTestAccess
{
    // The tests only pass channel 0 or 1.
    static const JfetChannelModel& model (const QuillonAudioProcessor& p, size_t channel)  { return p.channelModels[channel]; }
    // Null before any preparation and whenever the prepared rate needs no oversampling. The tests
    // read a null here as factor 1.
    static const juce::dsp::Oversampling<float>* oversampler (const QuillonAudioProcessor& p)  { return p.oversampler.get(); }
    static juce::dsp::Oversampling<float>* oversampler (QuillonAudioProcessor& p)              { return p.oversampler.get(); }
    static float dcBlockerCoefficient (const QuillonAudioProcessor& p)                      { return p.dcBlockerCoefficient; }
    // Returned by value, so later processing does not change a snapshot the test already holds.
    static std::array<double, 2> dcBlockerState (const QuillonAudioProcessor& p)            { return p.dcBlockerState; }
};

/** The plain values of the three parameters. */
struct Values
{
    float trim, out, serial;
    // Exact float comparison, so a round trip must give back the same bits.
    bool operator== (const Values& o) const { return trim == o.trim && out == o.out && serial == o.serial; }
};

inline Values valuesOf (QuillonAudioProcessor& p)
{
    // Reads the current plain values, in the same units as the parameter ranges, not the
    // normalised 0 to 1 form.
    return { p.parameters.getRawParameterValue ("TRIM")->load(),
             p.parameters.getRawParameterValue ("OUT")->load(),
             p.parameters.getRawParameterValue ("SERIAL")->load() };
}

inline juce::AudioBuffer<float> sine (int channels, int samples, double rate, double frequency, float amplitude, float offset = 0.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, offset + amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    return buffer;
}

/** Runs the buffer through the processor in blocks of the given size, as a host would. */
inline void process (QuillonAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The last block is trimmed to what is left. For example, 1000 samples in blocks of 512
        // run as 512 and then 488.
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        // This buffer points into the caller's memory from start onward, so processBlock writes
        // its output in place.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        p.processBlock (block, midi);
    }
}
