#include "PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/StoredState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    constexpr int fallbackSerial = 999;
    constexpr int unitSeedOffset = 100;

    // Well below any rate a host runs at, and well above the model rates at which the timing
    // capacitor's attack step stops settling (about 1 kHz) or the DC blocker's pole leaves (0, 1).
    constexpr double lowestUsableHostRate = 1000.0;

    /** Raises a meter peak to a larger magnitude, but only to a finite one: a NaN never compares
        greater, and an infinity would hold the editor's smoothed meter at infinity long after
        the audio has recovered.
    */
    void raiseFinitePeak (float& peak, float magnitude) noexcept
    {
        if (magnitude > peak && magnitude <= std::numeric_limits<float>::max())
            peak = magnitude;
    }

    /** The sample as it enters the channel model: driven, with the fixed half-level pad. */
    float drivenSample (float drive, float sample) noexcept
    {
        return (drive * sample) * 0.5f;
    }

    /** Whether no sample of the block is NaN or infinite. It tests bits rather than floats, which
        the compiler can do for several samples at once.
    */
    bool allSamplesAreFinite (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        constexpr std::uint32_t exponentBits = 0x7f800000;   // all set: NaN or infinity
        std::uint32_t nonFinite = 0;

        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto* samples = block.getChannelPointer (channel);

            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, samples + i, sizeof (bits));
                nonFinite |= (bits & exponentBits) == exponentBits ? 1u : 0u;
            }
        }

        return nonFinite == 0;
    }

    /** The largest finite magnitude of the driven samples, or the given peak if that is larger. */
    float largestFiniteDriven (float peak, const float* samples, int numSamples, float drive) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            raiseFinitePeak (peak, std::abs (drivenSample (drive, samples[i])));

        return peak;
    }
}

//==============================================================================
QuillonAudioProcessor::QuillonAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
}

QuillonAudioProcessor::~QuillonAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QuillonAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "TRIM" }, "Input Drive", -24.0f, 24.0f, 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "OUT" }, "Output Vol", -24.0f, 24.0f, 0.0f));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "SERIAL" }, "Serial No", 0, 1000000, 123456));
    return layout;
}

//==============================================================================
const juce::String QuillonAudioProcessor::getName() const    { return "Quillon"; }
void QuillonAudioProcessor::releaseResources()               {}
double QuillonAudioProcessor::getTailLengthSeconds() const   { return 0.0; }
bool QuillonAudioProcessor::acceptsMidi() const              { return false; }
bool QuillonAudioProcessor::producesMidi() const             { return false; }
bool QuillonAudioProcessor::hasEditor() const                { return true; }
int QuillonAudioProcessor::getNumPrograms()                  { return 1; }
int QuillonAudioProcessor::getCurrentProgram()               { return 0; }
void QuillonAudioProcessor::setCurrentProgram (int)          {}
const juce::String QuillonAudioProcessor::getProgramName (int)              { return {}; }
void QuillonAudioProcessor::changeProgramName (int, const juce::String&)    {}

juce::AudioProcessorEditor* QuillonAudioProcessor::createEditor()
{
    return new QuillonAudioProcessorEditor (*this);
}

//==============================================================================
void QuillonAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts pass on whatever rate their set-up held. A rate that isn't a finite number, or one too
    // low for the circuit's time steps and the DC blocker to behave, would spoil the audio, so
    // such a preparation changes nothing and the processor goes on as it was prepared before.
    if (! isUsableHostRate (sampleRate))
        return;

    auto serial = (int) parameters.getRawParameterValue ("SERIAL")->load();

    if (serial == 0)
        serial = fallbackSerial;

    const auto stages = sampleRate > 100000.0 ? 0 : (sampleRate > 50000.0 ? 1 : 2);
    auto latency = 0;

    if (stages == 0)
    {
        oversampler.reset();
    }
    else
    {
        // A block size below 1 would make the oversampler size its buffers from a wrapped-around
        // size_t; one sample is the least it can work with.
        const auto oversamplerBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

        auto newOversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            2, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        newOversampler->initProcessing ((size_t) oversamplerBlockSize);
        newOversampler->reset();
        latency = (int) newOversampler->getLatencyInSamples();

        // Only now that nothing can throw any more: if building the new oversampler fails, the
        // old one stays, and so must the block size its buffers were made for.
        oversampler = std::move (newOversampler);
        preparedBlockSize = oversamplerBlockSize;
    }

    setLatencySamples (latency);

    const auto modelRate = sampleRate * (stages > 0 ? (double) (1 << stages) : 1.0);

    for (auto& model : channelModels)
        model.applyUnitTolerances (serial, unitSeedOffset);

    for (auto& model : channelModels)
        model.prepare (modelRate);

    dcBlockerState = { 0.0, 0.0 };
    const auto q = (float) (modelRate / 44100.0);
    dcBlockerCoefficient = 1.0f - 0.001f / q;
}

bool QuillonAudioProcessor::isUsableHostRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= lowestUsableHostRate;
}

//==============================================================================
void QuillonAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto driveDb = parameters.getRawParameterValue ("TRIM")->load();
    const auto outputDb = parameters.getRawParameterValue ("OUT")->load();
    const auto outputGain = juce::Decibels::decibelsToGain (outputDb);

    const auto numChannels = buffer.getNumChannels();

    // A buffer without channels has nothing to process or to meter.
    if (numChannels == 0)
        return;

    blockLevels = {};

    if (oversampler == nullptr)
    {
        processSamples (buffer.getWritePointer (0),
                        numChannels > 1 ? buffer.getWritePointer (1) : nullptr,
                        buffer.getNumSamples(), driveDb, outputGain);
        recoverFromNonFiniteSamples (false);
        publishBlockLevels (numChannels > 1);
        return;
    }

    // The oversampler is built for two channels and the prepared block size: further channels
    // pass through untouched, and a longer block is processed in pieces that fit its buffers,
    // metered as one block.
    const auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) juce::jmin (numChannels, 2));
    const auto numSamples = block.getNumSamples();
    const auto pieceLength = (size_t) preparedBlockSize;
    size_t start = 0;
    auto rightChainRan = false;

    do
    {
        auto piece = block.getSubBlock (start, juce::jmin (pieceLength, numSamples - start));
        const auto oversamplerTakesNonFinite = ! allSamplesAreFinite (piece);
        auto upsampled = oversampler->processSamplesUp (piece);
        rightChainRan = upsampled.getNumChannels() > 1;

        processSamples (upsampled.getChannelPointer (0),
                        rightChainRan ? upsampled.getChannelPointer (1) : nullptr,
                        (int) upsampled.getNumSamples(), driveDb, outputGain);

        oversampler->processSamplesDown (piece);
        recoverFromNonFiniteSamples (oversamplerTakesNonFinite);
        start += pieceLength;
    }
    while (start < numSamples);

    publishBlockLevels (rightChainRan);
}

void QuillonAudioProcessor::processSamples (float* left, float* right, int numSamples, float driveDb, float outputGain) noexcept
{
    // The running maxima stay in locals, which the compiler can keep in registers, and join the
    // block's levels at the end.
    struct Peaks
    {
        float input = 0.0f, output = 0.0f;
    };

    std::array<Peaks, 2> peaks;
    const auto drive = std::pow (10.0f, driveDb / 20.0f);
    const auto coefficient = (double) dcBlockerCoefficient;

    const auto driven = [&] (size_t channel, float sample)
    {
        const auto x = drivenSample (drive, sample);

        if (std::abs (x) > peaks[channel].input)
            peaks[channel].input = std::abs (x);

        return x;
    };

    // One logarithm per block rather than one per sample: see Levels.
    std::array<double, 2> smallestGain { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity() };
    std::array<double, 2> lastGain {};

    const auto keepGain = [&] (size_t channel, double gain)
    {
        const auto magnitude = std::abs (gain);

        if (magnitude < smallestGain[channel])
            smallestGain[channel] = magnitude;

        lastGain[channel] = gain;
    };

    const auto finish = [&] (size_t channel, float y)
    {
        const auto lowPass = (1.0 - coefficient) * (double) y + coefficient * dcBlockerState[channel];
        dcBlockerState[channel] = lowPass;

        const auto z = (float) ((double) y - lowPass) * outputGain;

        // Never infinite: the model's output is slew-limited within +-1.5, the DC blocker's
        // low-pass stays within that, and the output gain is at most +24 dB. A NaN never
        // compares greater.
        if (std::abs (z) > peaks[channel].output)
            peaks[channel].output = std::abs (z);

        // In this argument order a NaN passes the clip unchanged rather than becoming +1.5.
        return std::max (std::min (z, 1.5f), -1.5f);
    };

    // The channels share nothing, so one loop advances both circuits side by side and the CPU
    // overlaps their chains of dependent divisions. The results wait in a local array: a store
    // through a sample pointer might, for all the compiler knows, change a model, which would
    // keep the models' states out of registers.
    constexpr int runLength = 64;
    std::array<std::array<float, runLength>, 2> results;

    for (int start = 0; start < numSamples; start += runLength)
    {
        const auto length = std::min (runLength, numSamples - start);
        auto* leftRun = left + start;
        const auto peaksBeforeRun = peaks;

        // An infinite input sample compares greater than every level, so the loop leaves the
        // input peak infinite. That is rare enough to work the run's peak out again without it,
        // from the samples that are still there, so the loop itself needn't look out for it.
        const auto leaveOutInfinities = [&] (size_t channel, const float* run)
        {
            if (peaks[channel].input > std::numeric_limits<float>::max())
                peaks[channel].input = largestFiniteDriven (peaksBeforeRun[channel].input, run, length, drive);
        };

        if (right != nullptr)
        {
            auto* rightRun = right + start;

            for (int i = 0; i < length; ++i)
            {
                const auto l = channelModels[0].advance (driven (0, leftRun[i]));
                const auto r = channelModels[1].advance (driven (1, rightRun[i]));
                keepGain (0, l.gain);
                keepGain (1, r.gain);
                results[0][(size_t) i] = finish (0, l.output);
                results[1][(size_t) i] = finish (1, r.output);
            }

            leaveOutInfinities (1, rightRun);
            std::copy (results[1].begin(), results[1].begin() + length, rightRun);
        }
        else
        {
            for (int i = 0; i < length; ++i)
            {
                const auto l = channelModels[0].advance (driven (0, leftRun[i]));
                keepGain (0, l.gain);
                results[0][(size_t) i] = finish (0, l.output);
            }
        }

        leaveOutInfinities (0, leftRun);
        std::copy (results[0].begin(), results[0].begin() + length, leftRun);
    }

    for (size_t channel = 0; channel < (right != nullptr ? 2u : 1u); ++channel)
    {
        blockLevels.input[channel] = std::max (blockLevels.input[channel], peaks[channel].input);
        blockLevels.output[channel] = std::max (blockLevels.output[channel], peaks[channel].output);
        blockLevels.smallestGain[channel] = std::min (blockLevels.smallestGain[channel], smallestGain[channel]);

        // The model's own read-out is that of its latest sample, as if it had been stepped alone.
        if (numSamples > 0)
            channelModels[channel].readOut (lastGain[channel]);
    }
}

void QuillonAudioProcessor::recoverFromNonFiniteSamples (bool oversamplerTookNonFinite) noexcept
{
    // The channel models find their way back from a NaN or an infinite sample by themselves,
    // but the DC blocker's state would keep a NaN for good, and the oversampler's filters may
    // carry one into the next block: an infinite last sample of a block leaves a NaN in the
    // up-sampler's state while everything after it stays finite. JUCE snaps such a state to
    // zero on Intel processors only, so the filters are cleared here whenever they took one.
    auto clearFilters = oversamplerTookNonFinite;

    for (auto& state : dcBlockerState)
    {
        if (! std::isfinite (state))
        {
            state = 0.0;
            clearFilters = true;
        }
    }

    // Clearing the filters touches only buffers that preparation made, so it allocates nothing.
    if (clearFilters && oversampler != nullptr)
        oversampler->reset();
}

void QuillonAudioProcessor::publishBlockLevels (bool rightChainRan) noexcept
{
    std::array<float, 2> reduction { 0.0f, 0.0f };

    for (size_t channel = 0; channel < 2; ++channel)
    {
        if (blockLevels.smallestGain[channel] < std::numeric_limits<double>::infinity())
        {
            const auto magnitude = JfetChannelModel::readOutMagnitude (blockLevels.smallestGain[channel]);
            raiseFinitePeak (reduction[channel], channelModels[channel].reductionForMagnitude (magnitude));
        }
    }

    inputPeak[0].store (blockLevels.input[0]);
    outputPeak[0].store (blockLevels.output[0]);
    gainReductionDb[0].store (reduction[0]);

    if (rightChainRan)
    {
        inputPeak[1].store (blockLevels.input[1]);
        outputPeak[1].store (blockLevels.output[1]);
        gainReductionDb[1].store (reduction[1]);
    }
}

//==============================================================================
void QuillonAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StoredState::write (parameters, destData);
}

void QuillonAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto restored = StoredState::read (data, sizeInBytes, parameters); restored.isValid())
        parameters.replaceState (restored);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillonAudioProcessor();
}
