/*
 * Drives a JfetChannelModel one sample at a time and checks its output, control voltage and
 * gain-reduction read-out against fixed numbers: the inverted small-signal gain, the input level
 * where charging starts, the output slew of 0.08 per sample, the settled reductions, the release
 * time constant, and what happens with NaN or infinite inputs and invalid sample rates. Most cases
 * start from nominalModel, so their expected numbers hold only for its tolerance arguments and its
 * 176400 Hz rate. A few cases set controlVoltage directly, or call SlewLimiter and
 * reductionForMagnitude on their own.
 */
#include "model/JfetChannelModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
    constexpr double testRate = 176400.0;

    // Each call builds an independent model, so no case sees another's state; tolerances are
    // applied before prepare, and every expected number below depends on these fixed arguments.
    JfetChannelModel nominalModel()
    {
        JfetChannelModel model;
        model.applyUnitTolerances (123456, 100);
        model.prepare (testRate);
        return model;
    }

    // Returns only the last output, so the caller sees the state after `samples` identical inputs;
    // with 0 samples it returns 0.
    float run (JfetChannelModel& model, float input, int samples)
    {
        float out = 0.0f;

        for (int i = 0; i < samples; ++i)
            out = model.processSample (input);

        return out;
    }
}

TEST (ChannelModelStep, RestGainOfTheNominalCircuit)
{
    // Exact float comparison: any change to the tolerances or the circuit values moves this
    // number.
    EXPECT_EQ (nominalModel().restGainDb, 27.676308f);
}

TEST (ChannelModelStep, SmallInputsPassWithTheSmallSignalGain)
{
    for (auto input : { 0.0f, 0.001f, 0.01f, -0.01f })
    {
        auto model = nominalModel();
        const auto out = run (model, input, 50);

        // The output is inverted with a gain of 1.21: input 0.01 targets -0.0121, far less than
        // one 0.08 slew step, so it is reached without slewing and nothing charges.
        EXPECT_NEAR (out, -1.21f * input, 1.0e-7f) << input;
        EXPECT_NEAR (model.gainReductionDb, 0.0f, 1.0e-5f) << input;
    }

    auto model = nominalModel();
    // Ten samples are enough, which shows a small signal is never held back by the slew limit.
    EXPECT_NEAR (run (model, 0.01f, 10), -0.0121f, 1.0e-7f);
}

TEST (ChannelModelStep, ChargingStartsAboveTheDiodeThreshold)
{
    auto below = nominalModel();

    // 0.0158 stays below the charging point for all 5000 samples, so Vc stays exactly 0; 0.016,
    // just above it, drives Vc negative and gives about 0.017 dB.
    for (int i = 0; i < 5000; ++i)
    {
        below.processSample (0.0158f);
        ASSERT_EQ (below.controlVoltage, 0.0);
        ASSERT_EQ (below.gainReductionDb, 0.0f);
    }

    auto above = nominalModel();
    run (above, 0.016f, 5000);
    EXPECT_LT (above.controlVoltage, 0.0);
    EXPECT_NEAR (above.gainReductionDb, 0.017f, 0.002f);
}

TEST (ChannelModelStep, NegativeInputsNeverCharge)
{
    auto model = nominalModel();
    float previous = 0.0f;

    for (int i = 1; i <= 100; ++i)
    {
        const auto out = model.processSample (-0.5f);

        // The output slews toward -0.5 × -1.21 = 0.605 by 0.08 per sample: 0.08, 0.16 … 0.56 after
        // 7 samples, then the 8th lands on 0.605 because 0.64 would overshoot.
        const auto expected = i < 8 ? previous + 0.08f : 0.605f;
        EXPECT_NEAR (out, expected, 1.0e-6f) << i;

        EXPECT_EQ (model.gainReductionDb, 0.0f);
        EXPECT_EQ (model.controlVoltage, 0.0);
        previous = out;
    }
}

TEST (ChannelModelStep, StepFromRestIsSlewLimited)
{
    auto model = nominalModel();
    // A step of 1.0 targets -1.21, but each sample may move the output only 0.08, so the first
    // four outputs are -0.08 to -0.32.
    const float expected[] = { -0.08f, -0.16f, -0.24f, -0.32f };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_NEAR (model.processSample (1.0f), expected[i], 1.0e-6f) << i;

        if (i == 0)
        {
            EXPECT_EQ (model.gainReductionDb, 0.0f);
        }
    }
}

TEST (ChannelModelStep, ConstantInputsSettle)
{
    struct Case { float input, reductionDb, output; };

    // Each row gives a constant input with the reduction and output it settles to after 1000
    // samples; a second run of 1000 must then move the reduction by less than 1e-4 dB.
    for (auto c : { Case { 0.1f, 5.93f, -0.06114f }, Case { 0.5f, 14.95f, -0.1082f }, Case { 1.0f, 19.33f, -0.1307f } })
    {
        auto model = nominalModel();
        const auto out = run (model, c.input, 1000);
        const auto reduction = model.gainReductionDb;

        EXPECT_NEAR (reduction, c.reductionDb, 0.005f) << c.input;
        EXPECT_NEAR (out, c.output, 0.00005f) << c.input;

        run (model, c.input, 1000);
        EXPECT_NEAR (model.gainReductionDb, reduction, 1.0e-4f) << "settled within 1000 samples";
    }
}

TEST (ChannelModelStep, ReleaseIsExponentialWithTheReleaseTimeConstant)
{
    auto model = nominalModel();
    run (model, 1.0f, 2000);

    // Let the output and the side chain fall back until nothing charges any more.
    run (model, 0.0f, 100);

    const auto g8 = 1.0 / model.resistor (ResistorRole::release).ohms;
    // With only the release resistor discharging the timing capacitor, each sample scales Vc by 1
    // - 1/(R·C·rate), so 1/e is reached after about R·C·rate samples; the expected 8291 samples at
    // 176400 Hz is about 47 ms.
    const auto factor = 1.0 - g8 / (testRate * model.timingCapacitor.farads);
    const auto start = model.controlVoltage;
    ASSERT_LT (start, -1.0);

    int samplesToOneOverE = 0;

    for (int n = 1; n <= 10000; ++n)
    {
        const auto before = model.controlVoltage;
        model.processSample (0.0f);
        // A ratio this exact shows that, after the 100 quiet samples, nothing but the release acts
        // on Vc at input 0.
        ASSERT_NEAR (model.controlVoltage / before, factor, 1.0e-15);

        if (samplesToOneOverE == 0 && model.controlVoltage / start <= std::exp (-1.0))
            samplesToOneOverE = n;
    }

    EXPECT_EQ (samplesToOneOverE, 8291);
}

TEST (ChannelModelStep, OutputStaysBoundedAndSlewLimited)
{
    auto model = nominalModel();
    std::uint32_t state = 12345;
    float previous = 0.0f;

    for (int i = 0; i < 200000; ++i)
    {
        // Linear congruential generator with a fixed seed, so every run sees the same noise;
        // dividing by 2^32 maps the state to [0, 1), then scaling maps it to [-4, 4).
        state = state * 1664525u + 1013904223u;
        const auto noise = (float) state / 4294967296.0f * 8.0f - 4.0f;
        // Blocks of 5000 samples alternate between full noise and noise at 1%, so the 200000
        // samples give 20 loud and 20 quiet phases.
        const auto input = (i / 5000) % 2 == 0 ? noise : noise * 0.01f;
        const auto out = model.processSample (input);

        ASSERT_LE (std::abs (out), 1.5f);
        // The 1e-6 allows for float rounding of the 0.08 step.
        ASSERT_LE (std::abs (out - previous), 0.08f + 1.0e-6f);
        ASSERT_GE (model.gainReductionDb, 0.0f);
        previous = out;
    }
}

TEST (ChannelModelStep, ReadOutAtTheChannelCutOff)
{
    // Input 0 leaves only the release current, which shrinks Vc by a known factor in the step.
    for (auto [vcAfterStep, expectedDb] : { std::pair { 0.999 * -4.0 - 1.0e-6, 20.74f }, std::pair { 0.999 * -4.0 + 1.0e-6, 20.83f } })
    {
        auto model = nominalModel();
        const auto g8 = 1.0 / model.resistor (ResistorRole::release).ohms;
        // Dividing by the release factor undoes in advance the shrink of the next step, so after
        // one sample at input 0, Vc lands 1e-6 either side of 0.999 × -4, where the read-out is
        // about 20.74 or 20.83 dB.
        model.controlVoltage = vcAfterStep / (1.0 - g8 / (testRate * model.timingCapacitor.farads));

        model.processSample (0.0f);
        EXPECT_NEAR (model.gainReductionDb, expectedDb, 0.005f) << vcAfterStep;
    }
}

TEST (ChannelModelStep, NanInputRecoversOnTheNextSamples)
{
    auto model = nominalModel();
    run (model, 0.5f, 500);

    EXPECT_TRUE (std::isnan (model.processSample (std::numeric_limits<float>::quiet_NaN())));
    // The NaN is held in the output slew limiter's state and in lastOutput, but as SlewLimiterStep
    // shows, a NaN last value gives way to the next target.
    EXPECT_TRUE (std::isnan (model.outputSlew.last));
    EXPECT_TRUE (std::isnan (model.lastOutput));

    EXPECT_TRUE (std::isfinite (model.processSample (0.5f)));
    // The side chain lags by one sample: its slew state is still NaN after the first finite output
    // and is finite after the second.
    EXPECT_TRUE (std::isnan (model.sidechainSlew.last));

    EXPECT_TRUE (std::isfinite (model.processSample (0.5f)));
    EXPECT_TRUE (std::isfinite (model.sidechainSlew.last));

    EXPECT_TRUE (std::isfinite (model.controlVoltage));
    EXPECT_TRUE (std::isfinite (model.gainReductionDb));
}

TEST (ChannelModelStep, InfiniteInputsGiveFiniteOutput)
{
    for (auto input : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        auto model = nominalModel();

        for (int i = 0; i < 100; ++i)
        {
            // Neither sign of infinity may reach the output, Vc or the read-out as an infinity or
            // a NaN at any of the 100 samples.
            ASSERT_TRUE (std::isfinite (model.processSample (input)));
            ASSERT_TRUE (std::isfinite (model.controlVoltage));
            ASSERT_TRUE (std::isfinite (model.gainReductionDb));
        }
    }
}

TEST (ChannelModelStep, RePreparationKeepsTheSlewLimiters)
{
    auto model = nominalModel();
    const auto settled = run (model, 0.5f, 5000);
    EXPECT_NEAR (settled, -0.1082f, 0.00005f);
    EXPECT_NEAR (model.controlVoltage, -2.756, 0.0005);

    model.prepare (testRate);
    // prepare clears Vc and lastOutput, yet the next output is settled - 0.08: the output slew
    // limiter kept the settled value and slews from it toward -0.605.
    EXPECT_EQ (model.controlVoltage, 0.0);
    EXPECT_EQ (model.lastOutput, 0.0);

    EXPECT_NEAR (model.processSample (0.5f), settled - 0.08f, 1.0e-6f);
    EXPECT_NEAR (model.controlVoltage, -0.024, 0.0005);
    EXPECT_NEAR (model.gainReductionDb, 0.095f, 0.002f);
}

TEST (ChannelModelStep, InvalidRatesKeepThePreviousRate)
{
    for (auto rate : { 0.0, -48000.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        auto model = nominalModel();
        run (model, 0.5f, 100);
        model.prepare (rate);

        // Zero, negative, infinite and NaN rates leave the rate at testRate but still reset the
        // state, so the model must match a reference that was re-prepared at testRate after the
        // same history, sample for sample.
        EXPECT_EQ (model.sampleRate, testRate) << rate;
        EXPECT_EQ (model.controlVoltage, 0.0);

        auto reference = nominalModel();
        run (reference, 0.5f, 100);
        reference.prepare (testRate);

        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (model.processSample (0.9f), reference.processSample (0.9f)) << rate;
    }

    JfetChannelModel neverPrepared;
    neverPrepared.applyUnitTolerances (1, 100);
    neverPrepared.prepare (0.0);
    // With no earlier rate to keep, an invalid one falls back to 44100 Hz.
    EXPECT_EQ (neverPrepared.sampleRate, 44100.0);
    EXPECT_TRUE (std::isfinite (run (neverPrepared, 1.0f, 1000)));
}

TEST (ChannelModelStep, ConstructedModelReadsOutZero)
{
    JfetChannelModel model;

    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_TRUE (std::isfinite (model.processSample (1.0f)));
        // A model that was never given tolerances or a rate must still give finite samples and a
        // read-out of exactly zero.
        ASSERT_EQ (model.gainReductionDb, 0.0f);
    }
}

TEST (SlewLimiterStep, ClipsAndLimitsEachStep)
{
    struct Case { float last, target, expected; };

    for (auto c : { Case { 0.0f, 0.8f, 0.8f }, Case { 0.0f, 0.9f, 0.8f }, Case { 0.0f, -20.0f, -0.8f },
                    Case { 14.5f, 100.0f, 15.0f }, Case { 0.0f, -0.8f, -0.8f }, Case { 3.0f, 2.5f, 2.5f } })
    {
        // The cases show the rules: each step moves at most 0.8 from last, and the result is
        // limited to ±15, so 14.5 toward 100 stops at 15 and 0 toward -20 gives -0.8.
        SlewLimiter slew { c.last, 0.8f };
        EXPECT_EQ (slew.process (c.target), c.expected) << c.last << " -> " << c.target;
        EXPECT_EQ (slew.last, c.expected);
    }

    SlewLimiter nanLast { std::numeric_limits<float>::quiet_NaN(), 0.8f };
    // With a NaN last value the target is taken directly, limited to 15, so a NaN state recovers
    // in one call; a NaN target gives NaN.
    EXPECT_EQ (nanLast.process (20.0f), 15.0f);

    SlewLimiter nanTarget { 1.0f, 0.8f };
    EXPECT_TRUE (std::isnan (nanTarget.process (std::numeric_limits<float>::quiet_NaN())));
}

TEST (ChannelModelStep, ReadOutNeverRisesWithTheMagnitude)
{
    // The processor takes a block's largest reduction from its smallest gain magnitude, which is
    // exact only while the single-precision logarithm never falls as its argument rises. Gain
    // magnitudes lie between about 2 and 32, so check every float from 1 to 64.
    auto previous = std::log10 (1.0f);

    // Visits every float from just above 1 up to 64: six binades of 2^23 values, about 50 million
    // calls.
    for (auto m = std::nextafter (1.0f, 2.0f); m <= 64.0f; m = std::nextafter (m, 128.0f))
    {
        const auto logarithm = std::log10 (m);
        ASSERT_GE (logarithm, previous) << m;
        previous = logarithm;
    }

    const auto model = nominalModel();
    EXPECT_GT (model.reductionForMagnitude (3.0f), model.reductionForMagnitude (3.5f));
    // A larger gain magnitude must read as less reduction, and a magnitude of 30 as none.
    EXPECT_EQ (model.reductionForMagnitude (30.0f), 0.0f);
}

TEST (ChannelModelStep, ReadOutOfAnyGainIsFinite)
{
    // The processor publishes the read-out of a block's smallest gain magnitude as its meter
    // value: no gain, from a shut channel's 0 to an infinite one, may give an infinite reduction.
    const auto model = nominalModel();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // Zero of both signs, the smallest denormal, a tiny value and both infinities each pass
    // through readOutMagnitude and must give a finite reduction that is not negative.
    for (const auto gain : { 0.0, -0.0, std::numeric_limits<double>::denorm_min(), 1.0e-300, -infinity, infinity })
    {
        const auto reduction = model.reductionForMagnitude (JfetChannelModel::readOutMagnitude (gain));
        EXPECT_TRUE (std::isfinite (reduction)) << gain;
        EXPECT_GE (reduction, 0.0f) << gain;
    }
}
