/*
 * Checks through a HostedEffect what a host sees of the effect's shape. It covers the bus count
 * and layout, 32-bit-only processing, the tail and the latency reported at each sample rate. It
 * also checks that a change in latency reaches the component handler as a restart.
 */
#include "HostedEffect.h"

#include "public.sdk/source/vst/utility/stringconvert.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Steinberg;

TEST (HostBuses, OneStereoAudioBusEachWayAndNoEventBuses)
{
    QuillonHost::HostedEffect effect;
    auto& component = effect.component();

    struct BusCount { Vst::MediaType type; Vst::BusDirection direction; int32 count; };

    // Event buses must be absent in both directions. On failure the stream output names the media
    // type and direction as numbers.
    for (const auto& expected : { BusCount { Vst::kAudio, Vst::kInput, 1 }, BusCount { Vst::kAudio, Vst::kOutput, 1 },
                                  BusCount { Vst::kEvent, Vst::kInput, 0 }, BusCount { Vst::kEvent, Vst::kOutput, 0 } })
        EXPECT_EQ (component.getBusCount (expected.type, expected.direction), expected.count)
            << "media type " << expected.type << ", direction " << expected.direction;

    struct NamedBus { Vst::BusDirection direction; const char* name; };

    for (const auto& expected : { NamedBus { Vst::kInput, "Input" }, NamedBus { Vst::kOutput, "Output" } })
    {
        SCOPED_TRACE (expected.name);

        Vst::BusInfo info {};
        // A failed getBusInfo ends the test, since the checks on info below would then mean
        // nothing.
        ASSERT_EQ (component.getBusInfo (Vst::kAudio, expected.direction, 0, info), kResultOk);
        EXPECT_EQ (Vst::StringConvert::convert (info.name), expected.name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, Vst::kMain);
        // Only the kDefaultActive bit is tested, so other flags may also be set.
        EXPECT_NE (info.flags & Vst::BusInfo::kDefaultActive, 0u);

        Vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ (effect.audioProcessor().getBusArrangement (expected.direction, 0, arrangement), kResultOk);
        EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);
    }
}

TEST (HostProcessSetup, SinglePrecisionOnlyAndNoTail)
{
    QuillonHost::HostedEffect effect;
    auto& processor = effect.audioProcessor();

    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample64), kResultFalse);

    Vst::ProcessSetup doubleSetup { Vst::kRealtime, Vst::kSample64, 512, 48000.0 };
    // Any result other than kResultOk passes, so the test only requires that 64-bit setup is not
    // accepted.
    EXPECT_NE (processor.setupProcessing (doubleSetup), kResultOk);

    // The tail is read only after the effect is active at 48 kHz.
    effect.activate (48000.0, 512);
    EXPECT_EQ (processor.getTailSamples(), Vst::kNoTail);
}

TEST (HostProcessSetup, LatencyFollowsTheOversamplingOfEachHostRate)
{
    // 4x at up to 50 kHz, 2x up to 100 kHz, none above; JUCE's filters delay by 4.43 and 3.14
    // samples there, and the effect reports whole samples.
    struct RateLatency { double sampleRate; uint32 latency; };

    QuillonHost::HostedEffect effect;

    // The list probes each boundary: 50000 still gives 4 and 100001 already gives 0. The final
    // 48000 shows that the latency climbs back to 4 after being 0, so it is recomputed on every
    // activate.
    for (const auto& expected : { RateLatency { 44100.0, 4 }, RateLatency { 48000.0, 4 }, RateLatency { 50000.0, 4 },
                                  RateLatency { 88200.0, 3 }, RateLatency { 96000.0, 3 }, RateLatency { 100000.0, 3 },
                                  RateLatency { 100001.0, 0 }, RateLatency { 192000.0, 0 }, RateLatency { 48000.0, 4 } })
    {
        effect.activate (expected.sampleRate, 512);
        EXPECT_EQ (effect.audioProcessor().getLatencySamples(), expected.latency) << expected.sampleRate << " Hz";
    }
}

TEST (HostProcessSetup, HostLearnsOfALatencyChange)
{
    QuillonHost::HostedEffect effect;
    // Starting at 192 kHz, where the latency is 0, makes the move to 48 kHz a real change to 4.
    // The clear ensures that only restarts from the second activation count.
    effect.activate (192000.0, 512);
    effect.handlerLog().clear();

    effect.activate (48000.0, 512);

    // JUCE may pass the restart on from its own message thread.
    for (int attempt = 0; attempt < 200 && ! effect.handlerLog().sawRestart (Vst::kLatencyChanged); ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    // The poll above waits up to 200 times 10 ms, about two seconds. sawRestart also accepts a
    // restart that carries kLatencyChanged among other flags.
    EXPECT_TRUE (effect.handlerLog().sawRestart (Vst::kLatencyChanged));
}
