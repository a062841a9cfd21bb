#include "ChunkStream.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// libFuzzer drives the state path as a host does: the chunk goes to IComponent::setState of the
// effect, through JUCE's VST 3 wrapper (compiled into this program with the plug-in's code), and
// comes back through getState. Besides what the sanitizers catch, two things must hold for any
// chunk: both of JUCE's ways of reading a stream leave the same state, and the state the effect
// saves next, handed to an effect that holds another state, restores as it was saved.
extern "C" bool ModuleEntry (void*);
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
    using namespace Steinberg;
    using QuillonHost::Chunk;
    using QuillonHost::ChunkStream;

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "%s\n", what);
        std::abort();
    }

    IPtr<Vst::IComponent> createEffect()
    {
        if (! ModuleEntry (nullptr))
            fail ("ModuleEntry failed");

        const auto factory = owned (GetPluginFactory());

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                Vst::IComponent* component = nullptr;

                if (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
                     || component->initialize (nullptr) != kResultOk)
                    fail ("the effect cannot be created");

                return owned (component);
            }
        }

        fail ("the factory has no audio module class");
    }

    Chunk stateOf (Vst::IComponent& effect)
    {
        const auto stream = owned (new ChunkStream());

        if (effect.getState (stream.get()) != kResultOk)
            fail ("getState failed");

        return stream->content();
    }

    tresult restore (Vst::IComponent& effect, const Chunk& chunk, ChunkStream::Kind kind, std::size_t largestRead)
    {
        const auto stream = owned (new ChunkStream (chunk, kind, largestRead));
        return effect.setState (stream.get());
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // One effect for the whole run, put back to its first state before each input: making one
    // per input would cost far more than reading the input.
    static const auto effect = createEffect();
    static const auto firstState = stateOf (*effect);

    const Chunk chunk (data, data + size);

    restore (*effect, firstState, ChunkStream::Kind::sizeable, ChunkStream::anyLength);
    restore (*effect, chunk, ChunkStream::Kind::sizeable, ChunkStream::anyLength);
    const auto readWhole = stateOf (*effect);

    restore (*effect, firstState, ChunkStream::Kind::sizeable, ChunkStream::anyLength);
    restore (*effect, chunk, ChunkStream::Kind::sequential, 1 + size % 13);
    const auto readInPieces = stateOf (*effect);

    if (readInPieces != readWhole)
        fail ("the two ways of reading a stream left different states");

    restore (*effect, firstState, ChunkStream::Kind::sizeable, ChunkStream::anyLength);

    if (restore (*effect, readWhole, ChunkStream::Kind::sizeable, ChunkStream::anyLength) != kResultTrue
         || stateOf (*effect) != readWhole)
        fail ("a saved state did not restore as it was saved");

    return 0;
}
