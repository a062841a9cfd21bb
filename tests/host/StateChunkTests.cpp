/*
 * Checks the effect's saved state chunk as a host sees it: its layout, what restores from it, and
 * what damaged, cut, garbage or slowly delivered chunks leave behind. splitChunk takes a chunk
 * apart into the processor's block, eight zero bytes and the private tree, using the same length
 * checks the tests expect the effect to apply. savedChunk and the two value sets give each test a
 * known starting state and a known target. Most tests build an effect holding otherValues, feed it
 * a chunk with setState, and then read back getState or componentValues to see what was taken.
 */
#include "EffectValues.h"
#include "StateChunks.h"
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
using QuillonHost::ChunkStream;
using QuillonHost::HostedEffect;

using StateChunks::privateTree;
using StateChunks::withTrailer;

namespace
{
    // Fills the last 15 bytes of every chunk that has a trailer; that length is the 15 used by
    // splitChunk.
    const std::string trailerMagic = "JUCEPrivateData";

    using Values = QuillonHost::EffectValues;
    using QuillonHost::componentValues;
    using QuillonHost::effectWith;
    using QuillonHost::sameValues;

    // Prints both value sets on a mismatch, since sameValues only answers yes or no.
    void expectValues (const Values& actual, const Values& expected)
    {
        EXPECT_TRUE (sameValues (actual, expected)) << actual << " where " << expected << " was expected";
    }

    // Every field differs between the two sets, and the bypass is on in one and off in the other,
    // so restoring savedValues into an effect holding otherValues shows up in each parameter.
    const Values savedValues { QuillonIds::normalisedDecibels (6.0), QuillonIds::normalisedDecibels (-3.5),
                               QuillonIds::normalisedSerial (4242), 1.0 };
    const Values otherValues { QuillonIds::normalisedDecibels (-12.0), QuillonIds::normalisedDecibels (12.0),
                               QuillonIds::normalisedSerial (777), 0.0 };

    // Treats bytes[0] as the least significant byte, whatever the machine's own order. The loop
    // starts at bytes[7] and shifts each earlier byte in below it, so { 0x10, 0, 0, 0, 0, 0, 0, 0
    // } gives 16.
    std::uint64_t readLittleEndian64 (const std::uint8_t* bytes)
    {
        std::uint64_t value = 0;

        for (int i = 7; i >= 0; --i)
            value = (value << 8) | bytes[i];

        return value;
    }

    // Holds copies of the three leading sections of a chunk with a trailer; the length field and
    // the magic that follow the tree are not kept.
    struct ChunkParts
    {
        Chunk processorBlock, zero, tree;
    };

    // The trailer is 31 bytes plus the tree: 8 zero bytes, the tree, its 8-byte length and the
    // 15-byte magic. Example: a 100-byte chunk declaring a 20-byte tree splits into the block [0,
    // 49), the zero bytes [49, 57) and the tree [57, 77), followed by the length at [77, 85) and
    // the magic at [85, 100).
    std::optional<ChunkParts> splitChunk (const Chunk& chunk)
    {
        const auto size = chunk.size();

        // Under 31 bytes there is no room even for an empty tree, and testing the size first keeps
        // chunk.end() - 15 inside the chunk.
        if (size < 31 || ! std::equal (trailerMagic.begin(), trailerMagic.end(), chunk.end() - 15))
            return std::nullopt;

        // size - 23 is the start of the 8 bytes just before the magic.
        const auto treeSize = readLittleEndian64 (chunk.data() + size - 23);

        // Refuses any length that would reach back past the chunk's start. Comparing against size
        // - 31, which the size check keeps from wrapping, needs no addition, so even lengths near
        // 2^64 are caught.
        if (treeSize > size - 31)
            return std::nullopt;

        // After the checks above, blockEnd lies at or after the chunk's start, so the processor
        // block may be empty but is never of negative size.
        const auto blockEnd = chunk.begin() + static_cast<std::ptrdiff_t> (size - 31 - treeSize);
        return ChunkParts { Chunk (chunk.begin(), blockEnd), Chunk (blockEnd, blockEnd + 8),
                            Chunk (blockEnd + 8, blockEnd + 8 + static_cast<std::ptrdiff_t> (treeSize)) };
    }

    Chunk savedChunk()
    {
        return effectWith (savedValues)->getState();
    }
}

TEST (HostStateChunk, IsTheProcessorBlockFollowedByTheBypassTrailer)
{
    // Tries both bypass states, because the tree is the part expected to change with the bypass.
    for (const auto bypass : { false, true })
    {
        SCOPED_TRACE (bypass ? "bypassed" : "not bypassed");
        auto values = savedValues;
        values.bypass = bypass ? 1.0 : 0.0;
        const auto chunk = effectWith (values)->getState();

        const auto parts = splitChunk (chunk);
        ASSERT_TRUE (parts.has_value()) << "no trailer with a fitting length";

        const auto& block = parts->processorBlock;
        // The block is a 4-byte magic number, a 4-byte text length, the text, and one zero byte.
        // So it must hold more than those 9 bytes, and the length must equal its size less 9.
        ASSERT_GT (block.size(), 9u);
        EXPECT_EQ (Chunk (block.begin(), block.begin() + 4), (Chunk { 0x56, 0x43, 0x32, 0x21 }));
        std::uint32_t textLength = 0;
        // Reads the length in the machine's own byte order.
        std::memcpy (&textLength, block.data() + 4, 4);
        EXPECT_EQ (textLength, block.size() - 9);
        EXPECT_EQ (block.back(), 0);

        // splitChunk skips these 8 bytes without looking at them, so their value is asserted here.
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

    // savedValues has the bypass on, so the restored effect must pass the programme through sample
    // for sample.
    const auto input = QuillonHost::testProgramme (48000.0, 4096);
    restored.activate (48000.0, 512);
    EXPECT_EQ (restored.process (input, 512), input) << "the restored bypass does not pass the input through";
}

// The chunk as every build so far has written it, put together byte by byte: it restores, and
// the next save gives back the same bytes.
TEST (HostStateChunk, AChunkAsEveryBuildWroteItRestoresAndResavesByteForByte)
{
    for (const auto bypass : { false, true })
    {
        SCOPED_TRACE (bypass ? "bypassed" : "not bypassed");
        // Built from StateChunks' pieces rather than from a save, so the expected bytes do not
        // come from getState; the next save must then reproduce them exactly.
        const auto chunk = withTrailer (StateChunks::processorBlock (StateChunks::restorableXml()), privateTree (bypass));
        const auto effect = effectWith (otherValues);

        EXPECT_EQ (effect->setState (chunk), kResultOk);
        EXPECT_EQ (effect->getState(), chunk);
    }
}

TEST (HostStateChunk, ControllerFollowsTheComponentsRestoredValues)
{
    const auto chunk = savedChunk();
    auto effect = effectWith (otherValues);

    ASSERT_EQ (effect->setState (chunk), kResultOk);
    // The host hands the same chunk to the component and then to the controller. The bypass, 1.0
    // in savedValues, is compared exactly, and the serial is compared more tightly than the
    // decibel values.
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

        // The block alone ends without the magic, so the parameters come from the block while the
        // bypass must stay at each of its two earlier settings.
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
    // Adding 2 keeps exactly the "<" and "/" of the closing tag. Cuts shorter than this are
    // expected to change nothing.
    const auto shortestAccepted = static_cast<std::size_t> (closing - parts->processorBlock.begin()) + 2;

    auto effect = effectWith (otherValues);
    const auto before = effect->getState();

    // Lengths run from the empty chunk to one byte short of the whole. Every cut therefore loses
    // at least the magic's final byte and carries no complete trailer, which is why the expected
    // bypass always stays at otherValues'.
    for (std::size_t length = 0; length < chunk.size(); ++length)
    {
        // Returns the effect to its starting state before each cut, so a cut that was taken cannot
        // affect the check of the next length.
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
// take bytes of the processor's block for the tree. Our fix to the wrapper ignores such chunks
// whole, on both of its paths: for streams that tell their size and for those that don't.
// Under AddressSanitizer any read outside the chunk fails here.
TEST (HostStateChunk, ATrailerLengthBeyondTheChunkIsNeverRead)
{
    const auto parts = splitChunk (savedChunk());
    ASSERT_TRUE (parts.has_value());
    // The size of the intact chunk; the declared lengths below are set relative to it.
    const std::uint64_t validSize = withTrailer (parts->processorBlock, parts->tree).size();

    auto before = otherValues;
    // The bypass starts on, so a tree read from the wrong bytes, which turns it off, would also
    // show in the compared state.
    before.bypass = 1.0;
    const auto effect = effectWith (before);
    const auto beforeChunk = effect->getState();

    for (const auto kind : { ChunkStream::Kind::sizeable, ChunkStream::Kind::sequential })
    {
        // validSize - 30 is one more than the largest length the chunk could hold, and validSize -
        // 23 is where the note above says reading runs ahead of the chunk. The rest run far past
        // the chunk, up to the largest 64-bit value.
        for (const std::uint64_t declared : { validSize - 30, validSize - 23, validSize, validSize + 1000,
                                              std::uint64_t (1) << 32, std::uint64_t (1) << 40,
                                              std::uint64_t (1) << 63, ~std::uint64_t (0) })
        {
            SCOPED_TRACE (std::string (kind == ChunkStream::Kind::sizeable ? "sizeable" : "sequential")
                          + " stream, declared private size " + std::to_string (declared) + " in "
                          + std::to_string (validSize) + " bytes");

            // The result is not checked; what counts is that the state did not change.
            effect->setState (withTrailer (parts->processorBlock, parts->tree, declared), kind);
            EXPECT_EQ (effect->getState(), beforeChunk) << "the damaged chunk changed the effect's state";
        }
    }
}

// The VST 3 interfaces let a stream deliver a chunk in several reads, as some hosts' streams do.
TEST (HostStateChunk, AChunkDeliveredInSeveralReadsIsRestoredWhole)
{
    const auto chunk = savedChunk();

    for (const auto kind : { ChunkStream::Kind::sizeable, ChunkStream::Kind::sequential })
    {
        // 1 forces one read per byte, and chunk.size() - 1 forces at least two reads.
        for (const std::size_t largestRead : { std::size_t (1), std::size_t (7), std::size_t (100), chunk.size() - 1 })
        {
            SCOPED_TRACE (std::string (kind == ChunkStream::Kind::sizeable ? "sizeable" : "sequential")
                          + " stream, at most " + std::to_string (largestRead) + " bytes per read");

            const auto effect = effectWith (otherValues);
            EXPECT_EQ (effect->setState (chunk, kind, largestRead), kResultOk);
            EXPECT_EQ (effect->getState(), chunk);
        }
    }
}

TEST (HostStateChunk, EmptyAndGarbageChunksChangeNothing)
{
    auto effect = effectWith (savedValues);
    // A fixed seed, so every run feeds the same bytes and a failure can be repeated.
    std::mt19937 random (20240611);

    // The list starts with the empty chunk.
    std::vector<Chunk> garbage { {} };

    // The lengths sit around the sizes the format's checks turn on: 4, 8 and 9 around the block's
    // magic, length and terminator, and 22, 23 and 31 around the trailer's minimum sizes.
    for (const std::size_t length : { 1, 4, 8, 9, 22, 23, 31, 64, 300, 5000 })
    {
        Chunk bytes (length);

        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t> (random());

        garbage.push_back (bytes);

        // The same bytes behind the processor block's magic number.
        if (length > 4)
        {
            // Done only for lengths above 4, so at least one random byte follows; this way the
            // same bytes are also tried as a block that opens correctly.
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
        // Turned on by hand because otherValues has the bypass off, and the test must see the
        // restore turn it off.
        effect->flushParameters ({ { QuillonIds::bypass, 1.0 } });
        // The declared length matches the tree, so the trailer fits and only its content is
        // garbled.
        const auto chunk = withTrailer (parts->processorBlock, tree, tree.size());

        EXPECT_EQ (effect->setState (chunk), kResultOk);
        auto expected = savedValues;
        expected.bypass = 0.0;
        expectValues (componentValues (*effect, chunk), expected);
    }
}

// Whatever a chunk held, once the effect has read it, the chunk it saves next restores the same
// values in a new instance, which saves it again byte for byte.
TEST (HostStateChunk, EveryChunkThatIsReadSavesAsOneThatComesBackByteForByte)
{
    std::vector<StateChunks::Case> cases = StateChunks::hostileCases();

    // Adds chunks the effect saved itself, including each parameter at both ends of its normalised
    // range.
    for (const auto& values : { savedValues, otherValues, Values { 0.0, 1.0, 1.0, 1.0 }, Values { 1.0, 0.0, 0.0, 0.0 } })
        cases.push_back ({ "a chunk the effect saved", effectWith (values)->getState(), std::nullopt, std::nullopt });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto effect = effectWith (otherValues);
        effect->setState (c.chunk);
        const auto saved = effect->getState();
        // Takes the values from the save rather than from the hostile input, since the save is
        // what a fresh instance must reproduce.
        const auto values = componentValues (*effect, saved);

        HostedEffect fresh;
        EXPECT_EQ (fresh.setState (saved), kResultOk);
        EXPECT_EQ (fresh.getState(), saved);
        expectValues (componentValues (fresh, saved), values);
    }
}

// The save writes the values that the parameters hold, whatever was restored before: a value
// between two steps is saved as the step it took, also when the effect held that step already.
TEST (HostStateChunk, TheSaveAfterAValueBetweenStepsDoesNotDependOnWhatCameBefore)
{
    // SERIAL and TRIM lie between steps and OUT lies on one; the checks at the end expect the
    // first two saved as 123456.0 and 6.0.
    const std::string params = "<PARAM id=\"OUT\" value=\"-3.5\"/><PARAM id=\"SERIAL\" value=\"123456.3\"/>"
                               "<PARAM id=\"TRIM\" value=\"6.004\"/>";
    const auto offStep = withTrailer (StateChunks::processorBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>"
                                                                   + params + "</Parameters>"),
                                      privateTree (false));

    HostedEffect effect;
    const auto firstState = effect.getState();

    ASSERT_EQ (effect.setState (offStep), kResultOk);
    const auto savedFirstTime = effect.getState();

    // Going back to the fresh state and restoring offStep again must give the same save as the
    // first time. The second instance then starts from otherValues instead.
    ASSERT_EQ (effect.setState (firstState), kResultOk);
    ASSERT_EQ (effect.setState (offStep), kResultOk);
    EXPECT_EQ (effect.getState(), savedFirstTime);

    const auto other = effectWith (otherValues);
    ASSERT_EQ (other->setState (offStep), kResultOk);
    EXPECT_EQ (other->getState(), savedFirstTime);

    const std::string savedText (savedFirstTime.begin(), savedFirstTime.end());
    EXPECT_NE (savedText.find ("<PARAM id=\"SERIAL\" value=\"123456.0\"/>"), std::string::npos);
    EXPECT_NE (savedText.find ("<PARAM id=\"TRIM\" value=\"6.0\"/>"), std::string::npos);
}
