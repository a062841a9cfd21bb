/*
 * Tests the editor's meters. The static drawMeter is checked pixel by pixel in its level form and
 * its gain-reduction form, including how bar heights are cut, clamping, NaN and meters too short
 * for a bar. Its read-out text is compared with a reference drawn by pixels::renderReadOut. The
 * MeterTimer fixture drives the editor's timer by hand through the test access: each tick blends
 * the larger channel of the processor's peak fields into a display value, and painting the editor
 * shows when the falling input read-out turns to -Inf.
 */
#include "EditorTestAccess.h"
#include "PixelHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // Room for every meter at its 50,50 offset: the tallest case, 270 rows, ends at row 320.
    constexpr int imageWidth = 120, imageHeight = 340;

    struct MeterCase
    {
        float value;
        bool isReduction;
        int height;
        int expectedBar;
        const char* readOut;   // nullptr: not checked
    };

    juce::Image drawMeter (juce::Rectangle<int> meter, float value, bool isReduction)
    {
        // Picks the colour the same way expectBar does, so the expected bar colour matches.
        const auto barColour = juce::Colour (isReduction ? pixels::reduction : pixels::bar);

        return pixels::render (imageWidth, imageHeight, pixels::white, [&] (juce::Graphics& g)
        {
            QuillonAudioProcessorEditorTestAccess::drawMeter (g, meter, value, barColour, isReduction);
        });
    }

    // Track with a 1-pixel outline; inside, the bar spans the width less 2 pixels each side and
    // rises from 2 pixels above the bottom (level) or hangs from 2 pixels below the top (reduction).
    void expectBar (const juce::Image& image, juce::Rectangle<int> meter, int barHeight, bool isReduction)
    {
        const auto x = meter.getX(), y = meter.getY(), w = meter.getWidth(), h = meter.getHeight();
        const auto barColour = isReduction ? pixels::reduction : pixels::bar;
        // Worked: a level bar of 199 rows in a 270-row meter at y 50 starts at 50 + 270 - 2 - 199
        // = 119; a reduction bar always starts at y + 2 = 52.
        const auto barTop = isReduction ? y + 2 : y + h - 2 - barHeight;

        for (auto py = y; py < y + h; ++py)
        {
            for (auto px = x; px < x + w; ++px)
            {
                const auto border = px == x || px == x + w - 1 || py == y || py == y + h - 1;
                const auto inBar = px >= x + 2 && px < x + w - 2 && py >= barTop && py < barTop + barHeight;

                const auto expected = border ? pixels::meterLine : inBar ? barColour : pixels::track;
                ASSERT_EQ (pixels::at (image, px, py), expected) << "pixel " << px << ", " << py;
            }
        }

        // The strip below the meter, as wide as the meter, down to the bottom of the image.
        EXPECT_EQ (pixels::countNot (image, pixels::white, { x, y + h, w, imageHeight - y - h }), 0)
            << "nothing is drawn below the meter";
    }

    void expectReadOut (const juce::Image& image, juce::Rectangle<int> meter, const juce::String& readOut)
    {
        const auto area = pixels::readOutArea (meter);
        const auto expected = pixels::renderReadOut (image.getWidth(), image.getHeight(), meter, readOut);

        // Without this check a blank reference would also give zero differences and prove nothing.
        ASSERT_GT (pixels::countNot (expected, pixels::white, area), 20) << "the reference text is drawn";
        EXPECT_EQ (pixels::countDifferences (image, expected, area), 0) << "read-out \"" << readOut << "\"";
    }
}

TEST (MeterDrawing, BarsAndReadOuts)
{
    // Worked: 0.5 is about -6.02 dB, so (60 - 6.02) / 72 * 266 = 199.4, drawn as 199; 1.0 on 270
    // gives 221.7 and on 50 gives 46 * 60 / 72 = 38.3, so both are cut to 221 and 38. Reduction 12
    // gives 12 / 24 * 266 = 133, and 0.1 gives 1.1, drawn as 1. Heights of 4 or less leave no rows
    // for a bar.
    const MeterCase cases[] {
        // level form: -60 dB empty, +12 dB full, over h - 4 pixels
        { 0.0f,    false, 270,   0, "-Inf" },
        { 1.0f,    false, 270, 221, "0.0" },     // about 0.00009 dB
        { 0.5f,    false, 270, 199, "-6.0" },
        { 4.0f,    false, 270, 266, "12.0" },    // about +12.04 dB fills the bar
        { 100.0f,  false, 270, 266, "40.0" },
        { 1.0f,    false,  50,  38, "0.0" },
        // reduction form: shown as it comes, full at 24 dB
        { 0.0f,    true,  270,   0, "0.0" },
        { 0.09f,   true,  270,   0, "0.0" },
        { 0.1f,    true,  270,   1, "0.1" },     // the strict test: 0.1 itself is a number
        { 12.0f,   true,  270, 133, "12.0" },
        { 24.0f,   true,  270, 266, "24.0" },
        { 30.0f,   true,  270, 266, "30.0" },
        { -3.0f,   true,  270,   0, "0.0" },
        { std::numeric_limits<float>::quiet_NaN(), true, 270, 0, nullptr },
        // too short for a bar: track, outline and texts only
        { 1.0f,    false,   4,   0, "0.0" },
        { 4.0f,    false,   3,   0, "12.0" },
        { 30.0f,   true,    4,   0, "30.0" },
        { 30.0f,   true,    2,   0, "30.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.isReduction ? "reduction " : "level ") << c.value << ", height " << c.height);

        // 20 px wide, so the bar fills the inner 16 columns.
        const juce::Rectangle<int> meter { 50, 50, 20, c.height };
        const auto image = drawMeter (meter, c.value, c.isReduction);

        expectBar (image, meter, c.expectedBar, c.isReduction);

        if (c.readOut != nullptr)
            expectReadOut (image, meter, c.readOut);
    }
}

TEST (MeterDrawing, LevelReadOutTurnsToInfBelowMinusSixty)
{
    // Step up from just below -60 dB to the first input whose shown value is no longer below it:
    // the read-out test is strict, so that one shows the number and the one before it "-Inf".
    auto belowMinusSixty = 0.000989f;
    // Steps one float at a time toward 1.0 until 1e-5 added to the gain no longer converts below
    // -60 dB; it keeps the last value still below, and the cap of 100000 steps ends the loop if no
    // such pair turns up.
    auto atMinusSixty = std::nextafter (belowMinusSixty, 1.0f);

    for (auto steps = 0; juce::Decibels::gainToDecibels (atMinusSixty + 1e-5f) < -60.0f && steps < 100000; ++steps)
    {
        belowMinusSixty = atMinusSixty;
        atMinusSixty = std::nextafter (atMinusSixty, 1.0f);
    }

    // Exactly -60 dB must show "-60.0", so only values strictly below -60 dB turn into "-Inf".
    ASSERT_EQ (juce::Decibels::gainToDecibels (atMinusSixty + 1e-5f), -60.0f);
    ASSERT_LT (juce::Decibels::gainToDecibels (belowMinusSixty + 1e-5f), -60.0f);

    const juce::Rectangle<int> meter { 50, 50, 20, 270 };
    expectReadOut (drawMeter (meter, atMinusSixty, false), meter, "-60.0");
    expectReadOut (drawMeter (meter, belowMinusSixty, false), meter, "-Inf");
}

//==============================================================================
namespace
{
    class MeterTimer : public ::testing::Test
    {
    protected:
        // The six processor fields the timer reads on each tick.
        void setPeaks (float inputLeft, float inputRight, float outputLeft, float outputRight,
                       float reductionLeft, float reductionRight)
        {
            processor.inputPeak[0] = inputLeft;
            processor.inputPeak[1] = inputRight;
            processor.outputPeak[0] = outputLeft;
            processor.outputPeak[1] = outputRight;
            processor.gainReductionDb[0] = reductionLeft;
            processor.gainReductionDb[1] = reductionRight;
        }

        // Calls the editor's own paint into a cleared ARGB image; child components such as the
        // sliders are not drawn, but the meters are.
        juce::Image paintEditor()
        {
            juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
            juce::Graphics g (image);
            editor.paint (g);
            return image;
        }

        QuillonAudioProcessor processor;
        QuillonAudioProcessorEditor editor { processor };
        QuillonAudioProcessorEditorTestAccess access { editor };
    };
}

TEST_F (MeterTimer, RunsAtSixtyHertzFromConstruction)
{
    EXPECT_TRUE (access.isTimerRunning());
    EXPECT_EQ (access.getTimerInterval(), 16);   // 1000 / 60, as juce::Timer rounds it
    EXPECT_EQ (access.displayInput(), 0.0f);
    EXPECT_EQ (access.displayOutput(), 0.0f);
    EXPECT_EQ (access.displayReduction(), 0.0f);
}

TEST_F (MeterTimer, BlendsTheLargerChannelIntoEachDisplay)
{
    struct Case
    {
        float peaks[6];   // input L R, output L R, reduction L R
        float input[3], output[3], reduction[3];
    };

    // Worked: each tick moves the input and output displays 0.3 of the way to the larger channel
    // and the reduction display 0.4 of the way. So a target of 1.0 gives 0.3, 0.51, 0.657, a
    // target of 0.5 gives 0.15, 0.255, 0.3285, and a reduction of 10 gives 4, 6.4, 7.84.
    const Case cases[] {
        { { 1.0f, 0.0f,  0.0f, 0.0f,   0.0f,  0.0f }, { 0.3f, 0.51f, 0.657f },    { 0.0f, 0.0f, 0.0f },          { 0.0f, 0.0f, 0.0f } },
        { { 0.0f, 1.0f,  0.0f, 1.0f,   0.0f, 10.0f }, { 0.3f, 0.51f, 0.657f },    { 0.3f, 0.51f, 0.657f },       { 4.0f, 6.4f, 7.84f } },
        { { 0.2f, 0.5f,  0.5f, 0.2f,  10.0f,  0.0f }, { 0.15f, 0.255f, 0.3285f }, { 0.15f, 0.255f, 0.3285f },    { 4.0f, 6.4f, 7.84f } },
        { { 0.5f, 0.2f,  0.2f, 0.5f,   2.0f,  1.0f }, { 0.15f, 0.255f, 0.3285f }, { 0.15f, 0.255f, 0.3285f },    { 0.8f, 1.28f, 1.568f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "peaks " << c.peaks[0] << " " << c.peaks[1] << " " << c.peaks[2] << " "
                                         << c.peaks[3] << " " << c.peaks[4] << " " << c.peaks[5]);

        // The cases share one editor, so the displays are cleared before each case.
        access.displayInput() = access.displayOutput() = access.displayReduction() = 0.0f;
        setPeaks (c.peaks[0], c.peaks[1], c.peaks[2], c.peaks[3], c.peaks[4], c.peaks[5]);

        for (auto tick = 0; tick < 3; ++tick)
        {
            access.tick();
            EXPECT_NEAR (access.displayInput(), c.input[tick], 1.0e-6f) << "tick " << tick + 1;
            EXPECT_NEAR (access.displayOutput(), c.output[tick], 1.0e-6f) << "tick " << tick + 1;
            EXPECT_NEAR (access.displayReduction(), c.reduction[tick], 1.0e-5f) << "tick " << tick + 1;
        }
    }
}

TEST_F (MeterTimer, DisplaysSettleOnTheFieldsAndFallWithThem)
{
    setPeaks (0.2f, 0.5f, 0.0f, 0.0f, 0.0f, 12.0f);

    for (auto tick = 0; tick < 100; ++tick)
        access.tick();

    // After 100 ticks 0.7^100 is negligible, so the displays sit on their targets.
    EXPECT_NEAR (access.displayInput(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (access.displayReduction(), 12.0f, 1.0e-5f);

    setPeaks (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    access.tick();

    // Falling uses the same blend: 0.5 * 0.7 = 0.35 and 12 * 0.6 = 7.2.
    EXPECT_NEAR (access.displayInput(), 0.35f, 1.0e-6f);
    EXPECT_NEAR (access.displayReduction(), 7.2f, 1.0e-5f);
}

// Worked: from 1.0 with zero peaks each tick keeps 0.7 of the display, so after 19 ticks it is
// 0.7^19 = 0.00114, about -58.8 dB. Tick 20 brings it to 0.000798, about -62 dB, below -60, so the
// read-out shows "-Inf".
TEST_F (MeterTimer, FallingInputReadsInfOnTheTwentiethTick)
{
    const auto meter = access.inputMeterBounds();
    const auto area = pixels::readOutArea (meter);
    ASSERT_FALSE (meter.isEmpty());

    access.displayInput() = 1.0f;
    setPeaks (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

    const auto showsInf = [&]
    {
        const auto expected = pixels::renderReadOut (editor.getWidth(), editor.getHeight(), meter, "-Inf");
        return pixels::countDifferences (paintEditor(), expected, area) == 0;
    };

    for (auto tick = 1; tick < 20; ++tick)
    {
        access.tick();
        ASSERT_FALSE (showsInf()) << "tick " << tick;
    }

    const auto expectedAt19 = pixels::renderReadOut (editor.getWidth(), editor.getHeight(), meter, "-58.8");
    EXPECT_EQ (pixels::countDifferences (paintEditor(), expectedAt19, area), 0);

    access.tick();
    EXPECT_TRUE (showsInf());
}

TEST_F (MeterTimer, EditorAtRestShowsEmptyMeters)
{
    const auto image = paintEditor();

    const struct { juce::Rectangle<int> meter; const char* readOut; } meters[] {
        { access.inputMeterBounds(), "-Inf" },
        { access.reductionMeterBounds(), "0.0" },
        { access.outputMeterBounds(), "-Inf" },
    };

    for (const auto& m : meters)
    {
        SCOPED_TRACE (m.readOut);
        expectReadOut (image, m.meter, m.readOut);
        // reduced(1) drops the outline; at rest every pixel inside it is track.
        EXPECT_EQ (pixels::countNot (image, pixels::track, m.meter.reduced (1)), 0) << "no bar";
    }
}
