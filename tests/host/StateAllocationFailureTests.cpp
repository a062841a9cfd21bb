#include "EffectValues.h"
#include "HeapHooks.h"
#include "QuillonIds.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using QuillonHost::ChunkStream;

// A host that opens a project while memory runs out. The module's allocations go through this
// program's operator new, and each allocation of one setState fails in turn. No exception may
// reach the host, and the chunk must be restored whole or refused, with every parameter and the
// bypass as they were.
TEST (HostStateAllocationFailure, AChunkIsRestoredWholeOrRefusedAndNoExceptionReachesTheHost)
{
    const auto chunk = QuillonHost::effectWith ({ QuillonIds::normalisedDecibels (6.0), QuillonIds::normalisedDecibels (-3.5),
                                                  QuillonIds::normalisedSerial (4242), 1.0 })->getState();
    int failures = 0;

    for (int index = 0;; ++index)
    {
        SCOPED_TRACE ("allocation " + std::to_string (index) + " fails");

        const auto effect = QuillonHost::effectWith ({ QuillonIds::normalisedDecibels (-12.0), QuillonIds::normalisedDecibels (12.0),
                                                       QuillonIds::normalisedSerial (777), 0.0 });
        const auto before = effect->getState();
        const auto stream = owned (new ChunkStream (chunk));
        tresult result = kResultOk;
        auto threw = false, failed = false;

        {
            const HeapHooks::ScopedFailure failure (index);

            try
            {
                result = effect->component().setState (stream.get());
            }
            catch (...)
            {
                threw = true;
            }

            failed = failure.hasFailed();
        }

        EXPECT_FALSE (threw) << "an exception reached the host";
        const auto after = effect->getState();

        if (! failed)
        {
            EXPECT_EQ (result, kResultTrue);
            EXPECT_EQ (after, chunk);
            break;
        }

        ++failures;

        if (result == kResultTrue)
            EXPECT_TRUE (after == chunk || after == before) << "a restore went half way";
        else
            EXPECT_EQ (after, before) << "a refused chunk changed the state";
    }

    EXPECT_GT (failures, 0) << "no allocation of the module could be made to fail";
}
