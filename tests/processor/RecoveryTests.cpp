#include "ProcessorTestSupport.h"
#include "tests/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Access = QuillonAudioProcessorTestAccess;

namespace
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
    {
        double sum = 0.0;

        for (int i = from; i < to; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

        return 10.0 * std::log10 (sum / (to - from));
    }

    bool metersAreFinite (const QuillonAudioProcessor& p)
    {
        for (const auto* meter : { &p.inputPeak, &p.outputPeak, &p.gainReductionDb })
            for (const auto& m : *meter)
                if (! std::isfinite (m.load()))
                    return false;

        return true;
    }

    bool isSilent (const juce::dsp::AudioBlock<float>& block)
    {
        for (size_t c = 0; c < block.getNumChannels(); ++c)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                if (block.getSample ((int) c, (int) i) != 0.0f)
                    return false;

        return true;
    }

    /** Silence in, silence out, both ways: the oversampler's filters hold nothing of what they
        filtered before, as after a reset. A clear oversampler stays clear.
    */
    bool filtersAreClear (juce::dsp::Oversampling<float>& oversampler, int blockSize)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        juce::dsp::AudioBlock<float> block (silence);

        if (! isSilent (oversampler.processSamplesUp (block)))
            return false;

        oversampler.processSamplesDown (block);
        return isSilent (block);
    }

    /** A processor with its editor open, whose meters take one timer tick per block. */
    struct ProcessorWithEditor
    {
        explicit ProcessorWithEditor (double rate, int blockSize)   { processor.prepareToPlay (rate, blockSize); }

        void process (juce::AudioBuffer<float>& audio, int start, int length)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
            editorAccess.tick();
        }

        QuillonAudioProcessor processor;
        QuillonAudioProcessorEditor editor { processor };
        QuillonAudioProcessorEditorTestAccess editorAccess { editor };
    };

    /** Both processors give the same samples and meters, to the bit, for a run of blocks. */
    void expectSameProcessing (QuillonAudioProcessor& p, QuillonAudioProcessor& reference, double rate)
    {
        auto a = sine (2, 4096, rate, 220.0, 0.6f);
        auto b = a;
        process (p, a, 512);
        process (reference, b, 512);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;

        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ (p.inputPeak[c].load(), reference.inputPeak[c].load());
            EXPECT_EQ (p.outputPeak[c].load(), reference.outputPeak[c].load());
            EXPECT_EQ (p.gainReductionDb[c].load(), reference.gainReductionDb[c].load());
        }
    }
}

// A glitch upstream (another plug-in, a damaged file) must not silence the track: a NaN or an
// infinite sample spoils the rest of its block at most, here or at its end.
TEST (ProcessorRecovery, ANonFiniteSampleSpoilsAtMostTheRestOfItsBlock)
{
    constexpr int blockSize = 512;

    // 44.1 kHz runs the 4x oversampler, 96 kHz the 2x one and 192 kHz none.
    for (const auto rate : { 44100.0, 96000.0, 192000.0 })
    {
        for (const auto value : { notANumber, infinity, -infinity })
        {
            for (const auto& [channel, badSample] : { std::pair { 0, 1000 }, std::pair { 1, 1000 }, std::pair { 0, 1023 } })
            {
                SCOPED_TRACE (std::to_string ((int) rate) + " Hz, " + std::to_string (value) + " in channel "
                              + std::to_string (channel) + " at sample " + std::to_string (badSample));

                const auto length = (int) rate * 2;
                auto clean = sine (2, length, rate, 440.0, 0.3f);
                auto spoilt = clean;
                spoilt.setSample (channel, badSample, value);

                ProcessorWithEditor reference (rate, blockSize), p (rate, blockSize);

                for (int start = 0; start < length; start += blockSize)
                {
                    reference.process (clean, start, juce::jmin (blockSize, length - start));
                    p.process (spoilt, start, juce::jmin (blockSize, length - start));
                    ASSERT_TRUE (metersAreFinite (p.processor)) << "block at " << start;

                    // Only the processor's clearing keeps a non-finite sample that passed the
                    // oversampler out of the next block. On Intel processors JUCE's filters also
                    // snap a NaN in their state to zero, which would hide a missing clearing from
                    // the checks below, so check the clearing itself.
                    auto* oversampler = Access::oversampler (p.processor);

                    if (oversampler != nullptr && start / blockSize == badSample / blockSize)
                    {
                        EXPECT_TRUE (filtersAreClear (*oversampler, blockSize));
                    }
                }

                const auto nextBlock = (badSample / blockSize + 1) * blockSize;

                for (int c = 0; c < 2; ++c)
                    for (int i = nextBlock; i < length; ++i)
                        ASSERT_TRUE (std::isfinite (spoilt.getSample (c, i))) << "channel " << c << ", sample " << i;

                // A second on, the compressor is where it would have been without the glitch, and
                // so are the editor's meters.
                for (int c = 0; c < 2; ++c)
                    EXPECT_NEAR (rmsDb (spoilt, c, badSample + (int) rate, length), rmsDb (clean, c, badSample + (int) rate, length), 0.1)
                        << "channel " << c;

                auto& shown = p.editorAccess;
                auto& expected = reference.editorAccess;
                EXPECT_NEAR (shown.displayInput(), expected.displayInput(), 1.0e-3f * expected.displayInput());
                EXPECT_NEAR (shown.displayOutput(), expected.displayOutput(), 1.0e-3f * expected.displayOutput());
                EXPECT_NEAR (shown.displayReduction(), expected.displayReduction(), 1.0e-3f * expected.displayReduction());
            }
        }
    }
}

TEST (ProcessorRecovery, UnusableRatesLeaveTheProcessorAsItWas)
{
    for (const auto rate : { 0.0, -48000.0, (double) notANumber, (double) infinity, (double) -infinity, 1.0e-3, 999.0 })
    {
        SCOPED_TRACE (rate);

        // Never prepared: it stays in its constructed state and processes as such.
        QuillonAudioProcessor unprepared, neverPrepared;
        unprepared.prepareToPlay (rate, 512);
        EXPECT_EQ (Access::oversampler (unprepared), nullptr);
        EXPECT_EQ (unprepared.getLatencySamples(), 0);
        EXPECT_EQ (Access::dcBlockerCoefficient (unprepared), 0.999f);
        expectSameProcessing (unprepared, neverPrepared, 44100.0);

        // Prepared before: it goes on as prepared, and the next usable preparation is the one
        // that follows the last usable one.
        QuillonAudioProcessor p, reference;
        p.prepareToPlay (48000.0, 512);
        reference.prepareToPlay (48000.0, 512);
        p.prepareToPlay (rate, 4096);
        EXPECT_EQ (p.getLatencySamples(), 4);
        expectSameProcessing (p, reference, 48000.0);

        p.prepareToPlay (96000.0, 512);
        reference.prepareToPlay (96000.0, 512);
        expectSameProcessing (p, reference, 96000.0);
    }
}

TEST (ProcessorRecovery, EveryRateFromTheLowestUsableUpIsPrepared)
{
    struct Case { double hostRate; double modelRate; };

    for (const auto& c : { Case { 1000.0, 4000.0 }, Case { 8000.0, 32000.0 }, Case { 384000.0, 384000.0 },
                           Case { 1.0e9, 1.0e9 } })
    {
        SCOPED_TRACE (c.hostRate);
        QuillonAudioProcessor p;
        p.prepareToPlay (c.hostRate, 256);
        EXPECT_EQ (Access::model (p, 0).sampleRate, c.modelRate);

        auto buffer = sine (2, 2048, c.hostRate, 100.0, 0.5f);
        process (p, buffer, 256);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;
    }
}
