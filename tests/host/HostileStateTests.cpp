#include "EffectValues.h"
#include "StateChunks.h"
#include "QuillonIds.h"
#include "ResourceLimits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace Steinberg;

// A host loads whatever a shared project or preset file holds. Each chunk of the table goes to a
// new instance in a process of its own, from a thread with the stack a Windows host's main
// thread has and with little room for the heap to grow: a chunk that overflows the stack, runs
// away with memory or time, or throws into the host ends that process, and fails its case.
namespace
{
    const QuillonHost::EffectValues valuesBefore { QuillonIds::normalisedDecibels (-12.0), QuillonIds::normalisedDecibels (12.0),
                                                   QuillonIds::normalisedSerial (777), 1.0 };

    [[noreturn]] void fail (const std::string& message)
    {
        std::fprintf (stderr, "%s\n", message.c_str());
        std::_Exit (1);
    }

    [[noreturn]] void restoreAndExit (const StateChunks::Case& hostile)
    {
        const auto effect = QuillonHost::effectWith (valuesBefore);
        const auto chunkBefore = effect->getState();

        tresult result = kInternalError;
        QuillonHost::Chunk saved;

        ResourceLimits::runWithinHostLimits (hostile.chunk.size(), [&]
        {
            result = effect->setState (hostile.chunk);
            saved = effect->getState();
        });

        // A refused chunk is ignored as an accepted one is; an answer of false would mean that an
        // exception was caught on the way, which no case of the table may need.
        if (result != kResultTrue)
            fail ("setState answered " + std::to_string (result));

        if (! hostile.values.has_value() && ! hostile.bypass.has_value() && saved != chunkBefore)
            fail ("the chunk was not refused: the state changed");

        auto expected = valuesBefore;

        if (const auto& v = hostile.values)
            expected = { QuillonIds::normalisedDecibels (v->trim), QuillonIds::normalisedDecibels (v->out),
                         QuillonIds::normalisedSerial ((int) v->serial), expected.bypass };

        if (hostile.bypass.has_value())
            expected.bypass = *hostile.bypass ? 1.0 : 0.0;

        if (const auto values = QuillonHost::componentValues (*effect, saved); ! QuillonHost::sameValues (values, expected))
        {
            std::ostringstream message;
            message << "read " << values << " where " << expected << " was expected";
            fail (message.str());
        }

        std::_Exit (0);
    }

    class HostHostileState : public ::testing::TestWithParam<StateChunks::Case>
    {
    };
}

TEST_P (HostHostileState, IsRefusedOrReadSafelyWithinAHostsStackAndASmallHeap)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (restoreAndExit (GetParam()), ::testing::ExitedWithCode (0), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Chunks, HostHostileState, ::testing::ValuesIn (StateChunks::hostileCases()),
                          [] (const auto& testInfo) { return StateChunks::testNameFor (testInfo.param.name); });
