/*
 * Tests the editor window. It checks the layout of faders, meters, captions and logo at several
 * sizes, the size limits and resizable corner, the styling of faders and captions, the logo
 * button's images, and the About box a click on the logo opens. The About tests install
 * AlertRecorder as the default look-and-feel, which records each alert request and makes no
 * window, then pump messages until the request arrives.
 */
#include "EditorTestAccess.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <BinaryData.h>

namespace
{
    using Rect = juce::Rectangle<int>;

    class EditorWindow : public ::testing::Test
    {
    protected:
        QuillonAudioProcessor processor;
        QuillonAudioProcessorEditor editor { processor };
        QuillonAudioProcessorEditorTestAccess access { editor };
    };
}

TEST_F (EditorWindow, LayoutFollowsTheWindowSize)
{
    struct Case
    {
        int width, height;
        Rect driveSlider, inputMeter, reductionMeter, outputMeter, outputSlider, driveLabel, outputLabel, logo;
    };

    // The fader and meter block moves by half the change in width: at 600 wide the drive fader
    // sits at 100 instead of 200, and at 2000 at 800. The meters and faders are as tall as the
    // window less 230, the captions sit 45 above the bottom, and the logo sits 90 from the right
    // edge. At 801 wide only the logo moves, since half of one pixel is dropped.
    const Case cases[] {
        { 800, 500, { 200, 180, 40, 270 }, { 260, 180, 20, 270 }, { 390, 180, 20, 270 }, { 500, 180, 20, 270 },
                    { 540, 180, 40, 270 }, { 160, 455, 120, 25 }, { 500, 455, 120, 25 }, { 710, 15, 70, 70 } },
        { 600, 400, { 100, 180, 40, 170 }, { 160, 180, 20, 170 }, { 290, 180, 20, 170 }, { 400, 180, 20, 170 },
                    { 440, 180, 40, 170 }, {  60, 355, 120, 25 }, { 400, 355, 120, 25 }, { 510, 15, 70, 70 } },
        { 801, 500, { 200, 180, 40, 270 }, { 260, 180, 20, 270 }, { 390, 180, 20, 270 }, { 500, 180, 20, 270 },
                    { 540, 180, 40, 270 }, { 160, 455, 120, 25 }, { 500, 455, 120, 25 }, { 711, 15, 70, 70 } },
        { 2000, 1500, { 800, 180, 40, 1270 }, { 860, 180, 20, 1270 }, { 990, 180, 20, 1270 }, { 1100, 180, 20, 1270 },
                    { 1140, 180, 40, 1270 }, { 760, 1455, 120, 25 }, { 1100, 1455, 120, 25 }, { 1910, 15, 70, 70 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);

        // setSize lays the editor out at once, so the bounds can be read on the next line.
        editor.setSize (c.width, c.height);

        EXPECT_EQ (access.driveSlider().getBounds(), c.driveSlider);
        EXPECT_EQ (access.inputMeterBounds(), c.inputMeter);
        EXPECT_EQ (access.reductionMeterBounds(), c.reductionMeter);
        EXPECT_EQ (access.outputMeterBounds(), c.outputMeter);
        EXPECT_EQ (access.outputSlider().getBounds(), c.outputSlider);
        EXPECT_EQ (access.driveLabel().getBounds(), c.driveLabel);
        EXPECT_EQ (access.outputLabel().getBounds(), c.outputLabel);
        EXPECT_EQ (access.logoButton().getBounds(), c.logo);
    }
}

TEST_F (EditorWindow, OpensAtDefaultSizeAndResizesWithinItsLimits)
{
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, 800, 500));
    EXPECT_TRUE (editor.isResizable());
    // resizableCorner is AudioProcessorEditor's corner component, present when the editor is
    // resizable.
    ASSERT_NE (editor.resizableCorner, nullptr);
    EXPECT_TRUE (editor.resizableCorner->isVisible());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 600);
    EXPECT_EQ (constrainer->getMinimumHeight(), 400);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1500);

    // Sizes outside the limits are clamped to the nearest limit; a size within them is kept as
    // asked.
    const struct { Rect asked, given; } resizes[] {
        { { 0, 0, 300, 200 },   { 0, 0, 600, 400 } },
        { { 0, 0, 3000, 2500 }, { 0, 0, 2000, 1500 } },
        { { 0, 0, 1024, 640 },  { 0, 0, 1024, 640 } },
    };

    for (const auto& r : resizes)
    {
        editor.setBoundsConstrained (r.asked);
        EXPECT_EQ (editor.getBounds(), r.given);
        // The reduction meter is always 230 px shorter than the window, so a new height shows that
        // the layout ran again.
        EXPECT_EQ (access.reductionMeterBounds().getHeight(), r.given.getHeight() - 230) << "laid out again";
    }
}

TEST_F (EditorWindow, FadersAndCaptionsAreStyled)
{
    const struct { juce::Slider& slider; juce::Label& label; const char* caption; } controls[] {
        { access.driveSlider(), access.driveLabel(), "INPUT DRIVE" },
        { access.outputSlider(), access.outputLabel(), "OUTPUT VOL" },
    };

    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.caption);

        EXPECT_TRUE (c.slider.isVisible());
        EXPECT_EQ (c.slider.getParentComponent(), &editor);
        EXPECT_EQ (&c.slider.getLookAndFeel(), &access.barLookAndFeel());
        EXPECT_EQ (c.slider.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (c.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (c.slider.isTextBoxEditable());
        EXPECT_EQ (c.slider.getTextBoxWidth(), 80);
        EXPECT_EQ (c.slider.getTextBoxHeight(), 20);
        // Dark grey text on white with a light grey outline.
        EXPECT_EQ (c.slider.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xff222222u);
        EXPECT_EQ (c.slider.findColour (juce::Slider::textBoxBackgroundColourId).getARGB(), 0xffffffffu);
        EXPECT_EQ (c.slider.findColour (juce::Slider::textBoxOutlineColourId).getARGB(), 0xffb8b8b8u);
        EXPECT_EQ (c.slider.getMinimum(), -24.0);
        EXPECT_EQ (c.slider.getMaximum(), 24.0);
        EXPECT_NEAR (c.slider.getInterval(), 0.01, 1.0e-6);

        EXPECT_TRUE (c.label.isVisible());
        EXPECT_EQ (c.label.getText(), c.caption);
        EXPECT_EQ (c.label.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (c.label.getFont().getHeight(), 14.0f);
        EXPECT_TRUE (c.label.getFont().isBold());
        EXPECT_EQ (c.label.findColour (juce::Label::textColourId).getARGB(), 0xff222222u);
        // Captions keep the default look-and-feel; only the faders use the bar one.
        EXPECT_NE (&c.label.getLookAndFeel(), &access.barLookAndFeel());
    }
}

TEST_F (EditorWindow, LogoButtonShowsTheEmbeddedLogo)
{
    // juce::Image compares equal only when both share the same pixel data, so the button images
    // must come from this same cache entry.
    const auto logo = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 680);
    EXPECT_EQ (logo.getHeight(), 500);
    EXPECT_TRUE (logo.hasAlphaChannel());

    auto& button = access.logoButton();
    EXPECT_TRUE (button.isVisible());
    EXPECT_EQ (button.getParentComponent(), &editor);
    EXPECT_EQ (button.getTooltip(), "About");
    EXPECT_EQ (button.getNormalImage(), logo);
    EXPECT_EQ (button.getOverImage(), logo);
    EXPECT_EQ (button.getDownImage(), logo);
    // The About tests rely on this handler to request the box.
    EXPECT_TRUE (static_cast<bool> (button.onClick));
}

//==============================================================================
namespace
{
    // Stands in as the default look-and-feel and notes each alert window that JUCE asks it for.
    // It makes no window: JUCE's top-level windows need a window manager, which a bare test
    // display lacks, and the box's own behaviour is JUCE's.
    struct AlertRecorder : public juce::LookAndFeel_V4
    {
        // The request details JUCE passes for one box.
        struct Alert
        {
            juce::String title, message;
            juce::MessageBoxIconType icon;
            juce::StringArray buttons;
            juce::Component* associatedComponent;
        };

        juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                              const juce::String& button1, const juce::String& button2,
                                              const juce::String& button3, juce::MessageBoxIconType iconType,
                                              int numButtons, juce::Component* associatedComponent) override
        {
            // All three button texts arrive whatever the count; removeRange cuts the list to
            // numButtons, so an OK-only box records { "OK" }.
            juce::StringArray buttons { button1, button2, button3 };
            buttons.removeRange (numButtons, buttons.size());

            alerts.push_back ({ title, message, iconType, buttons, associatedComponent });
            // No window is made; the recorded request is all that remains.
            return nullptr;
        }

        std::vector<Alert> alerts;
    };

    class AboutBox : public ::testing::Test
    {
    protected:
        // The constructor body runs after every member, the editor included, is built. Alerts are
        // requested only on a click, so setting the default here is early enough. The destructor
        // resets it before recorder is destroyed, so the default never points at a dead object.
        AboutBox()              { juce::LookAndFeel::setDefaultLookAndFeel (&recorder); }
        ~AboutBox() override    { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        AlertRecorder recorder;
        QuillonAudioProcessor processor;
        std::unique_ptr<QuillonAudioProcessorEditor> editor = std::make_unique<QuillonAudioProcessorEditor> (processor);
    };
}

TEST_F (AboutBox, ClickOnTheLogoAsksForTheInformationBox)
{
    QuillonAudioProcessorEditorTestAccess (*editor).logoButton().triggerClick();
    // The request arrives through the message queue, so the test pumps messages until it is
    // recorded.
    messageLoop::dispatchUntil ([this] { return ! recorder.alerts.empty(); });

    ASSERT_EQ (recorder.alerts.size(), 1u);
    const auto& alert = recorder.alerts.front();

    EXPECT_EQ (alert.title, "Quillon");
    EXPECT_EQ (alert.message, "Developed by Marrowgate\n"
                              "------------------------------\n"
                              "Analog Vocal Compressor\n"
                              "High-End Oversampling & JFET Modeling\n"
                              "\n"
                              "https://www.marrowgate.example");
    EXPECT_EQ (alert.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (alert.buttons, juce::StringArray ("OK"));
    EXPECT_EQ (alert.associatedComponent, nullptr) << "the box does not depend on the editor";
}

TEST_F (AboutBox, EveryClickAsksAgainAndTheEditorCanCloseMeanwhile)
{
    // The click handler itself, twice, so both boxes are still to come when the editor goes.
    auto& logo = QuillonAudioProcessorEditorTestAccess (*editor).logoButton();
    logo.onClick();
    logo.onClick();
    // The editor, and its button with it, goes before any message is handled; both requests must
    // still arrive afterwards, so neither can depend on the editor.
    editor.reset();

    messageLoop::dispatchUntil ([this] { return recorder.alerts.size() >= 2; });
    ASSERT_EQ (recorder.alerts.size(), 2u);
    EXPECT_EQ (recorder.alerts.back().title, "Quillon");
}
