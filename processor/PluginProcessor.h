#pragma once

#include "model/JfetChannelModel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>

//==============================================================================
/**
    The effect: input drive, two JFET channel models at the oversampled rate, a DC blocker,
    output gain and a clip, with per-block meter levels for the editor.
*/
class QuillonAudioProcessor : public juce::AudioProcessor
{
public:
    QuillonAudioProcessor();
    ~QuillonAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameters;

    // Peaks of the latest block at the model rate, index 0 left and 1 right; read by the editor.
    std::array<std::atomic<float>, 2> inputPeak { 0.0f, 0.0f };
    std::array<std::atomic<float>, 2> outputPeak { 0.0f, 0.0f };
    std::array<std::atomic<float>, 2> gainReductionDb { 0.0f, 0.0f };

private:
    static bool isUsableHostRate (double sampleRate) noexcept;

    void processSamples (float* left, float* right, int numSamples, float driveDb, float outputGain) noexcept;
    void recoverFromNonFiniteSamples (bool oversamplerTookNonFinite) noexcept;
    void publishBlockLevels (bool rightChainRan) noexcept;

    std::array<JfetChannelModel, 2> channelModels;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    std::array<double, 2> dcBlockerState { 0.0, 0.0 };
    float dcBlockerCoefficient = 0.999f;

    // The block size the oversampler's buffers were sized for; longer host blocks are split.
    int preparedBlockSize = 0;

    /** The meter levels of the host block in progress, at the model rate, index 0 left and
        1 right; published when the block is done, however many pieces it was processed in.
    */
    struct Levels
    {
        std::array<float, 2> input { 0.0f, 0.0f }, output { 0.0f, 0.0f };

        // The reduction read-out never rises with the gain's magnitude, and rounding the magnitude
        // to float keeps the order of two gains, so the largest reduction of a block is the
        // read-out of its smallest gain magnitude.
        std::array<double, 2> smallestGain { std::numeric_limits<double>::infinity(),
                                             std::numeric_limits<double>::infinity() };
    };

    Levels blockLevels;

    friend struct QuillonAudioProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonAudioProcessor)
};
