/*
 * Runs QuillonAudioProcessor over generated sine buffers and checks the audio and the per-channel
 * input, output and gain-reduction meters. One case rebuilds the chain without oversampling at 192
 * kHz by hand, from a JfetChannelModel, a one-pole DC blocker, the output gain and a clip at ±1.5,
 * and requires identical samples and meters. The other cases compare against a reference processor
 * or fixed ratios, or cover empty, mono, multichannel, oversized and NaN blocks. setMeters fills
 * every meter with a marker, so a case can tell which meters a block wrote.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Access = QuillonAudioProcessorTestAccess;

namespace
{
    void setMeters (QuillonAudioProcessor& p, float value)
    {
        // Fills all three meter arrays with one value, so any meter that still holds it afterwards
        // was not written by the block.
        for (auto* meter : { &p.inputPeak, &p.outputPeak, &p.gainReductionDb })
            for (auto& m : *meter)
                m.store (value);
    }
}

TEST (ProcessorBlocks, WithoutOversamplingTheChainIsDriveModelDcBlockerGainAndClip)
{
    QuillonAudioProcessor p;
    setParameter (p, "TRIM", 6.0f);
    setParameter (p, "OUT", -3.0f);
    p.prepareToPlay (192000.0, 256);

    auto buffer = sine (2, 1024, 192000.0, 440.0, 0.8f, 0.1f);
    const auto input = buffer;
    process (p, buffer, 256);

    // The same chain, step by step, on a model prepared the same way.
    JfetChannelModel model;
    model.applyUnitTolerances (123456, 100);
    model.prepare (192000.0);

    const auto drive = std::pow (10.0f, 6.0f / 20.0f);
    const auto outputGain = juce::Decibels::decibelsToGain (-3.0f);
    // Coefficient of the one-pole low pass whose output is subtracted as DC; at 192000 Hz the rate
    // ratio is about 4.354, giving a ≈ 0.99977.
    const auto a = (double) (1.0f - 0.001f / (float) (192000.0 / 44100.0));
    double lowPass = 0.0;
    float inputPeak = 0.0f, outputPeak = 0.0f, reductionPeak = 0.0f;

    for (int i = 0; i < 1024; ++i)
    {
        // The last block's peaks are what the meters show.
        if (i == 768)
            inputPeak = outputPeak = reductionPeak = 0.0f;

        const auto x = (drive * input.getSample (0, i)) * 0.5f;
        const auto y = model.processSample (x);
        // The DC estimate is kept in double and subtracted before the output gain; ASSERT_EQ
        // allows no rounding difference, so this order must be the same as the processor's.
        lowPass = (1.0 - a) * (double) y + a * lowPass;
        const auto z = (float) ((double) y - lowPass) * outputGain;
        // Clipped after the gain, while the output peak below takes z from before the clip.
        const auto expected = std::max (std::min (z, 1.5f), -1.5f);

        inputPeak = std::max (inputPeak, std::abs (x));
        outputPeak = std::max (outputPeak, std::abs (z));
        reductionPeak = std::max (reductionPeak, model.gainReductionDb);

        ASSERT_EQ (buffer.getSample (0, i), expected) << i;
        ASSERT_EQ (buffer.getSample (1, i), expected) << i;
    }

    // Makes sure the signal reached compression, so the reduction meter check compares more than
    // zero with zero.
    ASSERT_GT (reductionPeak, 0.0f);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (p.inputPeak[c].load(), inputPeak);
        EXPECT_EQ (p.outputPeak[c].load(), outputPeak);
        EXPECT_EQ (p.gainReductionDb[c].load(), reductionPeak);
    }
}

TEST (ProcessorBlocks, DriveAndOutputExtremes)
{
    // The input ratio is the trim gain times 0.5: 10^(24/20) × 0.5 ≈ 7.9245. The output ratio is
    // 10^(-24/20) ≈ 0.0631 against an untouched reference; -1 marks the row with no output check.
    for (auto [trim, out, inputRatio, outputRatio] : { std::tuple { 24.0f, 0.0f, 7.924466f, -1.0f },
                                                       std::tuple { 0.0f, -24.0f, 0.5f, 0.0630957f } })
    {
        QuillonAudioProcessor reference, p;
        setParameter (p, "TRIM", trim);
        setParameter (p, "OUT", out);

        for (auto* proc : { &reference, &p })
            proc->prepareToPlay (192000.0, 512);

        auto a = sine (2, 512, 192000.0, 1000.0, 0.001f);
        auto b = a;
        process (reference, a, 512);
        process (p, b, 512);

        EXPECT_NEAR (p.inputPeak[0].load() / 0.001f, inputRatio, 1.0e-3f);

        if (outputRatio > 0.0f)
        {
            EXPECT_NEAR (p.outputPeak[0].load() / reference.outputPeak[0].load(), outputRatio, 1.0e-5f);
        }
    }
}

TEST (ProcessorBlocks, DrivenSineIsCompressedInvertedAndFreeOfDc)
{
    QuillonAudioProcessor p;
    setParameter (p, "TRIM", 12.0f);
    p.prepareToPlay (48000.0, 480);

    // The input carries an offset of 0.2, which is taken out again below before correlating.
    auto buffer = sine (2, 48000, 48000.0, 1000.0, 0.5f, 0.2f);
    const auto input = buffer;
    process (p, buffer, 480);

    EXPECT_GT (p.gainReductionDb[0].load(), 6.0f);
    EXPECT_GT (p.gainReductionDb[1].load(), 6.0f);

    // Compare the last 100 ms with the input delayed by the reported latency.
    const auto latency = p.getLatencySamples();
    double correlation = 0.0, mean = 0.0;

    // Samples 43200 to 47999 are the last 4800, which is 100 ms at 48 kHz and long after the
    // start.
    for (int i = 43200; i < 48000; ++i)
    {
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
        // Indexing the input at i - latency lines it up with the delayed output; a negative sum
        // means the polarity is inverted.
        correlation += (double) buffer.getSample (0, i) * (input.getSample (0, i - latency) - 0.2);
        mean += buffer.getSample (0, i);
    }

    EXPECT_LT (correlation, 0.0) << "the output has the opposite polarity of the input";
    EXPECT_NEAR (mean / 4800.0, 0.0, 0.01) << "the offset of 0.2 is blocked";
}

TEST (ProcessorBlocks, ZeroLengthBlocksStoreZeroPeaks)
{
    // At 192 kHz there is no oversampler, so a mono block runs only the left chain and the right
    // meters keep the 0.5 marker; at 48 kHz both are written even for mono.
    for (auto [rate, channels, rightStored] : { std::tuple { 48000.0, 2, true }, std::tuple { 48000.0, 1, true },
                                                std::tuple { 192000.0, 2, true }, std::tuple { 192000.0, 1, false } })
    {
        QuillonAudioProcessor p;
        p.prepareToPlay (rate, 64);
        setMeters (p, 0.5f);

        // Even zero samples store zero peaks for the chains that run, replacing the marker.
        juce::AudioBuffer<float> empty (channels, 0);
        juce::MidiBuffer midi;
        p.processBlock (empty, midi);

        EXPECT_EQ (p.inputPeak[0].load(), 0.0f);
        EXPECT_EQ (p.outputPeak[0].load(), 0.0f);
        EXPECT_EQ (p.gainReductionDb[0].load(), 0.0f);
        EXPECT_EQ (p.inputPeak[1].load(), rightStored ? 0.0f : 0.5f) << rate << " " << channels;
        EXPECT_EQ (p.gainReductionDb[1].load(), rightStored ? 0.0f : 0.5f) << rate << " " << channels;
    }
}

TEST (ProcessorBlocks, MonoBuffers)
{
    // Without an oversampler only the left chain runs and the right meters keep the last stereo block's.
    QuillonAudioProcessor direct;
    direct.prepareToPlay (192000.0, 512);
    auto stereo = sine (2, 512, 192000.0, 1000.0, 0.3f);
    process (direct, stereo, 512);
    const auto rightPeak = direct.inputPeak[1].load();
    ASSERT_GT (rightPeak, 0.0f);

    auto mono = sine (1, 512, 192000.0, 1000.0, 0.9f);
    process (direct, mono, 512);
    // The 0.9 mono block raises the left peak above the stereo block's 0.3, while the right meter
    // keeps that stereo value.
    EXPECT_GT (direct.inputPeak[0].load(), rightPeak);
    EXPECT_EQ (direct.inputPeak[1].load(), rightPeak);

    // With one, the oversampler's silent second channel runs the right chain and is metered.
    QuillonAudioProcessor oversampled;
    oversampled.prepareToPlay (48000.0, 512);
    setMeters (oversampled, 0.5f);
    auto monoAgain = sine (1, 512, 48000.0, 1000.0, 0.9f);
    process (oversampled, monoAgain, 512);
    EXPECT_GT (oversampled.inputPeak[0].load(), 0.0f);
    // The oversampler's silent second channel writes 0 over the 0.5 marker.
    EXPECT_EQ (oversampled.inputPeak[1].load(), 0.0f);
    EXPECT_EQ (oversampled.outputPeak[1].load(), 0.0f);
}

TEST (ProcessorBlocks, OutputPeakIsTakenBeforeTheClip)
{
    QuillonAudioProcessor p;
    setParameter (p, "TRIM", 24.0f);
    setParameter (p, "OUT", 24.0f);
    p.prepareToPlay (192000.0, 512);

    auto buffer = sine (2, 4096, 192000.0, 100.0, 1.0f);
    process (p, buffer, 512);

    // +24 dB of trim and of output push the level past 1.5 before the clip, so the meter exceeds
    // 1.5 while every written sample stays within it.
    EXPECT_GT (p.outputPeak[0].load(), 1.5f);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_LE (std::abs (buffer.getSample (0, i)), 1.5f);
}

TEST (ProcessorBlocks, NanIsNeverPublished)
{
    QuillonAudioProcessor p;
    p.prepareToPlay (192000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 0, std::numeric_limits<float>::quiet_NaN());
    process (p, buffer, 64);

    EXPECT_TRUE (std::isnan (buffer.getSample (0, 10))) << "the clip passes a NaN through";

    // Whatever the NaNs did to the chain, every meter must hold a number.
    for (auto* meter : { &p.inputPeak, &p.outputPeak, &p.gainReductionDb })
        for (auto& m : *meter)
            EXPECT_FALSE (std::isnan (m.load()));
}

TEST (ProcessorBlocks, ExtraChannelsPassThroughWhileOversampling)
{
    QuillonAudioProcessor p;
    p.prepareToPlay (48000.0, 128);

    auto buffer = sine (4, 128, 48000.0, 1000.0, 0.5f);
    const auto input = buffer;
    process (p, buffer, 128);

    // Channels 2 and 3 come back bit for bit, while channel 0 is processed.
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));

    EXPECT_NE (buffer.getSample (0, 100), input.getSample (0, 100));
}

TEST (ProcessorBlocks, OversizedBlocksMatchLegalBlocks)
{
    for (auto rate : { 48000.0, 96000.0 })
    {
        QuillonAudioProcessor legal, oversized;
        legal.prepareToPlay (rate, 100);
        oversized.prepareToPlay (rate, 100);

        auto a = sine (2, 1000, rate, 1000.0, 0.7f);
        auto b = a;
        process (legal, a, 100);
        // Prepared for 100 samples but given 350-sample blocks; at both oversampled rates the
        // output must equal what 100-sample blocks give.
        process (oversized, b, 350);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << rate << " " << i;
    }
}

TEST (ProcessorBlocks, AnOversizedBlockIsMeteredAsOneBlock)
{
    // Loud for its first 100 samples, quiet after: only the maxima of the whole block show that.
    for (auto rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        QuillonAudioProcessor oversized, legal;
        oversized.prepareToPlay (rate, 100);
        legal.prepareToPlay (rate, 305);

        auto a = sine (2, 305, rate, 1000.0, 0.005f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 100; ++i)
                a.setSample (c, i, a.getSample (c, i) * 100.0f);

        auto b = a;
        // -1 marks unwritten meters; the oversized block must overwrite them with the peaks of all
        // 305 samples, the same as a processor prepared for 305.
        setMeters (oversized, -1.0f);
        process (oversized, a, 305);
        process (legal, b, 305);

        EXPECT_GT (oversized.inputPeak[0].load(), 0.2f);
        EXPECT_GT (oversized.gainReductionDb[0].load(), 0.0f);

        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ (oversized.inputPeak[c].load(), legal.inputPeak[c].load());
            EXPECT_EQ (oversized.outputPeak[c].load(), legal.outputPeak[c].load());
            EXPECT_EQ (oversized.gainReductionDb[c].load(), legal.gainReductionDb[c].load());
        }
    }
}

TEST (ProcessorBlocks, EdgeBuffersAreSafe)
{
    QuillonAudioProcessor unprepared;
    auto buffer = sine (2, 300, 44100.0, 1000.0, 0.5f);
    // Never prepared: processBlock must still run, meter, and give finite samples.
    process (unprepared, buffer, 300);
    EXPECT_GT (unprepared.inputPeak[0].load(), 0.0f);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 299)));

    QuillonAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    setMeters (p, 0.25f);
    juce::AudioBuffer<float> noChannels (0, 64);
    juce::MidiBuffer midi;
    // A buffer with no channels leaves the meters at their 0.25 marker.
    p.processBlock (noChannels, midi);
    EXPECT_EQ (p.inputPeak[0].load(), 0.25f);

    // Prepared with a block size of 0, then given a 5-sample block.
    p.prepareToPlay (48000.0, 0);
    auto tiny = sine (2, 5, 48000.0, 1000.0, 0.5f);
    process (p, tiny, 5);
    EXPECT_TRUE (std::isfinite (tiny.getSample (0, 4)));
}

TEST (ProcessorBlocks, ParameterChangesApplyFromTheNextBlock)
{
    QuillonAudioProcessor p;
    p.prepareToPlay (192000.0, 64);

    auto buffer = sine (2, 64, 192000.0, 1000.0, 0.001f);
    process (p, buffer, 64);
    const auto before = p.inputPeak[0].load();

    setParameter (p, "TRIM", 20.0f);
    auto next = sine (2, 64, 192000.0, 1000.0, 0.001f);
    process (p, next, 64);

    // +20 dB of trim is ×10, so the next block's input peak is ten times the first one's.
    EXPECT_NEAR (p.inputPeak[0].load() / before, 10.0f, 1.0e-3f);
}
