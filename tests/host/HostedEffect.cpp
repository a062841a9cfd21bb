/*
 * Drives one component and its edit controller through a host's calls, turning any result other
 * than kResultOk into an exception that names the call. The constructor creates, initialises and
 * cross-connects both objects. activate sets up 32-bit real-time processing. Every process call
 * goes through run, which refuses an inactive effect and gives each call a process context whose
 * sample position advances block by block. State goes in and out through ChunkStream objects.
 */
#include "HostedEffect.h"

#include "HostedModule.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace QuillonHost
{
    using namespace Steinberg;

    namespace
    {
        // kResultTrue equals kResultOk in the SDK, so a call answering true passes; any other
        // answer throws with its numeric code.
        void expectOk (tresult result, const char* call)
        {
            if (result != kResultOk)
                throw std::runtime_error (std::string (call) + " failed with " + std::to_string (result));
        }

        template <typename Interface>
        IPtr<Interface> createInstance (IPluginFactory& factory, const TUID classId)
        {
            Interface* instance = nullptr;
            expectOk (factory.createInstance (classId, Interface::iid, reinterpret_cast<void**> (&instance)),
                      "IPluginFactory::createInstance");
            // createInstance hands back a reference it has already added, so owned takes it over
            // without adding another.
            return owned (instance);
        }

        template <typename Interface>
        IPtr<Interface> queryInterface (FUnknown& object)
        {
            Interface* result = nullptr;
            expectOk (object.queryInterface (Interface::iid, reinterpret_cast<void**> (&result)), "queryInterface");
            // The same holds for queryInterface: the returned reference is adopted, not added to.
            return owned (result);
        }

    }

    HostedEffect::HostedEffect()
        : HostedEffect (pluginFactory())
    {
    }

    HostedEffect::HostedEffect (IPluginFactory& factory)
        : handler (owned (new ComponentHandlerLog()))
    {
        componentPtr = createInstance<Vst::IComponent> (factory, audioModuleClass (factory).cid);
        expectOk (componentPtr->initialize (hostContext()), "IComponent::initialize");
        audioProcessorPtr = queryInterface<Vst::IAudioProcessor> (*componentPtr);

        TUID controllerClass {};
        expectOk (componentPtr->getControllerClassId (controllerClass), "IComponent::getControllerClassId");
        // The controller class comes from the initialised component rather than from the factory's
        // list, as a host finds it.
        controllerPtr = createInstance<Vst::IEditController> (factory, controllerClass);
        expectOk (controllerPtr->initialize (hostContext()), "IEditController::initialize");
        expectOk (controllerPtr->setComponentHandler (handler.get()), "IEditController::setComponentHandler");

        componentConnection = queryInterface<Vst::IConnectionPoint> (*componentPtr);
        controllerConnection = queryInterface<Vst::IConnectionPoint> (*controllerPtr);
        // Connected in both directions, so each side can send messages to the other.
        componentConnection->connect (controllerConnection.get());
        controllerConnection->connect (componentConnection.get());
    }

    HostedEffect::~HostedEffect()
    {
        // Teardown runs in reverse: processing stops, the connections go, the handler is cleared,
        // then the controller and the component are terminated.
        deactivate();

        componentConnection->disconnect (controllerConnection.get());
        controllerConnection->disconnect (componentConnection.get());

        controllerPtr->setComponentHandler (nullptr);
        controllerPtr->terminate();
        componentPtr->terminate();
    }

    void HostedEffect::activate (double sampleRate, int32 maxBlockSize)
    {
        // Deactivating first means that a second activate, say with a new sample rate, reaches
        // setupProcessing only after setActive(false).
        deactivate();

        // Fields in ProcessSetup order: processMode, symbolicSampleSize, maxSamplesPerBlock,
        // sampleRate.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };
        expectOk (audioProcessorPtr->setupProcessing (setup), "IAudioProcessor::setupProcessing");
        expectOk (componentPtr->activateBus (Vst::kAudio, Vst::kInput, 0, true), "IComponent::activateBus");
        expectOk (componentPtr->activateBus (Vst::kAudio, Vst::kOutput, 0, true), "IComponent::activateBus");
        expectOk (componentPtr->setActive (true), "IComponent::setActive");
        expectOk (audioProcessorPtr->setProcessing (true), "IAudioProcessor::setProcessing");

        currentSampleRate = sampleRate;
        // Each activation starts the timeline again at sample 0.
        samplePosition = 0;
        active = true;
    }

    void HostedEffect::deactivate()
    {
        if (! active)
            return;

        // Results are not checked here, so the destructor can call this without it throwing.
        audioProcessorPtr->setProcessing (false);
        componentPtr->setActive (false);
        active = false;
    }

    void HostedEffect::run (Vst::ProcessData& data)
    {
        if (! active)
            throw std::runtime_error ("process called on an inactive effect");

        Vst::ProcessContext context {};
        context.sampleRate = currentSampleRate;
        // Blocks follow each other on the timeline: blocks of 512 report 0, 512 and 1024, and a
        // zero-sample call from flushParameters leaves the position where it was.
        context.projectTimeSamples = samplePosition;
        data.processContext = &context;

        expectOk (audioProcessorPtr->process (data), "IAudioProcessor::process");
        samplePosition += data.numSamples;
    }

    AudioSignal HostedEffect::process (const AudioSignal& input, int32 blockSize,
                                       const std::vector<ParameterChange>& changesAtStart)
    {
        // Both channels are taken to be as long as the left one; the right is indexed with the
        // same offsets.
        const auto length = input[0].size();
        // The input is copied because channelBuffers32 takes non-const pointers, and the output
        // starts as silence.
        AudioSignal inputCopy = input, output;

        for (auto& channel : output)
            channel.assign (length, 0.0f);

        IPtr<ParameterChanges> firstChanges = owned (new ParameterChanges (changesAtStart));

        for (std::size_t start = 0; start < length; start += static_cast<std::size_t> (blockSize))
        {
            // The last block takes what remains: 1000 samples in blocks of 256 go as 256, 256, 256
            // and 232.
            const auto count = std::min (length - start, static_cast<std::size_t> (blockSize));

            float* inputChannels[] { inputCopy[0].data() + start, inputCopy[1].data() + start };
            float* outputChannels[] { output[0].data() + start, output[1].data() + start };

            Vst::AudioBusBuffers inputBus {}, outputBus {};
            inputBus.numChannels = 2;
            inputBus.channelBuffers32 = inputChannels;
            outputBus.numChannels = 2;
            outputBus.channelBuffers32 = outputChannels;

            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = static_cast<int32> (count);
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
            // Changes go with the first block only, and the queue lives for the whole loop. An
            // empty input makes no call at all, so its changes are never delivered.
            data.inputParameterChanges = start == 0 ? firstChanges.get() : nullptr;

            run (data);
        }

        return output;
    }

    void HostedEffect::flushParameters (const std::vector<ParameterChange>& changes)
    {
        IPtr<ParameterChanges> queue = owned (new ParameterChanges (changes));

        // No buses and zero samples; run still throws if the effect is inactive.
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.inputParameterChanges = queue.get();

        run (data);
    }

    Chunk HostedEffect::getState()
    {
        IPtr<ChunkStream> stream = owned (new ChunkStream());
        expectOk (componentPtr->getState (stream.get()), "IComponent::getState");
        return stream->content();
    }

    // Returns the component's answer instead of throwing, so callers can see a refusal.
    tresult HostedEffect::setState (const Chunk& chunk, ChunkStream::Kind kind, std::size_t largestRead)
    {
        IPtr<ChunkStream> stream = owned (new ChunkStream (chunk, kind, largestRead));
        return componentPtr->setState (stream.get());
    }

    tresult HostedEffect::setComponentState (const Chunk& chunk)
    {
        IPtr<ChunkStream> stream = owned (new ChunkStream (chunk));
        // The chunk goes to the controller as component state, the way a host passes on what the
        // component saved.
        return controllerPtr->setComponentState (stream.get());
    }
}
