#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Draws a linear slider as a flat bar fader: a light track, a dark bar rising from the
    bottom edge in proportion to the value, and a thin outline. No thumb, whatever the style.
*/
struct MonochromeBarLookAndFeel : public juce::LookAndFeel_V4
{
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
};
