#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Access = QuillonAudioProcessorTestAccess;

namespace
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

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
