#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** State chunks as a shared project or preset file could hold them, built byte by byte without
    the plug-in's code.

    A chunk, as the host stores it, is the processor's block (magic number, length, XML text,
    a zero byte), optionally followed by the wrapper's trailer (eight zero bytes, the private
    tree in JUCE's ValueTree stream form, the tree's size as 64 bits, "JUCEPrivateData").
*/
namespace StateChunks
{
    using Bytes = std::vector<std::uint8_t>;

    /** TRIM 6 dB, OUT -3.5 dB, SERIAL 4242, as XML text in the plug-in's own form and order. */
    std::string restorableXml();

    /** The processor's block around the text; the length field says the text's length unless
        one is given.
    */
    Bytes processorBlock (const std::string& xmlText);
    Bytes processorBlock (const std::string& xmlText, std::uint32_t lengthField);

    /** The private tree that the wrapper writes: "JUCEPrivateData" with the boolean "Bypass". */
    Bytes privateTree (bool bypass);

    /** The block followed by the trailer around the tree; its size field says the tree's size
        unless one is given.
    */
    Bytes withTrailer (const Bytes& block, const Bytes& tree);
    Bytes withTrailer (const Bytes& block, const Bytes& tree, std::uint64_t declaredTreeSize);
}
