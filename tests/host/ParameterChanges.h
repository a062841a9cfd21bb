/*
 * Declares the minimal VST 3 parameter-change objects that a test host passes to a processor: a
 * plain ID/value pair, a queue of points for one parameter, and the collection of queues for one
 * block. Both classes implement their SDK interfaces through U::Implements. The collection owns
 * its queues through IPtr.
 */
#pragma once

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/base/funknownimpl.h"

#include <vector>

namespace QuillonHost
{
    struct ParameterChange
    {
        Steinberg::Vst::ParamID id;
        /* The normalised value is handed to the processor as given; nothing here clamps it or
           drops NaN. */
        Steinberg::Vst::ParamValue normalisedValue;
    };

    /** The value queue of one parameter for one block. */
    class ParameterValueQueue final : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IParamValueQueue>>
    {
    public:
        /* The ID is fixed at construction, and addParameterData matches queues by it. */
        explicit ParameterValueQueue (Steinberg::Vst::ParamID idToUse) : id (idToUse) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override  { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override;
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;

    private:
        struct Point
        {
            /* The offset within the block; the constructor that takes a list of changes always
               uses 0. */
            Steinberg::int32 sampleOffset;
            Steinberg::Vst::ParamValue value;
        };

        Steinberg::Vst::ParamID id;
        std::vector<Point> points;
    };

    /** The parameter changes that the host hands to one process call. */
    class ParameterChanges final : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IParameterChanges>>
    {
    public:
        /* A default-constructed list is empty, so getParameterCount returns 0. */
        ParameterChanges() = default;

        /** Each change becomes one point at the start of the block. */
        explicit ParameterChanges (const std::vector<ParameterChange>& changesAtStart);

        Steinberg::int32 PLUGIN_API getParameterCount() override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                       Steinberg::int32& index) override;

    private:
        /* Holds one entry per distinct ID, in order of first addition. The indices of this vector
           are the ones getParameterData takes. */
        std::vector<Steinberg::IPtr<ParameterValueQueue>> queues;
    };
}
