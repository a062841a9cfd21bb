#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/** State chunks as a shared project or preset file could hold them, built byte by byte without
    the plug-in's code, for the processor tests, the host tests and the fuzzer's seed corpus.

    A chunk, as the host stores it, is the processor's block (magic number, length, XML text,
    a zero byte), optionally followed by the wrapper's trailer (eight zero bytes, the private
    tree in JUCE's ValueTree stream form, the tree's size as 64 bits, "JUCEPrivateData").
*/
namespace StateChunks
{
    using Bytes = std::vector<std::uint8_t>;

    /** The plain values of TRIM (dB), OUT (dB) and SERIAL. */
    struct ParameterValues
    {
        double trim, out, serial;
    };

    /** The values of every block below that can be read, unless a case says otherwise. */
    constexpr ParameterValues restorableValues { 6.0, -3.5, 4242.0 };

    /** The restorable values as XML text in the plug-in's own form and order. */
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

    /** XML text of the restorable values with an unknown element nested `levels` deep under the
        root, counting the root as level 1.
    */
    std::string xmlNestedTo (int levels);

    struct Case
    {
        std::string name;
        Bytes chunk;

        /** What the block sets the parameters to; none when it is refused and they keep theirs. */
        std::optional<ParameterValues> values;

        /** What the trailer sets the bypass to; none when the chunk has no trailer, and the bypass
            keeps its value. The wrapper reads a valid trailer before the processor reads the
            block, so a refused block behind one still sets the bypass.
        */
        std::optional<bool> bypass;
    };

    /** Chunks whose processor block attacks the reading of the block's XML, or whose save would
        outgrow what is read, and a few that must be read, to show the checks let them through.
        The processor sees all of each chunk that matters: any trailer lies beyond the block's text.
    */
    std::vector<Case> blockCases();

    /** Chunks whose trailer attacks the wrapper's reading of its private tree, or shows the order
        in which it reads the trailer and the block. Only a host sees these.
    */
    std::vector<Case> trailerCases();

    /** Both of the above. */
    std::vector<Case> hostileCases();

    /** A seed corpus for a fuzzer: the chunks of hostileCases that are no longer than `largest`
        bytes, the table's large shapes at smaller sizes, and chunks as the plug-in writes them or
        as hosts or hands may have changed them.
    */
    std::vector<Bytes> seedChunks (std::size_t largest);

    /** For the test framework's messages. */
    inline void PrintTo (const Case& c, std::ostream* stream)   { *stream << c.name; }

    /** The letters and digits of a case's name, as a test's name. */
    std::string testNameFor (const std::string& caseName);
}
