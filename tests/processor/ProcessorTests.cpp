/*
 * These tests check what a host sees of the processor: its parameters, fixed answers, buses and
 * state before preparation. They also check what prepareToPlay sets up: the oversampling factor,
 * the reported latency, the model sample rate, the DC-blocker coefficient and the resistor values
 * derived from the serial. Access reaches the private members, and each test builds its own
 * processor.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using Access = QuillonAudioProcessorTestAccess;

TEST (ProcessorObject, ParameterListAsTheHostSeesIt)
{
    QuillonAudioProcessor p;
    const auto& list = p.getParameters();
    // The host sees the parameters in this order, and expected[i] below must match list[i].
    ASSERT_EQ (list.size(), 3);

    struct Expected { const char* id; const char* name; float value; float normalisedDefault; };
    // Normalised defaults follow (value − start) / (end − start). TRIM gives (0 + 24) / 48 = 0.5,
    // and SERIAL's 0.123456 fits a range from 0 to 1000000.
    const Expected expected[] = { { "TRIM", "Input Drive", 0.0f, 0.5f },
                                  { "OUT", "Output Vol", 0.0f, 0.5f },
                                  { "SERIAL", "Serial No", 123456.0f, 0.123456f } };

    for (int i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), e.id);
        EXPECT_EQ (parameter->getName (100), e.name);
        EXPECT_EQ (parameter->getLabel(), "");
        // Turns the current normalised value back into plain units, so this checks that the
        // untouched value is the default.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), e.value);
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), e.normalisedDefault);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getVersionHint(), 0);
    }

    const auto& trimRange = p.parameters.getParameterRange ("TRIM");
    EXPECT_EQ (trimRange.start, -24.0f);
    EXPECT_EQ (trimRange.end, 24.0f);
    EXPECT_FLOAT_EQ (trimRange.interval, 0.01f);
    EXPECT_EQ (trimRange.skew, 1.0f);

    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p.parameters.getParameter ("SERIAL")), nullptr);
    EXPECT_EQ (p.parameters.getParameterRange ("SERIAL").end, 1000000.0f);
    EXPECT_EQ (p.parameters.state.getType().toString(), "Parameters");
}

TEST (ProcessorObject, FixedAnswers)
{
    QuillonAudioProcessor p;

    // Stage 0 prepares and stage 1 restores a saved state. The last pass then checks the same
    // answers after both have happened.
    for (int stage = 0; stage < 3; ++stage)
    {
        EXPECT_EQ (p.getName(), "Quillon");
        EXPECT_EQ (p.getNumPrograms(), 1);
        EXPECT_EQ (p.getCurrentProgram(), 0);

        for (auto index : { 0, 1, -1, 7 })
            EXPECT_EQ (p.getProgramName (index), "");

        // Both calls must be ignored: the program stays 0 and its name stays empty.
        p.setCurrentProgram (3);
        p.changeProgramName (0, "Renamed");
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getProgramName (0), "");

        EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
        EXPECT_FALSE (p.acceptsMidi());
        EXPECT_FALSE (p.producesMidi());
        EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
        EXPECT_TRUE (p.hasEditor());
        EXPECT_EQ (p.getBypassParameter(), nullptr);

        if (stage == 0)
        {
            p.prepareToPlay (48000.0, 512);
        }
        else if (stage == 1)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            p.setStateInformation (state.getData(), (int) state.getSize());
        }
    }
}

TEST (ProcessorObject, BusesAndLayouts)
{
    QuillonAudioProcessor p;

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // Only these three pairs are checked. Stereo in with mono out is not tested.
    for (auto [in, out] : { std::pair { mono, mono }, std::pair { mono, stereo }, std::pair { stereo, stereo } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_TRUE (p.checkBusesLayoutSupported (layout));
    }

    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canAddBus (false));
    EXPECT_FALSE (p.canRemoveBus (true));
    EXPECT_FALSE (p.canRemoveBus (false));
}

TEST (ProcessorObject, ConstructedSignalPath)
{
    QuillonAudioProcessor p;

    EXPECT_EQ (Access::oversampler (p), nullptr);
    // Before preparation the coefficient matches the rule at a model rate of 44100: 1 − 0.001 / 1
    // = 0.999.
    EXPECT_EQ (Access::dcBlockerCoefficient (p), 0.999f);
    EXPECT_EQ (Access::model (p, 0).saturationCurrent, 0.008);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (p.inputPeak[c].load(), 0.0f);
        EXPECT_EQ (p.outputPeak[c].load(), 0.0f);
        EXPECT_EQ (p.gainReductionDb[c].load(), 0.0f);
    }
}

//==============================================================================
TEST (ProcessorPreparation, OversamplingFollowsTheHostRate)
{
    // The DC-blocker coefficients are 1 - 0.001 / (model rate / 44100), worked out apart from the
    // code in single precision.
    struct Case { double hostRate; int factor; int latency; double modelRate; float dcBlockerCoefficient; };

    // Host rates up to 50000 get 4x oversampling with latency 4, up to 100000 get 2x with latency
    // 3, and above that get none. The model rate is the host rate times the factor. For example,
    // 50001 × 2 = 100002, which gives 1 − 0.001 × 44100 / 100002 ≈ 0.999559.
    const Case cases[] = {
        { 44100.0, 4, 4, 176400.0, 0.999750018f },   { 48000.0, 4, 4, 192000.0, 0.999770284f },
        { 50000.0, 4, 4, 200000.0, 0.999779522f },   { 50001.0, 2, 3, 100002.0, 0.999558985f },
        { 88200.0, 2, 3, 176400.0, 0.999750018f },   { 96000.0, 2, 3, 192000.0, 0.999770284f },
        { 100000.0, 2, 3, 200000.0, 0.999779522f },  { 100001.0, 1, 0, 100001.0, 0.999558985f },
        { 176400.0, 1, 0, 176400.0, 0.999750018f },  { 192000.0, 1, 0, 192000.0, 0.999770284f },
    };

    // One processor through every rate in turn: each preparation replaces or drops the oversampler.
    QuillonAudioProcessor p;

    // The second pass reaches 44100 straight after 192000, so an oversampler also has to be
    // rebuilt after one was dropped.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.hostRate);
            p.prepareToPlay (c.hostRate, 512);

            const auto* oversampler = Access::oversampler (p);
            // A null oversampler counts as factor 1.
            EXPECT_EQ (oversampler == nullptr ? 1 : (int) oversampler->getOversamplingFactor(), c.factor);
            EXPECT_EQ (p.getLatencySamples(), c.latency);
            EXPECT_EQ (Access::model (p, 0).sampleRate, c.modelRate);
            EXPECT_EQ (Access::model (p, 1).sampleRate, c.modelRate);

            // Exact equality, so the processor must compute the coefficient in single precision to
            // match these values.
            EXPECT_EQ (Access::dcBlockerCoefficient (p), c.dcBlockerCoefficient);
        }
    }
}

TEST (ProcessorPreparation, LatencyIsTheOversamplersTruncated)
{
    QuillonAudioProcessor p;

    for (auto rate : { 48000.0, 96000.0 })
    {
        p.prepareToPlay (rate, 256);
        const auto* first = Access::oversampler (p);
        // The reported latency is the oversampler's fractional latency cut down to an int.
        // EXPECT_GT requires that fraction to be nonzero.
        EXPECT_EQ (p.getLatencySamples(), (int) first->getLatencyInSamples());
        EXPECT_GT (first->getLatencyInSamples(), (float) p.getLatencySamples());

        // Preparing again at the same rate must report the same latency.
        p.prepareToPlay (rate, 256);
        EXPECT_EQ (p.getLatencySamples(), (int) Access::oversampler (p)->getLatencyInSamples());
    }
}

TEST (ProcessorPreparation, DcBlockerCoefficients)
{
    QuillonAudioProcessor p;

    p.prepareToPlay (44100.0, 64);
    EXPECT_FLOAT_EQ (Access::dcBlockerCoefficient (p), 0.99975f);

    p.prepareToPlay (192000.0, 64);
    // 1 − 0.001 × 44100 / 192000 ≈ 0.99977031.
    EXPECT_NEAR (Access::dcBlockerCoefficient (p), 0.999770f, 1.0e-6f);

    p.prepareToPlay (48000.0, 64);
    // 48000 Hz runs 4x, giving a model rate of 192000, so it gets the same coefficient as a 192000
    // Hz host.
    EXPECT_NEAR (Access::dcBlockerCoefficient (p), 0.999770f, 1.0e-6f);
    // Preparing again zeroes the per-channel filter state.
    EXPECT_EQ (Access::dcBlockerState (p)[0], 0.0);
    EXPECT_EQ (Access::dcBlockerState (p)[1], 0.0);
}

TEST (ProcessorPreparation, SerialIsHeardFromThePreparationAfterTheOneThatReadIt)
{
    // Sets SERIAL on a fresh processor, prepares it the given number of times, checks that both
    // channels agree and returns channel 0's first resistor.
    const auto installedOhms = [] (int serialParameter, int preparations)
    {
        QuillonAudioProcessor p;
        setParameter (p, "SERIAL", (float) serialParameter);

        for (int i = 0; i < preparations; ++i)
            p.prepareToPlay (48000.0, 64);

        EXPECT_EQ (Access::model (p, 0).resistors[0].ohms, Access::model (p, 1).resistors[0].ohms);
        return Access::model (p, 0).resistors[0].ohms;
    };

    // One preparation still leaves 47000 ohms. Only the second one shows the value derived from
    // the serial.
    EXPECT_EQ (installedOhms (123456, 1), 47000.0);
    EXPECT_NEAR (installedOhms (123456, 2), 44917.59197, 1.0e-5);

    // 0 stands for the unit 999.
    JfetChannelModel unit999;
    // Called twice to match the two preparations that installedOhms(…, 2) below performs.
    unit999.applyUnitTolerances (999, 100);
    unit999.applyUnitTolerances (999, 100);

    // A serial of 0 must give the same resistor as 999.
    EXPECT_EQ (installedOhms (0, 2), unit999.resistors[0].ohms);
    EXPECT_EQ (installedOhms (999, 2), unit999.resistors[0].ohms);
}
