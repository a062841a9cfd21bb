#include "HeapHooks.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <new>

// A host that activates the effect while memory runs out gets the allocation failure as an
// exception from prepareToPlay. The processor must then be the one it was: the old oversampler
// with the block size that its buffers were made for, the old latency and the old units.
TEST (PreparationFailure, AFailedPreparationLeavesTheProcessorAsItWas)
{
    constexpr double rate = 48000.0;
    constexpr int preparedSize = 64, newSize = 4096;
    int failures = 0;

    // Each allocation of the preparation fails in turn, until one preparation gets through.
    for (int index = 0;; ++index)
    {
        SCOPED_TRACE ("allocation " + std::to_string (index) + " fails");

        QuillonAudioProcessor p, reference;
        setParameter (p, "SERIAL", 42.0f);
        setParameter (reference, "SERIAL", 42.0f);
        p.prepareToPlay (rate, preparedSize);
        reference.prepareToPlay (rate, preparedSize);

        auto warmUp = sine (2, 1000, rate, 330.0, 0.5f);
        auto warmUpAgain = warmUp;
        process (p, warmUp, preparedSize);
        process (reference, warmUpAgain, preparedSize);

        auto threw = false;

        {
            const HeapHooks::ScopedFailure failure (index);

            try
            {
                p.prepareToPlay (rate, newSize);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }

            if (! failure.hasFailed())
                break;
        }

        ASSERT_TRUE (threw);
        ++failures;

        EXPECT_EQ (p.getLatencySamples(), reference.getLatencySamples());

        // Blocks of the size that the failed preparation announced still fit the old buffers,
        // and sound exactly as they would have without it.
        auto a = sine (2, 3 * newSize, rate, 220.0, 0.7f);
        auto b = a;
        process (p, a, newSize);
        process (reference, b, newSize);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;
    }

    EXPECT_GT (failures, 0) << "no allocation of the preparation could be made to fail";
}
