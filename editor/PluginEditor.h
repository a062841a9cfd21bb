/*
 * The timer callback and paint() share the three display values, and resized() and paint() share
 * the meter rectangles, so the meters are drawn only from state held in these members.
 */
#pragma once

#include "editor/MonochromeBarLookAndFeel.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

//==============================================================================
/**
    The plug-in window: the header, the drive and output faders attached to their
    parameters, three meters animated by a 60 Hz timer, and a logo that opens the About box.
*/
class QuillonAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    explicit QuillonAudioProcessorEditor (QuillonAudioProcessor&);
    ~QuillonAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    static void drawMeter (juce::Graphics& g, juce::Rectangle<int> bounds, float value,
                           juce::Colour barColour, bool isReduction);

    // Held by reference, so the processor must outlive the editor.
    QuillonAudioProcessor& audioProcessor;

    juce::Slider driveSlider;
    juce::Slider outputSlider;
    juce::Label driveLabel;
    juce::Label outputLabel;

    // Declared after the faders, so it is destroyed before them; the destructor detaches it from
    // both faders first.
    MonochromeBarLookAndFeel barLookAndFeel;

    // Declared after the faders, so each attachment is destroyed while its fader still exists.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> driveAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;

    juce::ImageButton logoButton;

    // Smoothed by timerCallback and read by paint: input and output are linear peaks, and
    // reduction is in decibels.
    float displayInput = 0.0f;
    float displayOutput = 0.0f;
    float displayReduction = 0.0f;

    juce::Rectangle<int> inputMeterBounds;
    juce::Rectangle<int> reductionMeterBounds;
    juce::Rectangle<int> outputMeterBounds;

    friend struct QuillonAudioProcessorEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonAudioProcessorEditor)
};
