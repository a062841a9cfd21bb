#pragma once

#include <array>
#include <cmath>
#include <cstddef>

/** One resistor of the circuit. */
struct Resistor
{
    double ohms = 1000.0;
    double tolerance = 1.0;  // unit factor drawn by the latest set-up; the next set-up applies it
};

/** The timing capacitor that holds the gate control voltage. */
struct Capacitor
{
    double farads = 1.0e-7;
    double tolerance = 1.0;  // unit factor drawn by the latest set-up; the next set-up applies it

    /** Draws a new tolerance (a normal spread around 1) from a generator seeded with serial ^ seed.
        Leaves farads alone.
    */
    void applyTolerance (int serial, int seed, float spread) noexcept;
};

/** Limits how far its output can move in one step. */
struct SlewLimiter
{
    float last = 0.0f;
    float maxStep = 0.8f;

    inline float process (float target) noexcept;
};

/** Index of each resistor in JfetChannelModel::resistors. */
enum class ResistorRole : int
{
    inputSeries,
    inputShunt,
    gainLeg,
    feedback,
    sidechainFeedback,
    sidechainGround,
    spare,  // unused by the circuit; keeps attack and release at their slots and seed numbers
    attack,
    release
};

/** The formulas that turn the generators' draws into unit factors. */
namespace UnitSpread
{
    /** Uniform factor of about +-5 % from one draw u in [0, 1). */
    double resistorFactor (float u) noexcept;

    /** Box-Muller normal factor around 1 from two draws, the first above 0. */
    double capacitorFactor (double u1, double u2, float spread) noexcept;
}

//==============================================================================
/**
    Circuit model of one channel of a feedback JFET compressor.

    Call applyUnitTolerances() and then prepare() before each run of samples, then
    processSample() once per sample and read gainReductionDb after it.

    A set-up installs the unit drawn by the set-up before it (the nominal circuit on the
    first call) and then draws the factors of the serial number it is given, so a new
    serial number is heard from the set-up after the one that received it.
*/
struct JfetChannelModel
{
    JfetChannelModel() noexcept;

    void applyUnitTolerances (int serial, int seedOffset) noexcept;

    /** Readies the model for stepping at the given rate in Hz.

        The step divides by the rate, so a rate that is zero, negative, infinite or NaN is
        ignored: the model keeps the rate it had (44100 Hz if it never had a valid one) and
        everything else happens as usual.
    */
    void prepare (double newSampleRate) noexcept;

    /** Advances the circuit by one sample; afterwards gainReductionDb holds this sample's reduction. */
    inline float processSample (float input) noexcept;

    /** processSample in two halves, for a caller that steps two channels side by side: advance()
        runs the circuit and returns the output sample and the amplifier gain, readOut() then sets
        gainReductionDb from that gain. The circuit never reads gainReductionDb, so both orders give
        the same results as processSample.
    */
    struct Step
    {
        float output;
        double gain;
    };

    inline Step advance (float input) noexcept;
    inline void readOut (double gain) noexcept;

    /** The read-out in two halves: the magnitude of a gain, then the reduction for a magnitude.
        The reduction never rises as the magnitude rises, so the largest reduction over many
        gains is the reduction for their smallest magnitude.
    */
    static float readOutMagnitude (double gain) noexcept    { return (float) std::abs (gain) + 1.0e-9f; }
    inline float reductionForMagnitude (float magnitude) const noexcept;

    Resistor& resistor (ResistorRole role) noexcept              { return resistors[(size_t) role]; }
    const Resistor& resistor (ResistorRole role) const noexcept  { return resistors[(size_t) role]; }

    static constexpr size_t numResistors = 9;
    static constexpr std::array<double, numResistors> nominalOhms { 47000.0, 47000.0, 100000.0, 220000.0,
                                                                    100000.0, 47000.0, 100000.0, 1000.0, 100000.0 };
    static constexpr double nominalFarads = 4.7e-7;

    std::array<Resistor, numResistors> resistors {};
    double pinchOffVoltage = -4.0;
    double saturationCurrent = 0.008;
    SlewLimiter outputSlew;
    SlewLimiter sidechainSlew;
    Capacitor timingCapacitor;
    double controlVoltage = 0.0;
    double lastOutput = 0.0;
    double sampleRate = 44100.0;
    float gainReductionDb = 0.0f;
    float restGainDb = 0.0f;

private:
    // Values derived from the components, refreshed whenever the components or the rate change,
    // so that the per-sample step does not recompute them. Each is formed exactly as the step
    // would form it, so holding them changes no result.
    struct Derived
    {
        double inputDivider, sidechainGain, attackConductance, releaseConductance,
               rateTimesCapacitance, onResistance, gainLegConductance, feedbackResistance;

        // Dividing by a power of two gives exactly the product with its reciprocal, so for such
        // a pinch-off voltage (the circuit's is -4 V) the step can multiply instead.
        double pinchOffReciprocal;
        bool pinchOffReciprocalIsExact;
    };

    void updateDerived() noexcept;

    Derived derived {};
};

//==============================================================================
// The per-sample steps sit here rather than in the source file so that they can be inlined into
// the processor's loop: each sample is a long chain of dependent divisions from one sample's
// control voltage to the next, and only with both channels' chains in view, and the logarithm of
// the read-out out of their way, can the CPU overlap them. The arithmetic is the same expression
// by expression, so every result stays identical to the bit.
inline float SlewLimiter::process (float target) noexcept
{
    auto t = target;

    if (target < -15.0f)
        t = -15.0f;
    else if (target > 15.0f)
        t = 15.0f;

    const auto d = t - last;

    if (d > maxStep)
        last = last + maxStep;
    else if (d < -maxStep)
        last = last - maxStep;
    else
        last = t;

    return last;
}

inline float JfetChannelModel::processSample (float input) noexcept
{
    const auto step = advance (input);
    readOut (step.gain);
    return step.output;
}

inline JfetChannelModel::Step JfetChannelModel::advance (float input) noexcept
{
    constexpr double diodeDrop = 0.6;
    constexpr double cutoffThreshold = 0.001;
    constexpr double cutoffResistance = 1.0e7;

    const auto previousOutput = lastOutput;
    const auto vin = derived.inputDivider * (double) input;

    const auto sidechain = (double) sidechainSlew.process ((float) (derived.sidechainGain * previousOutput));

    // Control voltage: the diode charges it through the attack resistor, the release resistor drains it.
    auto vc = controlVoltage;
    const auto threshold = vc - diodeDrop;
    const auto attackCurrent = threshold > sidechain ? derived.attackConductance * (sidechain - threshold) : 0.0;
    const auto releaseCurrent = derived.releaseConductance * (-vc);
    vc = vc + (releaseCurrent + attackCurrent) / derived.rateTimesCapacitance;

    if (vc > 0.0)
        vc = 0.0;

    controlVoltage = vc;

    // JFET channel resistance: square law above the cut-off threshold.
    const auto vp = pinchOffVoltage;
    const auto vgs = vp > vc ? vp : vc;
    const auto u = 1.0 - (derived.pinchOffReciprocalIsExact ? vgs * derived.pinchOffReciprocal : vgs / vp);
    const auto channelResistance = u > cutoffThreshold ? derived.onResistance / (u * u) : cutoffResistance;

    const auto legResistance = 1.0 / (derived.gainLegConductance + 1.0 / channelResistance);
    const auto gain = -(derived.feedbackResistance / legResistance);

    const auto y = outputSlew.process ((float) (gain * vin));
    lastOutput = (double) y;
    return { y * 0.1f, gain };
}

inline void JfetChannelModel::readOut (double gain) noexcept
{
    gainReductionDb = reductionForMagnitude (readOutMagnitude (gain));
}

inline float JfetChannelModel::reductionForMagnitude (float magnitude) const noexcept
{
    const auto reduction = restGainDb - 20.0f * std::log10 (magnitude);
    return 0.0f > reduction ? 0.0f : reduction;
}
