#include "HostedEffect.h"
#include "QuillonIds.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>

using namespace Steinberg;
using QuillonHost::Chunk;
using QuillonHost::HostedEffect;

namespace
{
    const std::string trailerMagic = "JUCEPrivateData";

    struct Values
    {
        double trim, out, serial, bypass;
    };

    void expectValues (const Values& actual, const Values& expected)
    {
        EXPECT_NEAR (actual.trim, expected.trim, 1.0e-6);
        EXPECT_NEAR (actual.out, expected.out, 1.0e-6);
        EXPECT_NEAR (actual.serial, expected.serial, 1.0e-7);
        EXPECT_EQ (actual.bypass, expected.bypass);
    }

    bool sameValues (const Values& a, const Values& b)
    {
        return std::abs (a.trim - b.trim) < 1.0e-6 && std::abs (a.out - b.out) < 1.0e-6
            && std::abs (a.serial - b.serial) < 1.0e-7 && a.bypass == b.bypass;
    }

    const Values savedValues { QuillonIds::normalisedDecibels (6.0), QuillonIds::normalisedDecibels (-3.5),
                               QuillonIds::normalisedSerial (4242), 1.0 };
    const Values otherValues { QuillonIds::normalisedDecibels (-12.0), QuillonIds::normalisedDecibels (12.0),
                               QuillonIds::normalisedSerial (777), 0.0 };

    /** An active instance whose component holds the values, sent as a host sends them. */
    std::unique_ptr<HostedEffect> effectWith (const Values& values)
    {
        auto effect = std::make_unique<HostedEffect>();
        effect->activate (48000.0, 512);
        effect->flushParameters ({ { QuillonIds::trim, values.trim }, { QuillonIds::out, values.out },
                                   { QuillonIds::serial, values.serial }, { QuillonIds::bypass, values.bypass } });
        return effect;
    }

    /** The component's values as its controller reads them when the host passes the chunk on. */
    Values componentValues (HostedEffect& effect, const Chunk& chunk)
    {
        EXPECT_EQ (effect.setComponentState (chunk), kResultOk);
        auto& controller = effect.controller();
        return { controller.getParamNormalized (QuillonIds::trim), controller.getParamNormalized (QuillonIds::out),
                 controller.getParamNormalized (QuillonIds::serial), controller.getParamNormalized (QuillonIds::bypass) };
    }

    std::uint64_t readLittleEndian64 (const std::uint8_t* bytes)
    {
        std::uint64_t value = 0;

        for (int i = 7; i >= 0; --i)
            value = (value << 8) | bytes[i];

        return value;
    }

    void appendLittleEndian64 (Chunk& chunk, std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            chunk.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    }

    void append (Chunk& chunk, const std::string& text, bool withTerminator = false)
    {
        chunk.insert (chunk.end(), text.begin(), text.end());

        if (withTerminator)
            chunk.push_back (0);
    }

    /** JUCE's stream form of the ValueTree "JUCEPrivateData" with its one boolean "Bypass". */
    Chunk privateTree (bool bypass)
    {
        Chunk tree;
        append (tree, trailerMagic, true);
        tree.insert (tree.end(), { 1, 1 });               // one property
        append (tree, "Bypass", true);
        tree.insert (tree.end(), { 1, 1 });               // a value of one byte
        tree.push_back (bypass ? 2 : 3);                  // true or false
        tree.push_back (0);                               // no children
        return tree;
    }

    struct ChunkParts
    {
        Chunk processorBlock, zero, tree;
    };

    std::optional<ChunkParts> splitChunk (const Chunk& chunk)
    {
        const auto size = chunk.size();

        if (size < 31 || ! std::equal (trailerMagic.begin(), trailerMagic.end(), chunk.end() - 15))
            return std::nullopt;

        const auto treeSize = readLittleEndian64 (chunk.data() + size - 23);

        if (treeSize > size - 31)
            return std::nullopt;

        const auto blockEnd = chunk.begin() + static_cast<std::ptrdiff_t> (size - 31 - treeSize);
        return ChunkParts { Chunk (chunk.begin(), blockEnd), Chunk (blockEnd, blockEnd + 8),
                            Chunk (blockEnd + 8, blockEnd + 8 + static_cast<std::ptrdiff_t> (treeSize)) };
    }

    Chunk withTrailer (const Chunk& processorBlock, const Chunk& tree, std::uint64_t declaredTreeSize)
    {
        Chunk chunk = processorBlock;
        appendLittleEndian64 (chunk, 0);
        chunk.insert (chunk.end(), tree.begin(), tree.end());
        appendLittleEndian64 (chunk, declaredTreeSize);
        append (chunk, trailerMagic);
        return chunk;
    }

    Chunk savedChunk()
    {
        return effectWith (savedValues)->getState();
    }
}

TEST (HostStateChunk, IsTheProcessorBlockFollowedByTheBypassTrailer)
{
    for (const auto bypass : { false, true })
    {
        SCOPED_TRACE (bypass ? "bypassed" : "not bypassed");
        auto values = savedValues;
        values.bypass = bypass ? 1.0 : 0.0;
        const auto chunk = effectWith (values)->getState();

        const auto parts = splitChunk (chunk);
        ASSERT_TRUE (parts.has_value()) << "no trailer with a fitting length";

        const auto& block = parts->processorBlock;
        ASSERT_GT (block.size(), 9u);
        EXPECT_EQ (Chunk (block.begin(), block.begin() + 4), (Chunk { 0x56, 0x43, 0x32, 0x21 }));
        std::uint32_t textLength = 0;
        std::memcpy (&textLength, block.data() + 4, 4);
        EXPECT_EQ (textLength, block.size() - 9);
        EXPECT_EQ (block.back(), 0);

        EXPECT_EQ (parts->zero, Chunk (8, 0));
        EXPECT_EQ (parts->tree, privateTree (bypass));
    }
}

TEST (HostStateChunk, ANewInstanceRestoresTheParametersAndTheBypass)
{
    const auto chunk = savedChunk();

    HostedEffect restored;
    ASSERT_EQ (restored.setState (chunk), kResultOk);
    EXPECT_EQ (restored.getState(), chunk);
    expectValues (componentValues (restored, chunk), savedValues);

    const auto input = QuillonHost::testProgramme (48000.0, 4096);
    restored.activate (48000.0, 512);
    EXPECT_EQ (restored.process (input, 512), input) << "the restored bypass does not pass the input through";
}

TEST (HostStateChunk, ControllerFollowsTheComponentsRestoredValues)
{
    const auto chunk = savedChunk();
    auto effect = effectWith (otherValues);

    ASSERT_EQ (effect->setState (chunk), kResultOk);
    ASSERT_EQ (effect->setComponentState (chunk), kResultOk);

    auto& controller = effect->controller();
    EXPECT_NEAR (controller.getParamNormalized (QuillonIds::trim), savedValues.trim, 1.0e-6);
    EXPECT_NEAR (controller.getParamNormalized (QuillonIds::out), savedValues.out, 1.0e-6);
    EXPECT_NEAR (controller.getParamNormalized (QuillonIds::serial), savedValues.serial, 1.0e-7);
    EXPECT_EQ (controller.getParamNormalized (QuillonIds::bypass), savedValues.bypass);
}

TEST (HostStateChunk, AProcessorBlockWithoutTrailerLeavesTheBypassAsItWas)
{
    const auto parts = splitChunk (savedChunk());
    ASSERT_TRUE (parts.has_value());

    for (const auto bypass : { 0.0, 1.0 })
    {
        SCOPED_TRACE (bypass);
        auto before = otherValues;
        before.bypass = bypass;
        auto effect = effectWith (before);

        EXPECT_EQ (effect->setState (parts->processorBlock), kResultOk);

        auto expected = savedValues;
        expected.bypass = bypass;
        expectValues (componentValues (*effect, parts->processorBlock), expected);
    }
}

TEST (HostStateChunk, EveryCutOfAChunkIsIgnoredUnlessItHoldsEveryParameter)
{
    const auto chunk = savedChunk();
    const auto parts = splitChunk (chunk);
    ASSERT_TRUE (parts.has_value());

    // JUCE's XML parser takes a bare "</" for the closing tag of the root, so a cut that keeps
    // every PARAM element and the start of the root's closing tag still restores them all.
    const std::string closingTag = "</Parameters>";
    const auto closing = std::search (parts->processorBlock.begin(), parts->processorBlock.end(),
                                      closingTag.begin(), closingTag.end());
    ASSERT_NE (closing, parts->processorBlock.end());
    const auto shortestAccepted = static_cast<std::size_t> (closing - parts->processorBlock.begin()) + 2;

    auto effect = effectWith (otherValues);
    const auto before = effect->getState();

    for (std::size_t length = 0; length < chunk.size(); ++length)
    {
        ASSERT_EQ (effect->setState (before), kResultOk);

        const Chunk cut (chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t> (length));
        effect->setState (cut);

        auto expected = length >= shortestAccepted ? savedValues : otherValues;
        expected.bypass = otherValues.bypass;

        const auto actual = componentValues (*effect, cut);
        EXPECT_TRUE (sameValues (actual, expected)) << "cut at " << length << " of " << chunk.size() << " bytes";
    }
}

// Unfixed, JUCE 8.0.6's VST 3 wrapper trusts the declared length: with more than the chunk
// less 23 bytes it would read ahead of the chunk, and with more than the chunk less 31 it would
// take bytes of the processor's block for the tree. Our fix to the wrapper ignores such chunks;
// under AddressSanitizer any read outside the chunk fails here.
TEST (HostStateChunk, ATrailerLengthBeyondTheChunkIsNeverRead)
{
    const auto parts = splitChunk (savedChunk());
    ASSERT_TRUE (parts.has_value());
    const auto validSize = withTrailer (parts->processorBlock, parts->tree, parts->tree.size()).size();

    for (const std::uint64_t declared : { std::uint64_t (validSize - 30), std::uint64_t (validSize - 23),
                                          std::uint64_t (validSize), std::uint64_t (validSize + 1000),
                                          std::uint64_t (1) << 32, std::uint64_t (1) << 63, ~std::uint64_t (0) })
    {
        SCOPED_TRACE ("declared private size " + std::to_string (declared) + " in " + std::to_string (validSize) + " bytes");
        auto before = otherValues;
        before.bypass = 1.0;
        auto effect = effectWith (before);
        const auto chunk = withTrailer (parts->processorBlock, parts->tree, declared);

        effect->setState (chunk);

        const auto actual = componentValues (*effect, chunk);
        EXPECT_EQ (actual.bypass, before.bypass) << "the bypass was read from outside its trailer";
        EXPECT_TRUE (sameValues (actual, before) || sameValues (actual, { savedValues.trim, savedValues.out,
                                                                          savedValues.serial, before.bypass }));
    }
}

TEST (HostStateChunk, EmptyAndGarbageChunksChangeNothing)
{
    auto effect = effectWith (savedValues);
    std::mt19937 random (20240611);

    std::vector<Chunk> garbage { {} };

    for (const std::size_t length : { 1, 4, 8, 9, 22, 23, 31, 64, 300, 5000 })
    {
        Chunk bytes (length);

        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t> (random());

        garbage.push_back (bytes);

        // The same bytes behind the processor block's magic number.
        if (length > 4)
        {
            std::copy_n (Chunk { 0x56, 0x43, 0x32, 0x21 }.begin(), 4, bytes.begin());
            garbage.push_back (bytes);
        }
    }

    for (const auto& chunk : garbage)
    {
        SCOPED_TRACE ("garbage of " + std::to_string (chunk.size()) + " bytes");
        effect->setState (chunk);
        expectValues (componentValues (*effect, chunk), savedValues);
    }
}

TEST (HostStateChunk, AGarbledTreeInAFittingTrailerTurnsTheBypassOff)
{
    const auto parts = splitChunk (savedChunk());
    ASSERT_TRUE (parts.has_value());
    std::mt19937 random (7);

    for (const std::size_t treeSize : { 1, 2, 16, 40 })
    {
        SCOPED_TRACE ("garbled tree of " + std::to_string (treeSize) + " bytes");
        Chunk tree (treeSize);

        for (auto& byte : tree)
            byte = static_cast<std::uint8_t> (random());

        auto effect = effectWith (otherValues);
        effect->flushParameters ({ { QuillonIds::bypass, 1.0 } });
        const auto chunk = withTrailer (parts->processorBlock, tree, tree.size());

        EXPECT_EQ (effect->setState (chunk), kResultOk);
        auto expected = savedValues;
        expected.bypass = 0.0;
        expectValues (componentValues (*effect, chunk), expected);
    }
}
