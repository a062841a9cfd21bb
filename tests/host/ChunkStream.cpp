/*
 * Implements an in-memory IBStream over a byte vector with one cursor shared by read, write, seek
 * and tell. Writes grow the vector, and reads stop at its end or after largestRead bytes,
 * whichever comes first. A sequential stream withholds ISizeableStream, so a reader cannot ask for
 * the size and must read until it gets fewer bytes than it asked for.
 */
#include "ChunkStream.h"

#include <algorithm>
#include <cstring>

namespace QuillonHost
{
    using namespace Steinberg;

    ChunkStream::ChunkStream (Chunk initialContent, Kind streamKind, std::size_t largestReadLength)
        : bytes (std::move (initialContent)), kind (streamKind), largestRead (largestReadLength)
    {
    }

    tresult PLUGIN_API ChunkStream::queryInterface (const TUID iid, void** obj)
    {
        // Only ISizeableStream is withheld; every other request goes to the base implementation.
        if (kind == Kind::sequential && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
        {
            *obj = nullptr;
            return kNoInterface;
        }

        return ChunkStreamBase::queryInterface (iid, obj);
    }

    tresult PLUGIN_API ChunkStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return kInvalidArgument;

        // The cursor may sit past the end after a seek. The min keeps available at 0 instead of
        // letting the subtraction wrap.
        const auto available = bytes.size() - std::min (cursor, bytes.size());
        // With 10 bytes, the cursor at 4, a request for 8 and largestRead 3, the read returns 3
        // bytes. At the end it still returns kResultOk, with numBytesRead set to 0.
        const auto count = std::min ({ available, static_cast<std::size_t> (numBytes), largestRead });

        if (count > 0)
            std::memcpy (buffer, bytes.data() + cursor, count);

        cursor += count;

        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (count);

        return kResultOk;
    }

    tresult PLUGIN_API ChunkStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return kInvalidArgument;

        const auto count = static_cast<std::size_t> (numBytes);

        // Writing past the end after a seek zero-fills the gap. With a size of 4, the cursor at 6
        // and a 2-byte write, the size becomes 8 and bytes 4 and 5 are zero.
        if (cursor + count > bytes.size())
            bytes.resize (cursor + count);

        if (count > 0)
            std::memcpy (bytes.data() + cursor, buffer, count);

        cursor += count;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API ChunkStream::seek (int64 pos, int32 mode, int64* result)
    {
        int64 base = 0;

        if (mode == kIBSeekCur)
            base = static_cast<int64> (cursor);
        else if (mode == kIBSeekEnd)
            base = static_cast<int64> (bytes.size());
        else if (mode != kIBSeekSet)
            return kInvalidArgument;

        // A negative target is refused and leaves the cursor where it was; targets past the end
        // are allowed.
        if (base + pos < 0)
            return kResultFalse;

        cursor = static_cast<std::size_t> (base + pos);

        if (result != nullptr)
            *result = static_cast<int64> (cursor);

        return kResultTrue;
    }

    tresult PLUGIN_API ChunkStream::tell (int64* pos)
    {
        if (pos == nullptr)
            return kInvalidArgument;

        *pos = static_cast<int64> (cursor);
        return kResultTrue;
    }

    tresult PLUGIN_API ChunkStream::getStreamSize (int64& size)
    {
        size = static_cast<int64> (bytes.size());
        return kResultOk;
    }

    tresult PLUGIN_API ChunkStream::setStreamSize (int64 size)
    {
        if (size < 0)
            return kInvalidArgument;

        // Resizing does not move the cursor, which may then point past the new end.
        bytes.resize (static_cast<std::size_t> (size));
        return kResultOk;
    }
}
