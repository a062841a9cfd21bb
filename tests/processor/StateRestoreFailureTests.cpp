#include "HeapHooks.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <new>

// A host that restores a state while memory runs out gets the allocation failure as an
// exception from setStateInformation (JUCE's wrapper turns it into a refused chunk). The
// processor must then hold every parameter, and the state it saves, as they were.
TEST (StateRestoreFailure, AFailedRestoreLeavesTheStateAsItWas)
{
    const auto stateOf = [] (QuillonAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    };

    QuillonAudioProcessor source;
    setParameter (source, "TRIM", 7.25f);
    setParameter (source, "OUT", -12.5f);
    setParameter (source, "SERIAL", 4242.0f);
    const auto restoredState = stateOf (source);
    int failures = 0;

    for (int index = 0;; ++index)
    {
        SCOPED_TRACE ("allocation " + std::to_string (index) + " fails");

        QuillonAudioProcessor p;
        setParameter (p, "TRIM", -3.0f);
        setParameter (p, "SERIAL", 77.0f);
        const auto before = stateOf (p);
        auto threw = false, failed = false;

        {
            const HeapHooks::ScopedFailure failure (index);

            try
            {
                p.setStateInformation (restoredState.getData(), (int) restoredState.getSize());
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }

            failed = failure.hasFailed();
        }

        const auto after = stateOf (p);

        if (! failed)
        {
            EXPECT_EQ (after, restoredState);
            break;
        }

        ++failures;

        if (threw)
            EXPECT_EQ (after, before) << "a restore that failed changed the state";
        else
            EXPECT_TRUE (after == before || after == restoredState) << "a restore went half way";
    }

    EXPECT_GT (failures, 0) << "no allocation of the restore could be made to fail";
}
