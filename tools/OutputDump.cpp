// Writes every output sample and every published meter value of a fixed set of runs through
// QuillonAudioProcessor, one file per run, so that a change meant to leave the sound alone can
// be checked byte for byte against a build from before it:
//
//   QuillonOutputDump before/    (built from the old sources)
//   QuillonOutputDump after/     (built from the new ones)
//   diff -r before/ after/
//
// Every run uses finite input at usable rates. Blocks longer than the prepared maximum have
// runs of their own ("oversized-..."), since their meters are those of the whole block.

#include "processor/PluginProcessor.h"
#include "tests/SetParameter.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace
{
    struct Settings
    {
        float trimDb = 0.0f, outDb = 0.0f;
        int serial = 123456;
        int preparations = 1;
    };

    /** Tones, a burst, an offset and a little noise: something for every stage to do. */
    float programme (int channel, int i, double rate)
    {
        const auto t = (double) i / rate;
        const auto burst = (i / 4000) % 3 == 1 ? 3.0 : 1.0;
        const auto noise = (double) (((unsigned) i * 1664525u + 1013904223u + (unsigned) channel * 7u) >> 9) / 8388608.0 - 0.5;
        const auto tone = channel == 0 ? 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                                       : 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1250.0 * t) + 0.05;
        return (float) (tone * burst + 0.02 * noise);
    }

    class Run
    {
    public:
        Run (const juce::File& directory, const juce::String& name)
            : samples (directory.getChildFile (name + ".samples").getFullPathName().toStdString(), std::ios::binary),
              meters (directory.getChildFile (name + ".meters").getFullPathName().toStdString(), std::ios::binary)
        {
        }

        void write (const juce::AudioBuffer<float>& buffer)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                samples.write (reinterpret_cast<const char*> (buffer.getReadPointer (c)),
                               (std::streamsize) ((size_t) buffer.getNumSamples() * sizeof (float)));
        }

        void write (const QuillonAudioProcessor& processor)
        {
            for (const auto* field : { &processor.inputPeak, &processor.outputPeak, &processor.gainReductionDb })
            {
                for (const auto& value : *field)
                {
                    const auto v = value.load();
                    meters.write (reinterpret_cast<const char*> (&v), sizeof (v));
                }
            }

            const auto latency = processor.getLatencySamples();
            meters.write (reinterpret_cast<const char*> (&latency), sizeof (latency));
        }

    private:
        std::ofstream samples, meters;
    };

    void run (const juce::File& directory, const juce::String& name, double rate, int channels,
              int maxBlockSize, const std::vector<int>& blockSizes, const Settings& settings, int length,
              bool prepare = true)
    {
        QuillonAudioProcessor processor;
        setParameter (processor, "TRIM", settings.trimDb);
        setParameter (processor, "OUT", settings.outDb);
        setParameter (processor, "SERIAL", (float) settings.serial);

        if (prepare)
            for (int i = 0; i < settings.preparations; ++i)
                processor.prepareToPlay (rate, maxBlockSize);

        Run output (directory, name);
        juce::MidiBuffer midi;
        int position = 0;

        for (size_t block = 0; position < length; ++block)
        {
            const auto size = juce::jmin (blockSizes[block % blockSizes.size()], length - position);
            juce::AudioBuffer<float> buffer (channels, size);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (c, i, programme (c, position + i, rate));

            // A drive change in the middle of the run, heard from the next block.
            if (block == 3)
                setParameter (processor, "TRIM", settings.trimDb + 6.0f);

            processor.processBlock (buffer, midi);
            output.write (buffer);
            output.write (processor);
            position += size;
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s output-directory\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File directory (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! directory.createDirectory())
        return 1;

    const double rates[] { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 50000.0, 50001.0, 88200.0,
                           96000.0, 100000.0, 100001.0, 176400.0, 192000.0, 384000.0 };

    for (const auto rate : rates)
    {
        const auto length = (int) (rate * 0.4);
        const auto stem = juce::String ((int) rate) + "Hz-";

        run (directory, stem + "stereo-512", rate, 2, 512, { 512 }, {}, length);
        run (directory, stem + "stereo-441-unit42", rate, 2, 441, { 441 }, { 12.0f, -3.0f, 42, 2 }, length);
        run (directory, stem + "mono-64-loud", rate, 1, 64, { 64 }, { 24.0f, 24.0f, 0, 3 }, length);
        run (directory, stem + "stereo-mixed-blocks", rate, 2, 512, { 1, 7, 333, 512, 0, 64, 511 }, { -24.0f, -24.0f, 1000000, 1 }, length);
        run (directory, stem + "oversized", rate, 2, 100, { 305, 100, 1 }, { 6.0f, 0.0f, 7, 1 }, length);
    }

    run (directory, "unprepared-stereo-300", 44100.0, 2, 300, { 300 }, {}, 20000, false);
    run (directory, "48000Hz-four-channels", 48000.0, 4, 256, { 256 }, { 3.0f, 0.0f, 5, 1 }, 20000);

    return 0;
}
