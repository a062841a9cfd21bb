#pragma once

#include "ChunkStream.h"
#include "ComponentHandlerLog.h"
#include "ParameterChanges.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <array>
#include <vector>

namespace QuillonHost
{
    /** Two channels of audio, left and right. */
    using AudioSignal = std::array<std::vector<float>, 2>;

    /** One instance of the effect as a host holds it: the audio module class found in the
        factory, the controller class that the component names, both initialised with the
        host context and connected to each other. Failures of the host dialogue throw.
    */
    class HostedEffect
    {
    public:
        /** An instance from the module that the whole process shares. */
        HostedEffect();

        explicit HostedEffect (Steinberg::IPluginFactory& factory);
        ~HostedEffect();

        HostedEffect (const HostedEffect&) = delete;
        HostedEffect& operator= (const HostedEffect&) = delete;

        Steinberg::Vst::IComponent& component()             { return *componentPtr; }
        Steinberg::Vst::IAudioProcessor& audioProcessor()   { return *audioProcessorPtr; }
        Steinberg::Vst::IEditController& controller()       { return *controllerPtr; }
        ComponentHandlerLog& handlerLog()                   { return *handler; }

        /** setupProcessing for 32-bit real-time processing, then setActive and setProcessing. */
        void activate (double sampleRate, Steinberg::int32 maxBlockSize);
        void deactivate();

        /** Runs the input through process calls of blockSize samples each; the changes are
            handed over with the first block.
        */
        AudioSignal process (const AudioSignal& input, Steinberg::int32 blockSize,
                             const std::vector<ParameterChange>& changesAtStart = {});

        /** A process call without audio, as hosts send parameter changes while stopped. */
        void flushParameters (const std::vector<ParameterChange>& changes);

        Chunk getState();

        /** Hands the chunk to the component through a stream of the given kind that delivers at
            most largestRead bytes per read.
        */
        Steinberg::tresult setState (const Chunk& chunk, ChunkStream::Kind kind = ChunkStream::Kind::sizeable,
                                     std::size_t largestRead = ChunkStream::anyLength);
        Steinberg::tresult setComponentState (const Chunk& chunk);

    private:
        void run (Steinberg::Vst::ProcessData& data);

        Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
        Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> audioProcessorPtr;
        Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPtr;
        Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
        Steinberg::IPtr<ComponentHandlerLog> handler;
        double currentSampleRate = 0.0;
        Steinberg::int64 samplePosition = 0;
        bool active = false;
    };
}
