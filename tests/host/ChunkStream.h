#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/funknownimpl.h"

#include <cstdint>
#include <vector>

namespace QuillonHost
{
    using Chunk = std::vector<std::uint8_t>;

    /** A host's memory stream for state chunks: readable, writable, seekable and sizeable,
        like the streams that hosts hand to getState and setState. Some hosts' streams can't
        tell their size; a sequential stream acts like one of those. A stream may also deliver
        no more than a few bytes per read, as the VST 3 interfaces allow.
    */
    using ChunkStreamBase = Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::IBStream, Steinberg::ISizeableStream>>;

    class ChunkStream final : public ChunkStreamBase
    {
    public:
        enum class Kind { sizeable, sequential };

        static constexpr std::size_t anyLength = static_cast<std::size_t> (-1);

        ChunkStream() = default;
        explicit ChunkStream (Chunk initialContent, Kind kind = Kind::sizeable, std::size_t largestRead = anyLength);

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;

        const Chunk& content() const noexcept  { return bytes; }

        Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
        Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
        Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

        Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
        Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

    private:
        Chunk bytes;
        Kind kind = Kind::sizeable;
        std::size_t largestRead = anyLength;
        std::size_t cursor = 0;
    };
}
