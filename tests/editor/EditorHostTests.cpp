/*
 * Tests the editor and the processor together, used the way a host uses them. Dragging a fader
 * must send a gesture start, the new value and a gesture end to parameter listeners. A typed value
 * must reach its parameter. Automation from another thread must move the faders once messages are
 * pumped. Editors must be able to come and go while an audio thread runs processBlock. A
 * default-size snapshot must show meter bars at known heights. HostView records what a listener
 * receives, and mouseEvent builds synthetic events that are fed straight to the slider's mouse
 * handlers.
 */
#include "EditorTestAccess.h"
#include "MessageLoop.h"
#include "PixelHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    // What a host learns from a parameter: the values it is sent and the gestures around them.
    struct HostView : public juce::AudioProcessorParameter::Listener
    {
        // The value arrives normalised to 0..1, which is what the host is sent.
        void parameterValueChanged (int, float newValue) override      { values.push_back (newValue); }
        // Each gesture start is recorded as true and each end as false, so one drag should leave {
        // true, false }.
        void parameterGestureChanged (int, bool starting) override      { gestures.push_back (starting); }

        std::vector<float> values;
        std::vector<bool> gestures;
    };

    // Builds a left-button event from the main mouse source, with the slider as both event and
    // originating component, equal timestamps and click count 1; the positions are in the slider's
    // own coordinates.
    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> downPosition, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1, dragged };
    }

    class EditorInHost : public ::testing::Test
    {
    protected:
        juce::AudioProcessorParameter& parameter (const char* id)
        {
            return *processor.parameters.getParameter (id);
        }

        QuillonAudioProcessor processor;
        // Held by a unique_ptr so a test can destroy the editor before the processor, as a host
        // does when it closes the window.
        std::unique_ptr<QuillonAudioProcessorEditor> editor = std::make_unique<QuillonAudioProcessorEditor> (processor);
        // Bound to the first editor only; the close test makes a fresh access object for each new
        // editor.
        QuillonAudioProcessorEditorTestAccess access { *editor };
    };
}

TEST_F (EditorInHost, DraggingAFaderChangesItsParameterForTheHost)
{
    const struct { const char* id; juce::Slider& slider; } faders[] {
        { "TRIM", access.driveSlider() },
        { "OUT", access.outputSlider() },
    };

    for (const auto& f : faders)
    {
        SCOPED_TRACE (f.id);

        HostView host;
        parameter (f.id).addListener (&host);

        // From the middle of the fader up past its top: the maximum, +24 dB.
        const auto middle = f.slider.getLocalBounds().getCentre().toFloat();
        // y -20 lies above the slider's top edge, so the drag goes past the end of the track and
        // is expected to settle at the maximum.
        const juce::Point<float> top { middle.x, -20.0f };
        f.slider.mouseDown (mouseEvent (f.slider, middle, middle, false));
        f.slider.mouseDrag (mouseEvent (f.slider, top, middle, true));
        f.slider.mouseUp (mouseEvent (f.slider, top, middle, true));

        parameter (f.id).removeListener (&host);

        // Normalised 1.0 is the top of the -24..+24 range, which is +24 dB as a raw value.
        EXPECT_EQ (parameter (f.id).getValue(), 1.0f);
        EXPECT_EQ (processor.parameters.getRawParameterValue (f.id)->load(), 24.0f);
        ASSERT_FALSE (host.values.empty());
        EXPECT_EQ (host.values.back(), 1.0f);
        EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));
    }

    // No control is tied to SERIAL, so dragging both faders leaves it at its default.
    EXPECT_EQ (parameter ("SERIAL").getValue(), parameter ("SERIAL").getDefaultValue()) << "no control for the serial";
}

TEST_F (EditorInHost, TypedValueReachesTheParameter)
{
    access.outputSlider().setValue (-6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("OUT")->load(), -6.0f);
    // Consistent with a linear range: (-6 + 24) / 48 = 0.375.
    EXPECT_FLOAT_EQ (parameter ("OUT").getValue(), 0.375f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("TRIM")->load(), 0.0f) << "the other fader is untouched";
}

TEST_F (EditorInHost, AutomationMovesTheFaders)
{
    // The host automates from its own thread; the faders follow on the message thread.
    std::thread automation ([this]
    {
        // Normalised 0.75 and 0.25 on -24..+24 are 12 and -12 dB, the values the loop below waits
        // for.
        parameter ("TRIM").setValueNotifyingHost (0.75f);
        parameter ("OUT").setValueNotifyingHost (0.25f);
    });
    automation.join();

    // The faders pick up the new values through the message queue, so messages are pumped until
    // both sliders match or 2 s pass.
    EXPECT_TRUE (messageLoop::dispatchUntil ([this] { return access.driveSlider().getValue() == 12.0
                                             && access.outputSlider().getValue() == -12.0; }))
        << access.driveSlider().getValue() << " " << access.outputSlider().getValue();

    // The slider text and the parameter text must agree, so both format a value the same way.
    EXPECT_EQ (access.driveSlider().getTextFromValue (access.driveSlider().getValue()),
               parameter ("TRIM").getCurrentValueAsText());
}

TEST_F (EditorInHost, ClosingTheEditorWhileAudioRunsIsClean)
{
    // Prepared before the audio thread starts, so processBlock never runs unprepared.
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto phase = 0.0;

        while (running)
        {
            // A sine at amplitude 0.5 whose phase grows by 0.05 per sample and carries across
            // blocks, so the input meter always has a level to show.
            for (auto i = 0; i < buffer.getNumSamples(); ++i, phase += 0.05)
                for (auto channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, (float) (0.5 * std::sin (phase)));

            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    // Four rounds. The first uses the fixture's editor and the later ones build new editors. Each
    // round sets drive to 0, 3, 6 or 9 dB, waits until the input meter shows a level and more than
    // five further blocks have run, and then destroys the editor while audio keeps going.
    for (auto round = 0; round < 4; ++round)
    {
        if (editor == nullptr)
            editor = std::make_unique<QuillonAudioProcessorEditor> (processor);

        QuillonAudioProcessorEditorTestAccess roundAccess (*editor);
        roundAccess.driveSlider().setValue (3.0 * round, juce::sendNotificationSync);

        const auto startBlocks = blocks.load();
        EXPECT_TRUE (messageLoop::dispatchUntil ([&] { return roundAccess.displayInput() > 0.0f && blocks.load() > startBlocks + 5; }))
            << "the meters follow the audio";

        editor.reset();
    }

    // Stopped and joined only after the last editor is gone, and before the fixture destroys the
    // processor the thread is using.
    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
}

TEST_F (EditorInHost, DefaultWindowRendersWithMovingMeters)
{
    // Written directly, as the audio thread would; the 30 timer ticks below let the displays
    // approach these peaks.
    processor.inputPeak[0] = 0.4f;
    processor.inputPeak[1] = 0.5f;
    processor.outputPeak[0] = 0.7f;
    processor.outputPeak[1] = 0.6f;
    processor.gainReductionDb[0] = 9.0f;
    processor.gainReductionDb[1] = 8.0f;

    for (auto tick = 0; tick < 30; ++tick)
        access.tick();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 800, 500));

    // The file is deleted first, so the size check cannot pass on an older snapshot.
    const auto file = juce::File (QUILLON_EDITOR_SNAPSHOT);
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
    EXPECT_GT (file.getSize(), 0);

    // Bar tops after 30 ticks: input -6.0 dB (199 px), output -3.1 dB (210 px), reduction 9 dB (99 px).
    const struct { juce::Rectangle<int> meter; int barHeight; bool hangs; juce::uint32 colour; } meters[] {
        { access.inputMeterBounds(), 199, false, pixels::bar },
        { access.outputMeterBounds(), 210, false, pixels::bar },
        { access.reductionMeterBounds(), 99, true, pixels::reduction },
    };

    for (const auto& m : meters)
    {
        const auto centre = m.meter.getCentreX();
        // Level bars rise from 2 px above the bottom, so their top row is bottom - 2 - height;
        // reduction bars hang from 2 px below the top. `before` is the track row just past the
        // bar's free end.
        const auto firstBarRow = m.hangs ? m.meter.getY() + 2 : m.meter.getBottom() - 2 - m.barHeight;
        const auto lastBarRow = firstBarRow + m.barHeight - 1;
        const auto before = m.hangs ? lastBarRow + 1 : firstBarRow - 1;

        EXPECT_EQ (pixels::at (image, centre, firstBarRow), m.colour);
        EXPECT_EQ (pixels::at (image, centre, lastBarRow), m.colour);
        EXPECT_EQ (pixels::at (image, centre, before), pixels::track);
    }

    // The header: title and tagline in the text colour on the white background.
    EXPECT_GT (pixels::countNot (image, pixels::white, { 30, 20, 300, 40 }), 200);
    EXPECT_GT (pixels::countNot (image, pixels::white, { 32, 60, 400, 20 }), 200);
    // The corner of the window must still be background white.
    EXPECT_EQ (pixels::at (image, 5, 5), pixels::white);
}

TEST_F (EditorInHost, ProcessorCreatesThisEditor)
{
    EXPECT_TRUE (processor.hasEditor());

    // createEditor's result is owned here and deleted at the end of the test.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<QuillonAudioProcessorEditor*> (created.get()), nullptr);
}
