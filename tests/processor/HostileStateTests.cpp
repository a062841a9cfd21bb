#include "StateChunks.h"
#include "ProcessorTestSupport.h"
#include "ResourceLimits.h"
#include "processor/XmlMarkupScan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

// The block cases of the host tests' table, given straight to the processor: its XML reading is
// where they land. Each goes to a new processor in a process of its own, from a thread with a
// Windows host thread's stack and with little room for the heap to grow, and is restored and
// saved again there.
namespace
{
    [[noreturn]] void fail (const char* message)
    {
        std::fprintf (stderr, "%s\n", message);
        std::_Exit (1);
    }

    [[noreturn]] void restoreAndExit (const StateChunks::Case& hostile)
    {
        QuillonAudioProcessor p;
        setParameter (p, "TRIM", -12.0f);
        setParameter (p, "OUT", 12.0f);
        setParameter (p, "SERIAL", 777.0f);

        juce::MemoryBlock before, after;
        p.getStateInformation (before);

        ResourceLimits::runWithinHostLimits (hostile.chunk.size(), [&]
        {
            p.setStateInformation (hostile.chunk.data(), (int) hostile.chunk.size());
            p.getStateInformation (after);
        });

        if (! hostile.values.has_value() && after != before)
            fail ("the block was not refused: the state changed");

        if (const auto& v = hostile.values; v.has_value() && ! (valuesOf (p) == Values { (float) v->trim, (float) v->out, (float) v->serial }))
            fail ("the block's values were not read");

        std::_Exit (0);
    }

    [[noreturn]] void restoreTheDeepestNestingAndExit()
    {
        const auto block = StateChunks::processorBlock (StateChunks::xmlNestedTo (XmlMarkupScan::deepestNesting));
        QuillonAudioProcessor p;

        ResourceLimits::runWithStack (ResourceLimits::hostStackBytes / 8, [&]
        {
            p.setStateInformation (block.data(), (int) block.size());

            juce::MemoryBlock saved;
            p.getStateInformation (saved);
        });

        if (! (valuesOf (p) == Values { 6.0f, -3.5f, 4242.0f }))
            fail ("the deepest nesting that may be read was not read");

        std::_Exit (0);
    }

    class ProcessorHostileState : public ::testing::TestWithParam<StateChunks::Case>
    {
    };
}

TEST_P (ProcessorHostileState, IsRefusedOrReadSafelyWithinAHostsStackAndASmallHeap)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (restoreAndExit (GetParam()), ::testing::ExitedWithCode (0), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Chunks, ProcessorHostileState, ::testing::ValuesIn (StateChunks::blockCases()),
                          [] (const auto& testInfo) { return StateChunks::testNameFor (testInfo.param.name); });

// The deepest nesting that is read, and saved again, stays far inside a host's stack: an eighth
// of it is enough, with AddressSanitizer's larger frames too.
TEST (ProcessorStateNesting, TheDeepestThatIsReadNeedsAnEighthOfAHostsStack)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (restoreTheDeepestNestingAndExit(), ::testing::ExitedWithCode (0), "");
}
