// The module's VST 3 entry point. JUCE's wrapper provides the factory and the effect; this
// layer only screens the state chunks that a host hands back before JUCE reads them.

#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wconversion"
 #pragma GCC diagnostic ignored "-Wsign-conversion"
 #pragma GCC diagnostic ignored "-Wshadow"
 #pragma GCC diagnostic ignored "-Wpedantic"
 #pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#if defined (__GNUC__)
 #pragma GCC diagnostic pop
 // The SDK's interfaces are COM-style: objects go through release(), never through a base destructor.
 #pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

#include "processor/StateChunk.h"

#include <atomic>
#include <cstring>
#include <vector>

using namespace Steinberg;

// JUCE's own entry point, renamed by the build so that the module exports the one below.
extern "C" IPluginFactory* PLUGIN_API createJucePluginFactory();

namespace
{
    // Compares two 16-byte identifiers through the SDK's iidEqual; used both for interface IDs in
    // queryInterface and for class IDs taken from the factory's class list.
    bool sameIid (const void* a, const void* b) noexcept
    {
        return FUnknownPrivate::iidEqual (a, b);
    }

    /** The reference count that the SDK's interfaces expect: an object starts with one reference
        and deletes itself when the last one is released.
    */
    template <typename Object, typename... Interfaces>
    class RefCounted : public Interfaces...
    {
    public:
        // Atomic, so addRef and release called on different threads don't lose a count; returns
        // the count after the increment.
        uint32 PLUGIN_API addRef() override    { return ++refCount; }

        uint32 PLUGIN_API release() override
        {
            // The decremented value is taken once, so exactly one call sees zero and deletes, and
            // the return never reads a member of a deleted object.
            const auto remaining = --refCount;

            // Deleting through Object runs the most derived destructor; the SDK interface bases
            // have no virtual destructor to dispatch it.
            if (remaining == 0)
                delete static_cast<Object*> (this);

            return remaining;
        }

    private:
        // Starts at one for the creator, who must release it after handing out any references of
        // its own, as setState and createInstance below do.
        std::atomic<uint32> refCount { 1 };
    };

    //==============================================================================
    /** A read-only stream over bytes already in memory. */
    class ChunkReader final : public RefCounted<ChunkReader, IBStream, ISizeableStream>
    {
    public:
        // Owns the chunk's bytes, moved in, so reads no longer depend on the host's stream.
        explicit ChunkReader (std::vector<char> bytesToRead) : bytes (std::move (bytesToRead)) {}
        virtual ~ChunkReader() = default;

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            const auto available = (int64) bytes.size() - position;
            // Clamps to what is left: with 10 bytes and position 8, a request for 5 gives count 2;
            // a request of zero or less gives 0.
            const auto count = numBytes > 0 ? std::min ((int64) numBytes, std::max ((int64) 0, available)) : 0;

            if (count > 0)
                std::memcpy (buffer, bytes.data() + position, (size_t) count);

            position += count;

            if (numBytesRead != nullptr)
                *numBytesRead = (int32) count;

            // Returns kResultOk at the end of the data as well; the caller learns of the end from
            // 0 in numBytesRead.
            return kResultOk;
        }

        tresult PLUGIN_API write (void*, int32, int32*) override    { return kNotImplemented; }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            // kIBSeekSet counts from 0, kIBSeekCur from position, and any other mode from the end:
            // with 10 bytes, seek (-3, kIBSeekEnd) lands on 7.
            const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : (int64) bytes.size());
            const auto target = base + pos;

            // Targets outside 0 to the size are refused and leave position unchanged; the end
            // itself is a valid position, where read returns 0 bytes.
            if (target < 0 || target > (int64) bytes.size())
                return kResultFalse;

            position = target;

            if (result != nullptr)
                *result = position;

            return kResultTrue;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos == nullptr)
                return kInvalidArgument;

            *pos = position;
            return kResultTrue;
        }

        tresult PLUGIN_API getStreamSize (int64& size) override    { size = (int64) bytes.size(); return kResultTrue; }
        tresult PLUGIN_API setStreamSize (int64) override          { return kNotImplemented; }

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            // FUnknown and IBStream both resolve to the IBStream base, so either query yields the
            // same pointer for this object.
            if (sameIid (queried, FUnknown_iid) || sameIid (queried, IBStream_iid))
                return found (static_cast<IBStream*> (this), obj);

            if (sameIid (queried, ISizeableStream_iid))
                return found (static_cast<ISizeableStream*> (this), obj);

            *obj = nullptr;
            // Unknown interfaces clear *obj, and no reference is added.
            return kNoInterface;
        }

    private:
        // Adds the reference that the caller of queryInterface owns and must release.
        template <typename Interface>
        tresult found (Interface* face, void** obj)
        {
            addRef();
            *obj = face;
            return kResultOk;
        }

        std::vector<char> bytes;
        int64 position = 0;
    };

    //==============================================================================
    /** JUCE's effect component, with its setState screening malformed chunks. */
    class GuardedComponent final : public RefCounted<GuardedComponent, Vst::IComponent>
    {
    public:
        // Takes over one reference to JUCE's component, the one createInstance obtained; the
        // destructor releases it.
        explicit GuardedComponent (Vst::IComponent* componentToGuard) : inner (componentToGuard) {}
        virtual ~GuardedComponent()    { inner->release(); }

        tresult PLUGIN_API setState (IBStream* state) override
        {
            // A null stream, or one that can't be rewound to its start, is passed to JUCE's
            // setState as it is.
            if (state == nullptr || state->seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
                return inner->setState (state);

            // The check needs the whole chunk in memory, and reading it consumes the host's
            // stream, so JUCE is then given a fresh reader over the same bytes.
            auto chunk = readWholeStream (*state);

            // A chunk that StateChunk::trailerFits turns down is refused with kResultFalse, and
            // JUCE's setState is not called for it.
            if (! StateChunk::trailerFits (chunk.data(), chunk.size()))
                return kResultFalse;

            // The reader starts with one reference; a reference JUCE takes to keep the stream
            // stays valid after the release below, and without one that release deletes the
            // reader.
            auto* reader = new ChunkReader (std::move (chunk));
            const auto result = inner->setState (reader);
            reader->release();
            return result;
        }

        // The remaining IComponent calls pass straight through to JUCE's component.
        tresult PLUGIN_API getState (IBStream* state) override                                   { return inner->getState (state); }
        tresult PLUGIN_API initialize (FUnknown* context) override                               { return inner->initialize (context); }
        tresult PLUGIN_API terminate() override                                                  { return inner->terminate(); }
        tresult PLUGIN_API getControllerClassId (TUID classId) override                          { return inner->getControllerClassId (classId); }
        tresult PLUGIN_API setIoMode (Vst::IoMode mode) override                                 { return inner->setIoMode (mode); }
        int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override        { return inner->getBusCount (type, dir); }
        tresult PLUGIN_API setActive (TBool state) override                                      { return inner->setActive (state); }

        tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
        {
            return inner->getBusInfo (type, dir, index, bus);
        }

        tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override
        {
            return inner->getRoutingInfo (inInfo, outInfo);
        }

        tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
        {
            return inner->activateBus (type, dir, index, state);
        }

        // The component's own interfaces go through this object; every other one is JUCE's.
        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            // Answering these here keeps the host from obtaining JUCE's IComponent directly, whose
            // setState would skip the screening.
            if (sameIid (queried, FUnknown_iid) || sameIid (queried, IPluginBase_iid)
                 || sameIid (queried, Vst::IComponent_iid))
            {
                addRef();
                *obj = static_cast<Vst::IComponent*> (this);
                return kResultOk;
            }

            // Other interfaces come back as JUCE's own object with a reference counted by JUCE,
            // leaving this wrapper's count untouched.
            return inner->queryInterface (queried, obj);
        }

    private:
        // Hosts don't always report a stream's size correctly, so read until it runs dry.
        static std::vector<char> readWholeStream (IBStream& stream)
        {
            // Reads in 64 KiB pieces; the vector grows by one piece before each read.
            constexpr int32 pieceSize = 65536;
            constexpr size_t largestChunk = 0x7ffffffe;
            std::vector<char> bytes;

            for (;;)
            {
                const auto start = bytes.size();
                bytes.resize (start + (size_t) pieceSize);

                int32 bytesRead = 0;
                // The result code is ignored: bytesRead starts at 0, so a stream that fails
                // without setting it ends the loop.
                stream.read (bytes.data() + start, pieceSize, &bytesRead);
                // Shrinks back to what was actually read, taking a negative count as 0.
                bytes.resize (start + (size_t) std::max (0, bytesRead));

                // Only an empty read or passing largestChunk ends the loop, not a short read: a
                // 100,000-byte stream that fills each request reads 65,536, then 34,464, then 0,
                // and returns all 100,000 bytes.
                if (bytesRead <= 0 || bytes.size() > largestChunk)
                    return bytes;
            }
        }

        Vst::IComponent* inner;
    };

    //==============================================================================
    /** JUCE's factory, handing out guarded components. */
    class GuardedFactory final : public RefCounted<GuardedFactory, IPluginFactory3>
    {
    public:
        // Takes over the reference that GetPluginFactory obtained from JUCE's factory; the
        // destructor releases it.
        explicit GuardedFactory (IPluginFactory3* factoryToGuard) : inner (factoryToGuard) {}
        virtual ~GuardedFactory()    { inner->release(); }

        tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** obj) override
        {
            // Classes other than the audio effect are created by JUCE and returned unwrapped.
            if (! isComponentClass (cid))
                return inner->createInstance (cid, interfaceId, obj);

            void* created = nullptr;

            // The effect is always requested as IComponent, whatever interfaceId asks for, so that
            // it can be wrapped; on failure *obj is cleared and kNoInterface returned.
            if (inner->createInstance (cid, Vst::IComponent_iid, &created) != kResultOk || created == nullptr)
            {
                *obj = nullptr;
                return kNoInterface;
            }

            auto* guarded = new GuardedComponent (static_cast<Vst::IComponent*> (created));
            // The wrapper answers interfaceId itself or passes it on to JUCE's component; either
            // way the caller gets its own reference.
            const auto result = guarded->queryInterface (interfaceId, obj);
            // Drops the creator's reference: if the query failed, the wrapper is deleted here and
            // its destructor releases JUCE's component.
            guarded->release();
            return result;
        }

        // Class information passes through unchanged, so the host sees JUCE's class list and IDs.
        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override                   { return inner->getFactoryInfo (info); }
        int32 PLUGIN_API countClasses() override                                         { return inner->countClasses(); }
        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override          { return inner->getClassInfo (index, info); }
        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override        { return inner->getClassInfo2 (index, info); }
        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override  { return inner->getClassInfoUnicode (index, info); }
        tresult PLUGIN_API setHostContext (FUnknown* context) override                    { return inner->setHostContext (context); }

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            // All four factory interfaces resolve to this wrapper, so none of them reaches JUCE's
            // createInstance directly.
            if (sameIid (queried, FUnknown_iid) || sameIid (queried, IPluginFactory_iid)
                 || sameIid (queried, IPluginFactory2_iid) || sameIid (queried, IPluginFactory3_iid))
            {
                addRef();
                *obj = static_cast<IPluginFactory3*> (this);
                return kResultOk;
            }

            return inner->queryInterface (queried, obj);
        }

    private:
        bool isComponentClass (FIDString cid)
        {
            // A linear search of JUCE's class list, run on each createInstance; a class matches
            // only if its category is the audio effect one and its ID equals cid.
            for (int32 i = 0; i < inner->countClasses(); ++i)
            {
                PClassInfo info {};

                if (inner->getClassInfo (i, &info) == kResultOk
                     && std::strcmp (info.category, kVstAudioEffectClass) == 0
                     && sameIid (info.cid, cid))
                    return true;
            }

            return false;
        }

        IPluginFactory3* inner;
    };
}

//==============================================================================
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // JUCE's factory is asked for IPluginFactory3; without it, that factory is returned unwrapped
    // and no chunk is screened.
    auto* juceFactory = createJucePluginFactory();
    void* factory3 = nullptr;

    if (juceFactory->queryInterface (IPluginFactory3_iid, &factory3) != kResultOk || factory3 == nullptr)
        return juceFactory;

    // Drops the reference handed over by createJucePluginFactory; the one added by queryInterface
    // now belongs to GuardedFactory.
    juceFactory->release();
    // The new factory starts with one reference, which passes to the host.
    return new GuardedFactory (static_cast<IPluginFactory3*> (factory3));
}
