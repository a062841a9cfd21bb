/*
 * Gives tests access to the editor's private timer, its smoothed display values, its meter
 * rectangles, its controls and its static drawMeter, which depends on the editor declaring this
 * struct a friend. It stores only a reference, so it must not outlive the editor it was built
 * from.
 */
#pragma once

#include "editor/PluginEditor.h"

// Reaches the editor's private parts, as declared friend in the class.
struct QuillonAudioProcessorEditorTestAccess
{
    explicit QuillonAudioProcessorEditorTestAccess (QuillonAudioProcessorEditor& e) : editor (e) {}

    // Calls the timer callback directly, so tests advance the meters one step at a time without
    // waiting on the real timer.
    void tick()                                     { editor.timerCallback(); }
    bool isTimerRunning() const                     { return editor.isTimerRunning(); }
    int getTimerInterval() const                    { return editor.getTimerInterval(); }

    // Returned by reference so tests can preset or reset the smoothed values before ticking.
    float& displayInput()                           { return editor.displayInput; }
    float& displayOutput()                          { return editor.displayOutput; }
    float& displayReduction()                       { return editor.displayReduction; }

    juce::Rectangle<int> inputMeterBounds() const       { return editor.inputMeterBounds; }
    juce::Rectangle<int> reductionMeterBounds() const   { return editor.reductionMeterBounds; }
    juce::Rectangle<int> outputMeterBounds() const      { return editor.outputMeterBounds; }

    juce::Slider& driveSlider()                     { return editor.driveSlider; }
    juce::Slider& outputSlider()                    { return editor.outputSlider; }
    juce::Label& driveLabel()                       { return editor.driveLabel; }
    juce::Label& outputLabel()                      { return editor.outputLabel; }
    juce::ImageButton& logoButton()                 { return editor.logoButton; }
    juce::LookAndFeel& barLookAndFeel()             { return editor.barLookAndFeel; }

    static void drawMeter (juce::Graphics& g, juce::Rectangle<int> bounds, float value,
                           juce::Colour barColour, bool isReduction)
    {
        // Static, so it can be tested without an editor instance.
        QuillonAudioProcessorEditor::drawMeter (g, bounds, value, barColour, isReduction);
    }

    QuillonAudioProcessorEditor& editor;
};
