/*
 * Builds the parameter changes a test host hands to one process call. ParameterChanges keeps one
 * ParameterValueQueue per parameter ID, in the order the IDs first appear, and each queue keeps
 * its points in the order they were added. The constructor sends every change through
 * addParameterData, so changes with the same ID share one queue.
 */
#include "ParameterChanges.h"

namespace QuillonHost
{
    using namespace Steinberg;

    int32 PLUGIN_API ParameterValueQueue::getPointCount()
    {
        return static_cast<int32> (points.size());
    }

    tresult PLUGIN_API ParameterValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
    {
        // Any index outside [0, count) returns kResultFalse and leaves sampleOffset and value as
        // they were.
        if (index < 0 || index >= getPointCount())
            return kResultFalse;

        const auto& point = points[static_cast<std::size_t> (index)];
        sampleOffset = point.sampleOffset;
        value = point.value;
        return kResultTrue;
    }

    tresult PLUGIN_API ParameterValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
    {
        // The new point's index is the count before the push, so points are numbered 0, 1, 2 in
        // the order they are added, with no sorting by offset.
        index = getPointCount();
        points.push_back ({ sampleOffset, value });
        return kResultTrue;
    }

    ParameterChanges::ParameterChanges (const std::vector<ParameterChange>& changesAtStart)
    {
        for (const auto& change : changesAtStart)
        {
            int32 queueIndex = 0, pointIndex = 0;

            // Changes {trim, a} then {trim, b} give one queue with point a then point b, both at
            // offset 0.
            if (auto* queue = addParameterData (change.id, queueIndex))
                queue->addPoint (0, change.normalisedValue, pointIndex);
        }
    }

    int32 PLUGIN_API ParameterChanges::getParameterCount()
    {
        return static_cast<int32> (queues.size());
    }

    Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
    {
        if (index < 0 || index >= getParameterCount())
            return nullptr;

        return queues[static_cast<std::size_t> (index)].get();
    }

    // A linear search returns the existing queue for a known ID. A new ID is appended, so the
    // returned index is its position for getParameterData.
    Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
    {
        for (std::size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->getParameterId() == id)
            {
                index = static_cast<int32> (i);
                return queues[i].get();
            }
        }

        index = getParameterCount();
        queues.push_back (owned (new ParameterValueQueue (id)));
        return queues.back().get();
    }
}
