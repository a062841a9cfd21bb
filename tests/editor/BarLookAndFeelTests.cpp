/*
 * Tests that MonochromeBarLookAndFeel's drawLinearSlider draws a bar whose height follows the
 * slider's value within its range, checking every pixel of an image prefilled with a marker
 * colour. The fixture always draws into the same area (x 10, y 15, width 40), and expectBar sorts
 * each pixel into outside, outline, bar or track. The cases cover how a fractional bar height is
 * cut, that the position arguments and the style leave the pixels unchanged, and an empty range.
 */
#include "editor/MonochromeBarLookAndFeel.h"
#include "PixelHelpers.h"

#include <gtest/gtest.h>

namespace
{
    // Fills the image before drawing, so any pixel still this colour was never painted.
    constexpr juce::uint32 untouched = 0xff123456;

    struct BarCase
    {
        double minimum, maximum, value;
        int height;
        int expectedBar;
    };

    class BarLookAndFeel : public ::testing::Test
    {
    protected:
        // The image is 60 wide and height + 30 tall, so the drawn area keeps a margin of untouched
        // pixels: 10 to the left and right, 15 above and below.
        static constexpr int x = 10, y = 15, width = 40;

        // The positions and the style default to zero and LinearVertical; the second test varies
        // them to show the pixels depend only on the slider's value and range.
        juce::Image draw (juce::Slider& slider, int height,
                          float sliderPos = 0.0f, float minPos = 0.0f, float maxPos = 0.0f,
                          juce::Slider::SliderStyle style = juce::Slider::LinearVertical)
        {
            return pixels::render (60, height + 30, untouched, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawLinearSlider (g, x, y, width, height, sliderPos, minPos, maxPos, style, slider);
            });
        }

        // Checks every pixel: untouched outside the area, outline on its border, and inside
        // the bar colour on exactly the lowest barHeight rows, track above them.
        static void expectBar (const juce::Image& image, int height, int barHeight)
        {
            for (auto py = 0; py < image.getHeight(); ++py)
            {
                for (auto px = 0; px < image.getWidth(); ++px)
                {
                    const auto inside = px >= x && px < x + width && py >= y && py < y + height;
                    const auto border = inside && (px == x || px == x + width - 1 || py == y || py == y + height - 1);
                    // Only matters for pixels inside the area and off the outline; with barHeight
                    // 0 the first bar row lies below the area, so no pixel is bar.
                    const auto inBar = py >= y + height - barHeight;

                    const auto expected = ! inside ? untouched
                                        : border   ? pixels::fader
                                        : inBar    ? pixels::bar
                                                   : pixels::track;

                    ASSERT_EQ (pixels::at (image, px, py), expected) << "pixel " << px << ", " << py;
                }
            }
        }

        MonochromeBarLookAndFeel lookAndFeel;
    };
}

TEST_F (BarLookAndFeel, BarRisesFromTheBottomInProportionToTheValue)
{
    // Worked: the range spans 48 dB, so value 0 on height 226 gives 226 * 24 / 48 = 113 rows and 6
    // dB gives 226 * 30 / 48 = 141.25, drawn as 141; 112.95 and 112.5 both become 112, so the
    // fraction is cut off, not rounded. At the full value the outline rows still show, because
    // expectBar tests for the border before the bar.
    const BarCase cases[] {
        { -24.0, 24.0,   0.0,  226, 113 },
        { -24.0, 24.0,   6.0,  226, 141 },    // 141.25
        { -24.0, 24.0,  -0.01, 226, 112 },    // 112.95
        { -24.0, 24.0,   0.0,  225, 112 },    // 112.5
        { -24.0, 24.0, -24.0,  226,   0 },    // only track and outline
        { -24.0, 24.0,  24.0,  226, 226 },    // the outline is drawn over the full bar
        {   0.0, 10.0,   2.5,   40,  10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "value " << c.value << ", height " << c.height);

        juce::Slider slider;
        // setValue snaps to the interval, and 0.01 is fine enough to keep values such as -0.01
        // from snapping to 0.
        slider.setRange (c.minimum, c.maximum, 0.01);
        slider.setValue (c.value, juce::dontSendNotification);

        expectBar (draw (slider, c.height), c.height, c.expectedBar);
    }
}

TEST_F (BarLookAndFeel, PositionsAndStyleDoNotChangeThePixels)
{
    juce::Slider slider;
    slider.setRange (-24.0, 24.0, 0.01);
    slider.setValue (6.0, juce::dontSendNotification);

    // The 6 dB reference with its 141 rows, as in the first test; each call below must match it
    // exactly.
    const auto reference = draw (slider, 226);
    expectBar (reference, 226, 141);

    struct Call { float sliderPos, minPos, maxPos; juce::Slider::SliderStyle style; };

    const Call calls[] {
        { 100.0f,   0.0f,   0.0f, juce::Slider::LinearVertical },
        {  -5.0f, 300.0f, -40.0f, juce::Slider::LinearVertical },
        {  30.0f,  10.0f,  50.0f, juce::Slider::LinearHorizontal },
        {  30.0f,  10.0f,  50.0f, juce::Slider::LinearBar },
        {  30.0f,  10.0f,  50.0f, juce::Slider::LinearBarVertical },
        {  30.0f,  10.0f,  50.0f, juce::Slider::TwoValueHorizontal },
        {  30.0f,  10.0f,  50.0f, juce::Slider::ThreeValueVertical },
    };

    for (const auto& c : calls)
    {
        const auto image = draw (slider, 226, c.sliderPos, c.minPos, c.maxPos, c.style);
        EXPECT_EQ (pixels::countDifferences (image, reference, image.getBounds()), 0) << "style " << (int) c.style;
    }
}

TEST_F (BarLookAndFeel, EmptyRangeShowsNoBar)
{
    juce::Slider slider;
    slider.setRange (5.0, 5.0, 0.0);
    // Makes sure JUCE kept the range empty rather than widening it, so the case really has a
    // zero-width range.
    ASSERT_EQ (slider.getMinimum(), slider.getMaximum());

    expectBar (draw (slider, 226), 226, 0);
}
