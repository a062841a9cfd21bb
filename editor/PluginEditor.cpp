/*
 * Builds the plug-in window and keeps its meters moving. The constructor styles two vertical
 * faders, binds them to the TRIM and OUT parameters, and adds the logo button only when its image
 * loads. resized() places the faders and records three meter rectangles. A 60 Hz timer folds the
 * processor's per-channel peaks and reductions into smoothed display values and repaints, and
 * paint() and drawMeter() draw the header and meters from those rectangles and values.
 */
#include "editor/PluginEditor.h"

#include "editor/Palette.h"

#include <BinaryData.h>

#include <algorithm>

QuillonAudioProcessorEditor::QuillonAudioProcessorEditor (QuillonAudioProcessor& p)
    : AudioProcessorEditor (p),
      audioProcessor (p)
{
    setResizable (true, true);
    // The layout starts at a fixed top of 180 pixels, so the minimum height of 400 still leaves
    // meters 170 pixels tall.
    setResizeLimits (600, 400, 2000, 1500);

    const auto labelFont = juce::FontOptions (14.0f).withStyle ("bold");

    // Shared styling for both faders and their captions; each fader takes the bar look-and-feel,
    // which the destructor removes again.
    auto setupControl = [this, labelFont] (juce::Slider& slider, juce::Label& label, const juce::String& text)
    {
        addAndMakeVisible (slider);
        slider.setLookAndFeel (&barLookAndFeel);
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
        slider.setColour (juce::Slider::textBoxTextColourId, paletteText);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, paletteBackground);
        slider.setColour (juce::Slider::textBoxOutlineColourId, paletteLine.darker (0.2f));

        addAndMakeVisible (label);
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (labelFont));
        label.setColour (juce::Label::textColourId, paletteText);
    };

    setupControl (driveSlider, driveLabel, "INPUT DRIVE");
    setupControl (outputSlider, outputLabel, "OUTPUT VOL");

    // Made after the styling, so the attachments hand the faders their parameters' ranges and values.
    driveAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.parameters, "TRIM", driveSlider);
    outputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.parameters, "OUT", outputSlider);

    const auto logoImage = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);

    // Without a loadable image the button is never added, so it stays hidden even though resized()
    // still gives it bounds.
    if (logoImage.isValid())
    {
        logoButton.setImages (false, true, true,
                              logoImage, 0.9f, juce::Colours::transparentBlack,
                              logoImage, 1.0f, juce::Colours::black.withAlpha (0.2f),
                              logoImage, 0.8f, juce::Colours::black.withAlpha (0.5f),
                              0.0f);

        auto showAboutBox = []
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                    "Quillon",
                                                    "Developed by Marrowgate\n"
                                                    "------------------------------\n"
                                                    "Analog Vocal Compressor\n"
                                                    "High-End Oversampling & JFET Modeling\n"
                                                    "\n"
                                                    "https://www.marrowgate.example",
                                                    "OK",
                                                    nullptr,
                                                    nullptr);
        };

        logoButton.onClick = showAboutBox;
        logoButton.setTooltip ("About");
        addAndMakeVisible (logoButton);
    }

    // The size changes from zero here, so resized() lays out the children before the first paint.
    setSize (800, 500);
    startTimerHz (60);
}

QuillonAudioProcessorEditor::~QuillonAudioProcessorEditor()
{
    // The timer stops first so that no callback repaints during destruction; then the faders drop
    // the look-and-feel, which is destroyed before them.
    stopTimer();
    driveSlider.setLookAndFeel (nullptr);
    outputSlider.setLookAndFeel (nullptr);
}

//==============================================================================
void QuillonAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto centre = width / 2;
    // At the default 800 by 500 the centre is 400, the meters are 270 tall from y 180, and the
    // faders sit at x 200 and x 540. Each 120-wide caption is offset so its middle matches its
    // fader's: 160 + 60 = 220 = 200 + 20.
    const auto meterHeight = height - 230;

    driveSlider.setBounds (centre - 200, 180, 40, meterHeight);
    inputMeterBounds = { centre - 140, 180, 20, meterHeight };
    reductionMeterBounds = { centre - 10, 180, 20, meterHeight };
    outputMeterBounds = { centre + 100, 180, 20, meterHeight };
    outputSlider.setBounds (centre + 140, 180, 40, meterHeight);

    driveLabel.setBounds (centre - 240, height - 45, 120, 25);
    outputLabel.setBounds (centre + 100, height - 45, 120, 25);
    logoButton.setBounds (width - 90, 15, 70, 70);
}

void QuillonAudioProcessorEditor::timerCallback()
{
    // Each meter shows the louder channel, or the larger of the two reductions.
    const auto inputLevel = std::max (audioProcessor.inputPeak[0].load(), audioProcessor.inputPeak[1].load());
    const auto outputLevel = std::max (audioProcessor.outputPeak[0].load(), audioProcessor.outputPeak[1].load());
    const auto reduction = std::max (audioProcessor.gainReductionDb[0].load(), audioProcessor.gainReductionDb[1].load());

    // One-pole smoothing per tick moves 30 % of the way to the new level, or 40 % for reduction,
    // so a jump from 0 to 1 reads 0.3, 0.51 and 0.657 over three ticks.
    displayInput = inputLevel * 0.3f + displayInput * 0.7f;
    displayOutput = outputLevel * 0.3f + displayOutput * 0.7f;
    displayReduction = reduction * 0.4f + displayReduction * 0.6f;

    repaint();
}

//==============================================================================
void QuillonAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (paletteBackground);

    g.setColour (paletteText);
    g.setFont (juce::Font (juce::FontOptions (36.0f).withStyle ("bold")));
    g.drawText ("Quillon", 30, 20, 300, 40, juce::Justification::left, true);

    g.setFont (juce::Font (juce::FontOptions (14.0f)));
    g.drawText ("KESTREL EDITION | VOCAL COMPRESSOR", 32, 60, 400, 20, juce::Justification::left, true);

    g.setColour (paletteLine);
    g.drawLine (30.0f, 90.0f, (float) (getWidth() - 30), 90.0f, 1.0f);

    g.setFont (juce::Font (juce::FontOptions (14.0f).withStyle ("bold")));
    g.setColour (paletteText);

    const auto drawCaption = [&g] (const juce::String& text, juce::Rectangle<int> meter)
    {
        // The caption is 140 wide and starts 60 left of the 20-wide meter, so it is centred on it;
        // it sits 75 pixels up, above the read-out.
        g.drawText (text, meter.getX() - 60, meter.getY() - 75, 140, 30, juce::Justification::centred, true);
    };

    drawCaption ("INPUT", inputMeterBounds);
    drawCaption ("REDUCTION", reductionMeterBounds);
    drawCaption ("OUTPUT", outputMeterBounds);

    // The rectangles are empty until the first resized(), so before then only the header and the
    // captions appear.
    if (inputMeterBounds.isEmpty())
        return;

    drawMeter (g, inputMeterBounds, displayInput, paletteBar, false);
    drawMeter (g, reductionMeterBounds, displayReduction, paletteReduction, true);
    drawMeter (g, outputMeterBounds, displayOutput, paletteBar, false);
}

void QuillonAudioProcessorEditor::drawMeter (juce::Graphics& g, juce::Rectangle<int> bounds, float value,
                                             juce::Colour barColour, bool isReduction)
{
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    g.setColour (paletteTrack);
    g.fillRect (bounds);
    g.setColour (paletteLine.darker (0.1f));
    g.drawRect (bounds, 1);

    // Levels become decibels with a 1e-5 floor, so silence reads -100 dB rather than minus
    // infinity; reductions arrive in decibels already.
    const auto shown = isReduction ? value : juce::Decibels::gainToDecibels (value + 1e-5f);
    // Levels map -60 dB to +12 dB onto the bar, so -24 dB fills half. A reduction fills the bar at
    // 24 dB, so 6 dB fills a quarter.
    const auto fraction = isReduction ? juce::jmin (shown / 24.0f, 1.0f)
                                      : juce::jlimit (0.0f, 1.0f, (shown + 60.0f) / 72.0f);

    // A reduction at or below zero has no bar; the test also keeps a NaN out of the int conversion.
    const auto barHeight = fraction > 0.0f ? (int) (fraction * (float) (h - 4)) : 0;
    // Reduction bars hang from the top and level bars rise from the bottom, both inset 2 pixels
    // inside the outline.
    const auto barTop = isReduction ? y + 2 : y + h - 2 - barHeight;

    g.setColour (barColour);
    g.fillRect (x + 2, barTop, w - 4, barHeight);

    // Reductions under 0.1 dB read 0.0, and levels below the bar's -60 dB floor read -Inf.
    const auto readOut = isReduction ? (shown < 0.1f ? juce::String ("0.0") : juce::String (shown, 1))
                                     : (shown < -60.0f ? juce::String ("-Inf") : juce::String (shown, 1));

    g.setFont (juce::Font (juce::FontOptions (20.0f).withStyle ("bold")));
    g.setColour (paletteText);
    g.drawText (readOut, x - 30, y - 35, w + 60, 30, juce::Justification::centred, true);

    g.setFont (juce::Font (juce::FontOptions (10.0f)));
    g.setColour (paletteText.withAlpha (0.7f));
    g.drawText ("dB", x, y - 10, w, 10, juce::Justification::centred, true);
}
