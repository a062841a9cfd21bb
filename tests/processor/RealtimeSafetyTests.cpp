#include "HeapHooks.h"

#include "processor/PluginProcessor.h"
#include "tests/SetParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
    using HeapHooks::ScopedCounter;

    // Loud enough at +12 dB drive to keep the compressor charging and the clip busy.
    void fillWithSignal (juce::AudioBuffer<float>& buffer, int& phase)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, 0.9f * std::sin (0.031f * (float) (phase + 17 * channel)));
    }

    /** One processBlock call, with its heap use added to the total. */
    void processCounted (QuillonAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                         HeapHooks::Use& total)
    {
        const ScopedCounter counter;
        processor.processBlock (buffer, midi);
        total.allocations += counter.use().allocations;
        total.releases += counter.use().releases;
    }

    /** Runs blocks of the given sizes, each refilled first; returns the heap use of the processBlock calls alone. */
    HeapHooks::Use runBlocks (QuillonAudioProcessor& processor, int numChannels, const std::vector<int>& blockSizes,
                              int maxBlockSize, int repeats)
    {
        // Sized up front for the largest block: setSize below then only shrinks the view.
        juce::AudioBuffer<float> buffer (numChannels, maxBlockSize);
        juce::MidiBuffer midi;
        HeapHooks::Use total;
        int phase = 0;

        for (int repeat = 0; repeat < repeats; ++repeat)
        {
            for (const auto size : blockSizes)
            {
                buffer.setSize (numChannels, size, false, false, true);
                fillWithSignal (buffer, phase);

                processCounted (processor, buffer, midi, total);
            }
        }

        return total;
    }
}

//==============================================================================
TEST (RealtimeSafetyCounter, SeesAllocationsOfThisThreadOnly)
{
    {
        const ScopedCounter counter;
        auto single = std::make_unique<int> (1);
        auto array = std::make_unique<float[]> (16);
        std::vector<double> vector (100);
        EXPECT_GE (counter.use().allocations, 3);
        single.reset();
        EXPECT_GE (counter.use().releases, 1);
    }

    std::atomic<bool> go { false };
    std::thread other ([&go]
    {
        while (! go)
            std::this_thread::yield();

        std::vector<int> elsewhere (1000);
    });

    const ScopedCounter counter;
    go = true;
    other.join();
    EXPECT_EQ (counter.use().allocations, 0);
}

class RealtimeSafety : public ::testing::TestWithParam<double>
{
protected:
    static constexpr int maxBlockSize = 512;

    void SetUp() override
    {
        setParameter (processor, "TRIM", 12.0f);
        setParameter (processor, "OUT", -3.0f);
        processor.prepareToPlay (GetParam(), maxBlockSize);
    }

    QuillonAudioProcessor processor;
};

TEST_P (RealtimeSafety, ProcessBlockNeverTouchesTheHeap)
{
    // A block longer than the prepared maximum is split by the processor, not reallocated for.
    const std::vector<int> blockSizes { 1, 7, 333, maxBlockSize, 64, 3 * maxBlockSize + 5, 2, maxBlockSize - 1 };

    for (const auto numChannels : { 2, 1 })
    {
        SCOPED_TRACE ("channels " + std::to_string (numChannels));
        const auto use = runBlocks (processor, numChannels, blockSizes, 3 * maxBlockSize + 5, 20);
        EXPECT_EQ (use.allocations, 0);
        EXPECT_EQ (use.releases, 0);
    }
}

TEST_P (RealtimeSafety, ParameterChangesBetweenBlocksAllocateNothingOnTheAudioPath)
{
    juce::AudioBuffer<float> buffer (2, maxBlockSize);
    juce::MidiBuffer midi;
    int phase = 0;
    HeapHooks::Use total;

    for (int i = 0; i < 50; ++i)
    {
        setParameter (processor, "TRIM", (float) (i % 49) - 24.0f);
        setParameter (processor, "OUT", 24.0f - (float) (i % 49));
        fillWithSignal (buffer, phase);

        processCounted (processor, buffer, midi, total);
    }

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.releases, 0);
}

TEST_P (RealtimeSafety, RecoveringFromNonFiniteSamplesNeverTouchesTheHeap)
{
    juce::AudioBuffer<float> buffer (2, maxBlockSize);
    juce::MidiBuffer midi;
    int phase = 0;
    HeapHooks::Use total;
    const float glitches[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

    for (int i = 0; i < 30; ++i)
    {
        fillWithSignal (buffer, phase);

        // Each kind of glitch lands inside a block and as its last sample, which the up-sampler
        // alone holds on to.
        if (i % 2 == 0)
            buffer.setSample (i % 4 == 0 ? 0 : 1, i % 4 == 0 ? (i * 37) % maxBlockSize : maxBlockSize - 1,
                              glitches[(size_t) (i / 2) % 3]);

        processCounted (processor, buffer, midi, total);
    }

    // The last block was clean, so the clearing of the DC blocker and the filters ran before it.
    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < maxBlockSize; ++sample)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, sample)));

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.releases, 0);
}

// 44.1 kHz runs the 4x oversampler, 96 kHz the 2x one and 192 kHz none.
INSTANTIATE_TEST_SUITE_P (HostRates, RealtimeSafety, ::testing::Values (44100.0, 96000.0, 192000.0),
                          [] (const auto& rate) { return std::to_string ((int) rate.param) + "Hz"; });

TEST (RealtimeSafetyReprepare, SwitchingRatesLeavesProcessBlockHeapFree)
{
    QuillonAudioProcessor processor;

    for (const auto rate : { 48000.0, 192000.0, 88200.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        processor.prepareToPlay (rate, 256);
        const auto use = runBlocks (processor, 2, { 256, 1, 100 }, 256, 10);
        EXPECT_EQ (use.allocations, 0);
        EXPECT_EQ (use.releases, 0);
    }
}

//==============================================================================
// The processor's own code has no lock. What a test can show is that the audio path never waits
// for the locks that are within its reach: the wrapper's callback lock and the parameter tree's
// own lock. Another thread takes both (the tree's lock by restoring a state and stopping inside a
// parameter listener, which the tree calls with its lock held) and holds them while the audio
// thread runs blocks; the blocks must finish without them being let go.
namespace
{
    class ParkingListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        void parameterChanged (const juce::String&, float) override
        {
            parked.signal();
            letGo.wait (20000);
        }

        juce::WaitableEvent parked { true }, letGo { true };
    };
}

TEST (RealtimeSafetyLocks, ProcessBlockRunsWhileAnotherThreadHoldsTheCallbackAndTreeLocks)
{
    QuillonAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    setParameter (processor, "TRIM", 6.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    setParameter (processor, "TRIM", 0.0f);

    ParkingListener listener;
    processor.parameters.addParameterListener ("TRIM", &listener);

    std::thread stateThread ([&]
    {
        const juce::ScopedLock callbackLock (processor.getCallbackLock());
        processor.setStateInformation (state.getData(), (int) state.getSize());
    });

    ASSERT_TRUE (listener.parked.wait (20000));

    juce::WaitableEvent audioDone;
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        int phase = 0;

        for (int i = 0; i < 20; ++i)
        {
            fillWithSignal (buffer, phase);
            processor.processBlock (buffer, midi);
        }

        audioDone.signal();
    });

    const auto finishedWhileLocked = audioDone.wait (20000);
    listener.letGo.signal();
    audioThread.join();
    stateThread.join();
    processor.parameters.removeParameterListener ("TRIM", &listener);

    EXPECT_TRUE (finishedWhileLocked);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("TRIM")->load(), 6.0f);
}
