#pragma once

#include "processor/PluginProcessor.h"

// Lets the tests look at the processor's private signal-path state.
struct QuillonAudioProcessorTestAccess
{
    static const JfetChannelModel& model (const QuillonAudioProcessor& p, size_t channel)  { return p.channelModels[channel]; }
    static const juce::dsp::Oversampling<float>* oversampler (const QuillonAudioProcessor& p)  { return p.oversampler.get(); }
    static float dcBlockerCoefficient (const QuillonAudioProcessor& p)                      { return p.dcBlockerCoefficient; }
    static std::array<double, 2> dcBlockerState (const QuillonAudioProcessor& p)            { return p.dcBlockerState; }
};

inline void setParameter (QuillonAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
