/*
 * Paints a linear slider in three layers: the track over the whole bounds, a bar from the bottom
 * edge whose height is the value's share of the range, and a one-pixel outline on top.
 */
#include "editor/MonochromeBarLookAndFeel.h"

#include "editor/Palette.h"

void MonochromeBarLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float, float, float,
                                                 juce::Slider::SliderStyle, juce::Slider& slider)
{
    g.setColour (paletteTrack);
    g.fillRect (x, y, width, height);

    const auto maximum = slider.getMaximum();
    const auto minimum = slider.getMinimum();
    const auto value = slider.getValue();

    // An empty range has no proportion to show, so such a slider shows no bar.
    const auto barHeight = maximum > minimum ? (int) ((value - minimum) / (maximum - minimum) * (double) height)
                                             : 0;

    g.setColour (paletteBar);
    // With range 0 to 10, value 2.5 and height 200, the bar is 50 pixels tall and starts at y +
    // 150.
    g.fillRect (x, y + height - barHeight, width, barHeight);

    g.setColour (paletteLine.darker (0.2f));
    g.drawRect (x, y, width, height, 1);
}
