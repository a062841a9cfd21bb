/*
 * Sets the component values of the JFET channel model. Each resistor and the timing capacitor take
 * their unit factors from a juce::Random seeded with the serial number XOR a per-part seed, so a
 * given serial always yields the same unit. applyUnitTolerances() installs the factors from its
 * previous call before drawing new ones, and both it and prepare() end by refreshing the cached
 * values that the per-sample step reads.
 */
#include "JfetChannelModel.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

namespace
{
    juce::Random unitGenerator (int serial, int seed) noexcept
    {
        return juce::Random ((int64_t) serial ^ (int64_t) seed);
    }

    double drawResistorTolerance (int serial, int seed) noexcept
    {
        auto generator = unitGenerator (serial, seed);
        return UnitSpread::resistorFactor (generator.nextFloat());
    }

    // The logarithm needs a draw above 0. The generator can return exactly 0, so such a draw is
    // replaced by the generator's next one; the last resort, the smallest draw above 0, still keeps
    // the factor finite and inside its range.
    double firstDrawAboveZero (juce::Random& generator) noexcept
    {
        for (int attempt = 0; attempt < 4; ++attempt)
            if (const auto u = generator.nextDouble(); u > 0.0)
                return u;

        return 1.0 / 4294967296.0;
    }
}

//==============================================================================
double UnitSpread::resistorFactor (float u) noexcept
{
    // Maps u in [0, 1) onto [0.95, 1.05): u = 0 gives 0.95, and u = 0.75 gives 1.025.
    const auto d = (u + u - 1.0f) * 0.05f;
    return (double) d + 1.0;
}

double UnitSpread::capacitorFactor (double u1, double u2, float spread) noexcept
{
    // Box-Muller turns the two uniform draws into a standard normal z; the spread scales the
    // deviation, so 0.1 gives about 0.033 around 1.
    const auto z = std::cos (u2 * 6.28318) * std::sqrt (-2.0 * std::log (u1));
    return z * 0.33 * (double) spread + 1.0;
}

void Capacitor::applyTolerance (int serial, int seed, float spread) noexcept
{
    auto generator = unitGenerator (serial, seed);
    const auto u1 = firstDrawAboveZero (generator);
    const auto u2 = generator.nextDouble();
    tolerance = UnitSpread::capacitorFactor (u1, u2, spread);
}

//==============================================================================
JfetChannelModel::JfetChannelModel() noexcept
{
    updateDerived();
}

void JfetChannelModel::applyUnitTolerances (int serial, int seedOffset) noexcept
{
    // Each set-up restores these two device values, so the on-resistance is 4 / 0.0004 = 10 kΩ for
    // every serial.
    pinchOffVoltage = -4.0;
    saturationCurrent = 0.0002;

    // Installs the factors drawn by the previous call before they are replaced; on the first call
    // they are all 1, which gives the nominal parts.
    for (size_t i = 0; i < numResistors; ++i)
        resistors[i].ohms = resistors[i].tolerance * nominalOhms[i];

    timingCapacitor.farads = timingCapacitor.tolerance * nominalFarads;

    // Resistor i uses seed seedOffset + i + 1 and the capacitor uses seedOffset + 10, so each part
    // draws from its own sequence.
    for (size_t i = 0; i < numResistors; ++i)
        resistors[i].tolerance = drawResistorTolerance (serial, seedOffset + (int) i + 1);

    timingCapacitor.applyTolerance (serial, seedOffset + 10, 0.1f);

    updateDerived();
}

void JfetChannelModel::prepare (double newSampleRate) noexcept
{
    controlVoltage = 0.0;
    lastOutput = 0.0;

    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    // With the nominal parts this is 10 kΩ in parallel with 100 kΩ, about 9091 Ω, and 220 kΩ over
    // that gives about 27.7 dB of rest gain.
    const auto onResistance = std::abs (pinchOffVoltage) / (saturationCurrent + saturationCurrent);
    const auto restResistance = 1.0 / (1.0 / onResistance + 1.0 / resistor (ResistorRole::gainLeg).ohms);
    restGainDb = (float) (20.0 * std::log10 (resistor (ResistorRole::feedback).ohms / restResistance));

    updateDerived();
}

void JfetChannelModel::updateDerived() noexcept
{
    const auto conductance = [this] (ResistorRole role) { return 1.0 / resistor (role).ohms; };

    const auto g0 = conductance (ResistorRole::inputSeries);
    const auto g1 = conductance (ResistorRole::inputShunt);
    const auto g4 = conductance (ResistorRole::sidechainFeedback);
    const auto g5 = conductance (ResistorRole::sidechainGround);

    derived.inputDivider = g0 / (g1 + g0);
    derived.sidechainGain = (1.0 / g4) * g5 + 1.0;
    derived.attackConductance = conductance (ResistorRole::attack);
    derived.releaseConductance = conductance (ResistorRole::release);
    derived.rateTimesCapacitance = sampleRate * timingCapacitor.farads;
    derived.onResistance = std::abs (pinchOffVoltage) / (saturationCurrent + saturationCurrent);
    derived.gainLegConductance = conductance (ResistorRole::gainLeg);
    derived.feedbackResistance = 1.0 / conductance (ResistorRole::feedback);

    int exponent = 0;
    derived.pinchOffReciprocal = 1.0 / pinchOffVoltage;
    // frexp yields a mantissa of magnitude 0.5 only for a power of two: -4 gives -0.5 with
    // exponent 3.
    derived.pinchOffReciprocalIsExact = std::abs (std::frexp (pinchOffVoltage, &exponent)) == 0.5;
}
