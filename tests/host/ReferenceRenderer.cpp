// Runs a stereo signal through QuillonAudioProcessor directly, the way JUCE's VST 3 wrapper
// drives it (prepare for the rate and block size, then one processBlock per block), and writes
// the result. Files hold 32-bit floats, all left samples followed by all right samples.
//
// usage: QuillonReferenceRenderer sampleRate blockSize input.f32 output.f32

#include "processor/PluginProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
    std::vector<float> readSamples (const char* path)
    {
        std::ifstream file (path, std::ios::binary);
        std::vector<char> bytes { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
        std::vector<float> samples (bytes.size() / sizeof (float));
        std::copy (bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t> (samples.size() * sizeof (float)),
                   reinterpret_cast<char*> (samples.data()));
        return samples;
    }
}

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: %s sampleRate blockSize input.f32 output.f32\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto sampleRate = std::atof (argv[1]);
    const auto blockSize = std::atoi (argv[2]);
    auto samples = readSamples (argv[3]);
    const auto length = static_cast<int> (samples.size() / 2);

    if (sampleRate <= 0.0 || blockSize <= 0 || length == 0)
        return 2;

    auto processor = std::make_unique<QuillonAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        const auto count = std::min (blockSize, length - start);
        float* channels[] { samples.data() + start, samples.data() + length + start };
        juce::AudioBuffer<float> block (channels, 2, count);
        processor->processBlock (block, midi);
    }

    processor->releaseResources();

    std::ofstream out (argv[4], std::ios::binary);
    out.write (reinterpret_cast<const char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));
    return out.good() ? 0 : 1;
}
