#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/** The layout of the chunk that the VST 3 wrapper stores: the processor's block, then
    optionally an 8-byte zero, the wrapper's private data of N bytes, N as a little-endian
    64-bit integer and the marker "JUCEPrivateData".
*/
namespace StateChunk
{
    inline constexpr char marker[] = "JUCEPrivateData";
    inline constexpr size_t markerSize = sizeof (marker) - 1;
    inline constexpr size_t trailerOverhead = 8 + 8 + markerSize;

    /** False for a chunk that ends with the marker but whose declared private size would
        reach outside the chunk; true for every other chunk.
    */
    inline bool trailerFits (const char* data, size_t size) noexcept
    {
        if (size < markerSize + 8 || std::memcmp (data + size - markerSize, marker, markerSize) != 0)
            return true;

        std::uint64_t privateSize = 0;

        for (size_t i = 0; i < 8; ++i)
            privateSize |= (std::uint64_t) (unsigned char) data[size - markerSize - 8 + i] << (8 * i);

        return size >= trailerOverhead && privateSize <= size - trailerOverhead;
    }
}
