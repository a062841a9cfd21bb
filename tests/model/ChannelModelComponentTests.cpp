/*
 * Tests JfetChannelModel's component values and how applyUnitTolerances sets them from a unit's
 * serial. Each call installs the nominal parts scaled by the tolerance factors drawn at the
 * previous call (1.0 each on a constructed model), then draws new factors from generators seeded
 * from the serial. So a first call always yields the nominal circuit, and once two calls have used
 * one serial, further calls with it change nothing. The tests also pin the draw formulas and the
 * spread of factors over the serial range. They also check that a set-up leaves alone the running
 * state used by prepare and processSample.
 */
#include "model/JfetChannelModel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // The seed number passed with every serial; the expected factors below were worked out with
    // this value.
    constexpr int seedOffset = 100;

    // Runs one set-up per serial, in order, on a freshly constructed model.
    JfetChannelModel modelSetUpWith (std::initializer_list<int> serials)
    {
        JfetChannelModel model;

        for (auto serial : serials)
            model.applyUnitTolerances (serial, seedOffset);

        return model;
    }
}

// The values before any set-up. The ohms and farads here are not the circuit's nominal ones, which
// the first set-up installs.
TEST (ChannelModelComponents, ConstructedValues)
{
    const JfetChannelModel model;

    for (const auto& r : model.resistors)
    {
        EXPECT_EQ (r.ohms, 1000.0);
        EXPECT_EQ (r.tolerance, 1.0);
    }

    EXPECT_EQ (model.timingCapacitor.farads, 1.0e-7);
    EXPECT_EQ (model.timingCapacitor.tolerance, 1.0);
    EXPECT_EQ (model.pinchOffVoltage, -4.0);
    EXPECT_EQ (model.saturationCurrent, 0.008);

    for (const auto* slew : { &model.outputSlew, &model.sidechainSlew })
    {
        EXPECT_EQ (slew->last, 0.0f);
        EXPECT_EQ (slew->maxStep, 0.8f);
    }

    EXPECT_EQ (model.controlVoltage, 0.0);
    EXPECT_EQ (model.lastOutput, 0.0);
    EXPECT_EQ (model.sampleRate, 44100.0);
    EXPECT_EQ (model.gainReductionDb, 0.0f);
    EXPECT_EQ (model.restGainDb, 0.0f);
}

TEST (ChannelModelComponents, FirstSetUpInstallsTheNominalCircuitWhateverTheSerial)
{
    // The nominal ohms in resistor order, installed unscaled by the first set-up because a
    // constructed model's tolerances are all 1.0.
    const double nominal[] = { 47000.0, 47000.0, 100000.0, 220000.0, 100000.0, 47000.0, 100000.0, 1000.0, 100000.0 };

    // Includes 0, negatives and the smallest int, since the first installation must not depend on
    // the serial at all.
    for (auto serial : { 0, 1, 110, 999, 123456, 1000000, -1, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (serial);
        const auto model = modelSetUpWith ({ serial });

        for (size_t i = 0; i < JfetChannelModel::numResistors; ++i)
            EXPECT_EQ (model.resistors[i].ohms, nominal[i]) << "resistor " << i;

        EXPECT_EQ (model.timingCapacitor.farads, 4.7e-7);
        EXPECT_EQ (model.pinchOffVoltage, -4.0);
        EXPECT_EQ (model.saturationCurrent, 0.0002);
    }
}

TEST (ChannelModelComponents, UnitOfSerial123456IsDrawnThenInstalledByTheNextSetUp)
{
    struct Row { double factor, installed; };

    // Each row pairs a factor drawn by the set-up with 123456 and the ohms the next set-up
    // installs, nominal times factor. For resistor 0, 47000 × 0.9556934461 = 44917.59197.
    const Row resistorRows[] = {
        { 0.9556934461, 44917.59197 }, { 0.9557024054, 44918.01305 }, { 0.9557113647, 95571.13647 },
        { 0.9557203241, 210258.4713 }, { 0.9557292797, 95572.92797 }, { 0.9557382353, 44919.69706 },
        { 0.9557471946, 95574.71946 }, { 0.9557561539, 955.7561539 }, { 0.9557651132, 95576.51132 },
    };
    const Row capacitorRow { 1.023355844, 4.809772468e-7 };

    auto model = modelSetUpWith ({ 123456 });

    for (size_t i = 0; i < JfetChannelModel::numResistors; ++i)
        EXPECT_NEAR (model.resistors[i].tolerance, resistorRows[i].factor, 1.0e-10) << "resistor " << i;

    EXPECT_NEAR (model.timingCapacitor.tolerance, capacitorRow.factor, 1.0e-9);

    // Any serial would do here: this call installs what the previous call drew, and 42's draw only
    // becomes the next tolerance.
    model.applyUnitTolerances (42, seedOffset);

    for (size_t i = 0; i < JfetChannelModel::numResistors; ++i)
        EXPECT_NEAR (model.resistors[i].ohms, resistorRows[i].installed, resistorRows[i].installed * 1.2e-10) << "resistor " << i;

    // 4.7e-7 × 1.023355844 = 4.809772468e-7.
    EXPECT_NEAR (model.timingCapacitor.farads, capacitorRow.installed, 1.0e-16);
}

TEST (ChannelModelComponents, FactorsComeFromTheExclusiveOrOfSerialAndSeedNumber)
{
    // 123456 ^ 101 = 123429, not the sum; a negative serial keeps its sign: -1 ^ 101 = -102.
    // The factors are the first draws of generators seeded with those numbers, worked out apart
    // from the code with the generator's recurrence and the single-precision draw formula.
    for (auto [serial, expectedFactor] : { std::pair { 123456, 0.9556934460997581 }, std::pair { -1, 1.0490862727165222 } })
    {
        // Compared exactly, so the seed must be the exclusive-or and the draw must match to the
        // last bit.
        const auto model = modelSetUpWith ({ serial });
        EXPECT_EQ (model.resistors[0].tolerance, expectedFactor) << serial;
    }
}

TEST (ChannelModelComponents, RepeatedSetUpsWithOneSerialConvergeOnThatUnit)
{
    // 7's factors are drawn first and then installed by the 123456 set-up, so installed holds 7's
    // unit.
    auto model = modelSetUpWith ({ 7, 123456 });
    const auto installed = model.resistors;

    model.applyUnitTolerances (123456, seedOffset);
    for (size_t i = 0; i < JfetChannelModel::numResistors; ++i)
        EXPECT_NE (model.resistors[i].ohms, installed[i].ohms) << "the unit of 7 was installed, now 123456's";

    const auto settled = model.resistors;
    const auto settledFarads = model.timingCapacitor.farads;
    // Draws 123456's factors again from the same seeds and installs the previous draw, so every
    // value must match exactly.
    model.applyUnitTolerances (123456, seedOffset);

    for (size_t i = 0; i < JfetChannelModel::numResistors; ++i)
        EXPECT_EQ (model.resistors[i].ohms, settled[i].ohms);

    EXPECT_EQ (model.timingCapacitor.farads, settledFarads);
}

TEST (ChannelModelComponents, TwoModelsGivenTheSameSetUpsAreIdentical)
{
    const auto a = modelSetUpWith ({ 3, 123456, 999 });
    const auto b = modelSetUpWith ({ 3, 123456, 999 });

    // Compares the models byte for byte, so each member must follow from the sequence of set-ups
    // alone.
    EXPECT_EQ (std::memcmp (&a, &b, sizeof (JfetChannelModel)), 0);
}

TEST (ChannelModelComponents, SetUpLeavesTheRunningStateAlone)
{
    JfetChannelModel model;
    model.applyUnitTolerances (1, seedOffset);
    // prepare and 100 samples of 0.7 put the running state to use before the set-up that must
    // leave it alone.
    model.prepare (96000.0);

    for (int i = 0; i < 100; ++i)
        model.processSample (0.7f);

    const auto before = model;
    model.applyUnitTolerances (2, seedOffset);

    EXPECT_EQ (model.outputSlew.last, before.outputSlew.last);
    EXPECT_EQ (model.sidechainSlew.last, before.sidechainSlew.last);
    EXPECT_EQ (model.controlVoltage, before.controlVoltage);
    EXPECT_EQ (model.lastOutput, before.lastOutput);
    EXPECT_EQ (model.sampleRate, before.sampleRate);
    EXPECT_EQ (model.gainReductionDb, before.gainReductionDb);
    EXPECT_EQ (model.restGainDb, before.restGainDb);
}

TEST (ChannelModelComponents, DrawFormulas)
{
    // A draw of 0.5 gives exactly 1, and a draw of 0 gives 1 less 0.05f widened to double, the
    // lower bound the range test below uses.
    EXPECT_EQ (UnitSpread::resistorFactor (0.5f), 1.0);
    EXPECT_EQ (UnitSpread::resistorFactor (0.0f), 0.9499999992549419);
    EXPECT_EQ (UnitSpread::capacitorFactor (0.5, 0.25, 0.1f), 1.0000000515519938);
}

TEST (ChannelModelComponents, CapacitorDrawSurvivesAGeneratorThatStartsAtZero)
{
    // Serial 110 with seed number 110 seeds the generator with 0, whose first draw is exactly 0.
    ASSERT_EQ (juce::Random (0).nextDouble(), 0.0);

    // The first draw of the zero-seeded generator is 0, the edge case here; the factor must still
    // be finite and within the capacitor's spread.
    Capacitor capacitor;
    capacitor.applyTolerance (110, 110, 0.1f);

    EXPECT_TRUE (std::isfinite (capacitor.tolerance));
    EXPECT_GE (capacitor.tolerance, 0.7802);
    EXPECT_LE (capacitor.tolerance, 1.2198);

    // Every serial whose first draw is above 0 gets exactly the formula's factor, here worked
    // out apart from the code from the generator's first two draws.
    for (auto [serial, expectedFactor] : { std::pair { 0, 0.916180502691489 }, std::pair { 109, 1.0462069970493633 },
                                           std::pair { 111, 0.9838783383077375 }, std::pair { 123456, 1.0233558442495485 },
                                           std::pair { 1000000, 0.9757888450723453 } })
    {
        capacitor.applyTolerance (serial, 110, 0.1f);
        EXPECT_EQ (capacitor.tolerance, expectedFactor) << serial;
    }
}

TEST (ChannelModelComponents, EveryUnitInTheSerialRangeStaysWithinItsSpread)
{
    // Every 997th serial from 0 to 999991, 1004 units in all.
    for (int serial = 0; serial <= 1000000; serial += 997)
    {
        const auto model = modelSetUpWith ({ serial });

        for (const auto& r : model.resistors)
        {
            // The bounds are 0.05f widened to double, as the float formula applies the spread; the
            // upper bound is exclusive.
            ASSERT_GE (r.tolerance, 1.0 - (double) 0.05f);
            ASSERT_LT (r.tolerance, 1.0 + (double) 0.05f);
        }

        ASSERT_GE (model.timingCapacitor.tolerance, 0.7802);
        ASSERT_LE (model.timingCapacitor.tolerance, 1.2198);
    }
}
