/*
 * Runs the processor's state restore against thousands of blocks generated from a fixed seed and
 * checks what each restore leaves behind. StateBlockGenerator builds every block from the saved
 * states of validStateBlocks, from hand-made XML or from random bytes. For each block the test
 * asks StoredState::read whether it is read, restores it with setStateInformation, then compares
 * valuesOf snapshots with sameBitsAs and whatIsWrongWith. A Watchdog thread runs beside the
 * restores and ends the program if one never returns, so each block must be handed to it before
 * its restore. Two more tests cut valid blocks at every length and feed markup that would stall
 * the XML reader.
 */
#include "processor/PluginProcessor.h"
#include "processor/StoredState.h"
#include "tests/SetParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// Thousands of damaged, hand-made and random state blocks from a fixed seed. A block that is
// refused must leave every parameter exactly as it was; one that is read may change them, but
// only to values the parameters can hold, and the state saved afterwards must be read by a new
// instance, restore the same values there and be saved again byte for byte.
namespace
{
    // Snapshot of the three parameters, indexed in parameterIds order: once as plain values and
    // once as the normalised 0..1 values of the parameter objects.
    struct Values
    {
        std::array<float, 3> plain, normalised;

        // Compares raw bytes rather than floats. A NaN with the same bits therefore counts as
        // unchanged, and 0.0 against -0.0 counts as a change. The struct holds only two float
        // arrays, so there are no padding bytes to compare.
        bool sameBitsAs (const Values& other) const
        {
            return std::memcmp (this, &other, sizeof (Values)) == 0;
        }
    };

    // The order matters: whatIsWrongWith checks indices 0 and 1 against the -24..24 range and
    // index 2 against the serial range.
    constexpr const char* parameterIds[] { "TRIM", "OUT", "SERIAL" };

    Values valuesOf (QuillonAudioProcessor& processor)
    {
        Values values {};

        for (size_t i = 0; i < 3; ++i)
        {
            // The plain value comes from the tree's raw atomic for the id, and the normalised one
            // from the parameter object, so a restore that leaves either out of range is caught.
            values.plain[i] = processor.parameters.getRawParameterValue (parameterIds[i])->load();
            values.normalised[i] = processor.parameters.getParameter (parameterIds[i])->getValue();
        }

        return values;
    }

    juce::String whatIsWrongWith (const Values& values)
    {
        // True when value times stepsPerUnit lies within a thousandth of a whole number. For
        // example, 3.17f times 100 is 317.0000x and passes, while 3.175 is half a step off and
        // fails. The product is taken in double, so the multiplication adds no float rounding of
        // its own.
        const auto onGrid = [] (float value, float stepsPerUnit)
        {
            const auto steps = (double) value * stepsPerUnit;
            return std::abs (steps - std::round (steps)) < 1.0e-3;
        };

        juce::String problems;

        // The range test is negated rather than inverted, so a NaN, which fails every comparison,
        // is reported as well.
        for (size_t i = 0; i < 3; ++i)
            if (! (values.normalised[i] >= 0.0f && values.normalised[i] <= 1.0f))
                problems << parameterIds[i] << " normalised " << values.normalised[i] << "; ";

        // Only TRIM and OUT are checked here: both must lie in -24..24 on a grid of 0.01.
        for (size_t i = 0; i < 2; ++i)
        {
            const auto v = values.plain[i];

            if (! (v >= -24.0f && v <= 24.0f && onGrid (v, 100.0f)))
                problems << parameterIds[i] << " = " << v << "; ";
        }

        // SERIAL must be a whole number from 0 to 1000000.
        const auto serial = values.plain[2];

        if (! (serial >= 0.0f && serial <= 1000000.0f && onGrid (serial, 1.0f)))
            problems << "SERIAL = " << serial << "; ";

        // An empty string means every check passed; the caller tests it with isNotEmpty.
        return problems;
    }

    // Asks StoredState::read, on the same bytes that setStateInformation will get, whether the
    // block is read. The fuzz test uses this answer to decide whether the parameters may change at
    // all.
    bool isAcceptedState (const QuillonAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        return StoredState::read (block.getData(), (int) block.getSize(), processor.parameters).isValid();
    }

    // Renders at most the first 400 bytes for a failure message, printable ASCII as itself and any
    // other byte as \xNN. The block's full size goes in front.
    juce::String describe (const juce::MemoryBlock& block)
    {
        juce::String text;
        const auto* bytes = static_cast<const juce::uint8*> (block.getData());

        for (size_t i = 0; i < juce::jmin ((size_t) 400, block.getSize()); ++i)
            text << (bytes[i] >= 32 && bytes[i] < 127 ? juce::String::charToString ((juce::juce_wchar) bytes[i])
                                                      : "\\x" + juce::String::toHexString (bytes[i]).paddedLeft ('0', 2));

        return juce::String (block.getSize()) + " bytes: " + text;
    }

    // Builds a block in the saved layout: a four-byte header value, the text's byte length, the
    // UTF-8 text and a closing zero byte. writeInt writes little-endian, so the header's first
    // byte is 0x56.
    juce::MemoryBlock wrapXmlText (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Undoes wrapXmlText for a well-formed block: it skips the 8 header bytes and drops the
    // closing zero, so a 100-byte block yields 91 bytes of text.
    juce::String xmlTextOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    //==============================================================================
    class StateBlockGenerator
    {
    public:
        // The valid blocks are the seeds that most strategies mutate. seed() indexes into them, so
        // the vector must not be empty.
        explicit StateBlockGenerator (std::vector<juce::MemoryBlock> validBlocks)
            : seeds (std::move (validBlocks))
        {
        }

        // Picks one of nine strategies with equal chance. Case 7 and the default both build
        // hand-made XML; the default appends a junk snippet after the root's closing tag. So 2
        // blocks in 9 are hand-made.
        juce::MemoryBlock next()
        {
            switch (random.nextInt (9))
            {
                case 0:  return withBytesChanged();
                case 1:  return truncated();
                case 2:  return extended();
                case 3:  return withLengthField();
                case 4:  return withMagicChanged();
                case 5:  return withXmlEdited();
                case 6:  return randomBytes();
                case 7:  return wrapXmlText (handMadeXml());
                default: return wrapXmlText (handMadeXml() + pick (junkSnippets));
            }
        }

        // Public and seeded with a constant, so every run yields the same sequence. The fuzz test
        // also draws its parameter values from it, and those draws shift which blocks come next.
        juce::Random random { 0x51c0ffee };

    private:
        // Deduces the array's length from its type, so each static table can be passed directly.
        template <typename Item, size_t size>
        Item pick (const Item (&items)[size])   { return items[(size_t) random.nextInt ((int) size)]; }

        // Returns a copy, so mutations never touch the stored seeds.
        juce::MemoryBlock seed()        { return seeds[(size_t) random.nextInt ((int) seeds.size())]; }

        juce::uint8 randomByte()        { return (juce::uint8) random.nextInt (256); }

        void appendRandomBytes (juce::MemoryBlock& block, int count)
        {
            // Appends count bytes one at a time; a count of zero appends nothing.
            while (--count >= 0)
            {
                const auto byte = randomByte();
                block.append (&byte, 1);
            }
        }

        juce::MemoryBlock withBytesChanged()
        {
            auto block = seed();

            // Overwrites 1 to 4 random positions. The same position may be hit twice, and the
            // header and the closing zero are targets too.
            for (int n = 1 + random.nextInt (4); --n >= 0;)
                block[random.nextInt ((int) block.getSize())] = (char) randomByte();

            return block;
        }

        juce::MemoryBlock truncated()
        {
            auto block = seed();
            // Keeps a prefix of anywhere from 0 bytes to the full size, while the length field
            // still names the original text's length.
            block.setSize ((size_t) random.nextInt ((int) block.getSize() + 1));
            return block;
        }

        juce::MemoryBlock extended()
        {
            auto block = seed();

            // Appends 1 to 64 random bytes after the closing zero and leaves the length field as
            // it was.
            appendRandomBytes (block, 1 + random.nextInt (64));

            return block;
        }

        juce::MemoryBlock withLengthField()
        {
            auto block = seed();
            // The text length as an untouched seed states it: the block size minus 4 header bytes,
            // 4 length bytes and 1 closing zero.
            const auto textLength = (int) block.getSize() - 9;
            // Edge values for the length field: zero, one, minus one, both int extremes, one off
            // either way, the whole block's size (textLength + 9), half the text, the true length
            // with the top bit set, and two random values.
            const int choices[] { 0, 1, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                  textLength - 1, textLength + 1, textLength + 9, textLength / 2,
                                  (int) 0x80000000u + textLength, random.nextInt(), random.nextInt (textLength + 1) };
            // Stored in little-endian order, as writeInt stores it, over bytes 4 to 7.
            const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) pick (choices));
            block.copyFrom (&length, 4, 4);
            return block;
        }

        juce::MemoryBlock withMagicChanged()
        {
            auto block = seed();

            // Either one of the first four bytes gets a random value, or the first and last header
            // bytes trade places.
            if (random.nextBool())
                block[random.nextInt (4)] = (char) randomByte();
            else
                std::swap (block[0], block[3]);

            return block;
        }

        juce::MemoryBlock withXmlEdited()
        {
            // Edits the text of a random seed 1 to 3 times in a row, each edit working on the
            // result of the one before.
            auto text = xmlTextOf (seed());

            for (int n = 1 + random.nextInt (3); --n >= 0;)
                text = editedText (text);

            // After rewrapping, the length field first matches the edited text. The cut below,
            // taken in 1 case of 8, removes fewer than min(20, size - 8) bytes, so the header
            // always survives.
            auto block = wrapXmlText (text);

            // Now and then the length field no longer agrees with the edited text.
            if (random.nextInt (8) == 0)
                block.setSize (block.getSize() - (size_t) random.nextInt (juce::jmin (20, (int) block.getSize() - 8)));

            return block;
        }

        // Six edits, each drawn with equal chance: rename every "Parameters", rename every "PARAM
        // " element, replace the first occurrence of one parameter id, replace one value's text,
        // delete or repeat a span, or insert a junk snippet.
        juce::String editedText (const juce::String& text)
        {
            switch (random.nextInt (6))
            {
                case 0:  return text.replace ("Parameters", pick (rootNames));
                case 1:  return text.replace ("PARAM ", juce::String (pick (elementNames)) + " ");
                case 2:  return text.replaceFirstOccurrenceOf (pick (parameterIds), pick (idTexts));
                case 3:
                {
                    // Searches for a value attribute from a random position onward, so any one of
                    // them can be the one replaced. If none follows that position, the text comes
                    // back unchanged. The 7 is the length of value=".
                    const auto start = text.indexOf (random.nextInt (text.length()), "value=\"");

                    if (start < 0)
                        return text;

                    const auto end = text.indexOf (start + 7, "\"");
                    // end finds the value's closing quote, so only the text between the quotes is
                    // replaced.
                    return text.substring (0, start + 7) + pick (valueTexts) + text.substring (end);
                }
                case 4:
                {
                    // A span of up to 29 characters starting anywhere. The first branch deletes
                    // it; the second repeats it, since the text up to end is followed again by the
                    // text from start.
                    const auto start = random.nextInt (text.length() + 1);
                    const auto end = juce::jmin (text.length(), start + random.nextInt (30));
                    return random.nextBool() ? text.substring (0, start) + text.substring (end)
                                             : text.substring (0, end) + text.substring (start);
                }
                default:
                {
                    // Inserts a junk snippet at any position, including the very start and the
                    // very end.
                    const auto at = random.nextInt (text.length() + 1);
                    return text.substring (0, at) + pick (junkSnippets) + text.substring (at);
                }
            }
        }

        // Builds XML mostly shaped like a saved state: a declaration 3 times in 4, the usual root
        // 2 times in 3, and up to five elements. Each element is usually a PARAM with a known id
        // and a value; now and then it gets a base64: value, an extra attribute or a child.
        juce::String handMadeXml()
        {
            juce::String text;

            if (random.nextInt (4) != 0)
                text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

            const juce::String root = random.nextInt (3) == 0 ? pick (rootNames) : "Parameters";
            text << "<" << root << (random.nextInt (5) == 0 ? " version=\"2\"" : "") << ">";

            for (int n = random.nextInt (6); --n >= 0;)
            {
                const juce::String element = random.nextInt (4) == 0 ? pick (elementNames) : "PARAM";
                const juce::String id = random.nextInt (3) == 0 ? pick (idTexts) : pick (parameterIds);
                text << "<" << element << " id=\"" << id << "\"";

                if (random.nextInt (6) != 0)
                    text << (random.nextInt (8) == 0 ? " base64:value=\"" : " value=\"") << pick (valueTexts) << "\"";

                if (random.nextInt (6) == 0)
                    text << " extra=\"" << pick (valueTexts) << "\"";

                // One element in eight gets a child and a closing tag instead of closing itself.
                text << (random.nextInt (8) == 0 ? "><child/></" + element + ">" : "/>");
            }

            return text + "</" + root + ">";
        }

        juce::MemoryBlock randomBytes()
        {
            juce::MemoryBlock block;

            // Half of them start like a state block, so that they reach the XML parser.
            if (random.nextBool())
            {
                // A correct header value and a random length below 300, which need not match the
                // bytes that follow.
                const juce::uint32 header[] { juce::ByteOrder::swapIfBigEndian (0x21324356u),
                                              juce::ByteOrder::swapIfBigEndian ((juce::uint32) random.nextInt (300)) };
                block.append (header, sizeof (header));
            }

            // Adds 0 to 299 random bytes, so a block may be empty or hold only the header.
            appendRandomBytes (block, random.nextInt (300));

            return block;
        }

        // Root names that differ from "Parameters" by case, spelling, a prefix or non-ASCII bytes.
        static constexpr const char* rootNames[] { "parameters", "PARAMETERS", "pArAmEtErs", "Parameter", "Params",
                                                   "PARAM", "Parameters2", "x:Parameters", "Param\xc3\xa8tres" };
        static constexpr const char* elementNames[] { "param", "PARAMS", "P", "Parameters", "PARAM:x" };
        // Ids that miss the real ones by case, spacing or one character, plus an empty id, an
        // entity, and one that closes its quote and adds a second value attribute.
        static constexpr const char* idTexts[] { "trim", "Trim", "out", "serial", "SERIAL ", " TRIM", "", "TRIMX",
                                                 "OUT\" value=\"3", "byps", "T\xc3\xa9RIM", "&amp;" };
        // Number texts that are not finite, overflow or underflow float, lie outside a parameter's
        // range or are not plain numbers, beside a few ordinary values.
        static constexpr const char* valueTexts[] { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e309", "-1e309",
                                                    "1e38", "-1e38", "3.4028236e38", "1e-45", "-0", "-5", "30", "-30",
                                                    "2.6", "12.345", "999999999999", "-2147483649", "4294967296", "",
                                                    "  7 ", "abc", "0x10", "1,5", "12abc", ".", "1e", "--3", "6.0" };
        // Fragments that break markup: lone delimiters, comment and CDATA marks, non-ASCII bytes,
        // character and entity references, a processing instruction, a DOCTYPE, a whole extra
        // PARAM element and base64 attributes.
        static constexpr const char* junkSnippets[] { "<", ">", "\"", "&", "/>", "</PARAM>", "<!--", "-->", "<![CDATA[x]]>",
                                                      "\xc3", "\xff\xfe", "&#0;", "&bogus;", "<?pi?>", "<!DOCTYPE x>",
                                                      "=\"\"", " ", "\n", "<PARAM id=\"TRIM\" value=\"7\"/>",
                                                      " base64:value=\"QUJD\"", "<Extra base64:a=\"100000000.\"/>" };

        // Valid saved states from validStateBlocks, the material for the mutating strategies.
        std::vector<juce::MemoryBlock> seeds;
    };

    /** Ends the program with the block at hand when a restore never returns: a state that hangs
        the plug-in would hang the host while it opens a project. */
    class Watchdog : private juce::Thread
    {
    public:
        // Starts its thread at once, so the check covers the watchdog's whole lifetime.
        Watchdog() : juce::Thread ("state fuzz watchdog")   { startThread(); }
        // Asks the thread to stop and waits up to 10 s for its loop to end.
        ~Watchdog() override                                { stopThread (10000); }

        // Called before each restore. It keeps a copy of the block for the report and bumps
        // progress, which tells run() that the previous restore returned.
        void setCurrent (const juce::MemoryBlock& block)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            current = juce::MemoryBlock (block);  // JUCE's copy assignment trips UBSan on an empty block
            ++progress;
        }

    private:
        void run() override
        {
            // -1 never equals a progress count, so the first check records the current time as the
            // last change.
            auto lastProgress = -1;
            auto lastChange = juce::Time::getMillisecondCounter();

            while (! threadShouldExit())
            {
                // Checks twice a second. The mutex is taken only after the wait, so setCurrent is
                // never held up for long.
                wait (500);
                const std::lock_guard<std::mutex> lock (mutex);
                // The millisecond counter is unsigned, so now - lastChange stays right even when
                // the counter wraps.
                const auto now = juce::Time::getMillisecondCounter();

                if (progress != lastProgress)
                {
                    lastProgress = progress;
                    lastChange = now;
                }
                // Generous, for sanitizer builds on a busy machine; a healthy restore takes microseconds.
                else if (now - lastChange > 20000)
                {
                    // Reports the block whose restore is stuck, flushes because _Exit flushes
                    // nothing, and ends the process at once. The stalled restore would never let
                    // the test finish by itself.
                    std::fprintf (stderr, "A state restore has not returned for 20 s; block %s\n",
                                  describe (current).toRawUTF8());
                    std::fflush (stderr);
                    std::_Exit (1);
                }
            }
        }

        std::mutex mutex;
        juce::MemoryBlock current;
        // Counts setCurrent calls; run() only checks whether the count changed since its last
        // look.
        int progress = 0;
    };

    // Five saved states that cover the centre, both ends of the range, two-decimal values and the
    // serial's extremes. Each comes from its own new processor, so only the chosen values differ
    // between them.
    std::vector<juce::MemoryBlock> validStateBlocks()
    {
        // Each row gives TRIM, OUT and SERIAL, in parameterIds order.
        const float settings[][3] { { 0.0f, 0.0f, 123456.0f }, { -24.0f, 24.0f, 0.0f }, { 24.0f, -24.0f, 1000000.0f },
                                    { 3.17f, -0.01f, 999.0f }, { -12.5f, 6.02f, 1.0f } };
        std::vector<juce::MemoryBlock> blocks;

        for (const auto& setting : settings)
        {
            QuillonAudioProcessor processor;

            for (size_t i = 0; i < 3; ++i)
                setParameter (processor, parameterIds[i], setting[i]);

            blocks.emplace_back();
            // The state is saved in place into the block just added at the back.
            processor.getStateInformation (blocks.back());
        }

        return blocks;
    }
}

//==============================================================================
TEST (StateFuzz, DamagedAndRandomBlocksChangeParametersOnlyWhenAcceptedAndOnlyToValidValues)
{
    // One processor serves every round, so each block is checked against whatever earlier accepted
    // blocks left behind.
    QuillonAudioProcessor processor;
    StateBlockGenerator generator (validStateBlocks());
    // Lives for the whole loop; each round reports its block before restoring it.
    Watchdog watchdog;

    // The loop also stops after five failures, which keeps the output readable.
    int accepted = 0, rejected = 0, failures = 0;

    for (int round = 0; round < 20000 && failures < 5; ++round)
    {
        // Give the rejected blocks varied values to keep, and start afresh after a failure.
        if (round % 64 == 0 || failures > 0)
            for (const auto* id : parameterIds)
                processor.parameters.getParameter (id)->setValueNotifyingHost (generator.random.nextFloat());

        // The order matters: report the block to the watchdog, take the snapshot and ask whether
        // the block is read, all before setStateInformation touches the parameters.
        const auto block = generator.next();
        watchdog.setCurrent (block);
        const auto before = valuesOf (processor);
        const auto isAccepted = isAcceptedState (processor, block);

        processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto after = valuesOf (processor);

        if (! isAccepted)
        {
            ++rejected;

            // A bitwise comparison, so even a sign flip of zero counts as a change.
            if (! after.sameBitsAs (before))
            {
                ++failures;
                ADD_FAILURE() << "a rejected block changed the parameters: " << describe (block);
            }

            continue;
        }

        ++accepted;

        // An accepted block must leave every value in range and on its grid.
        if (const auto problems = whatIsWrongWith (after); problems.isNotEmpty())
        {
            ++failures;
            ADD_FAILURE() << problems << "after " << describe (block);
        }

        juce::MemoryBlock saved, resaved;
        // Round trip: what the processor now saves must restore in a new instance to bit-identical
        // values and save again there as exactly the same bytes.
        processor.getStateInformation (saved);

        // A new instance, so nothing from this processor's history can carry into the check.
        QuillonAudioProcessor fresh;
        fresh.setStateInformation (saved.getData(), (int) saved.getSize());
        fresh.getStateInformation (resaved);

        if (! (valuesOf (fresh).sameBitsAs (after) && resaved == saved))
        {
            ++failures;
            ADD_FAILURE() << "the state saved after " << describe (block) << " does not come back: " << describe (saved)
                          << " restores as " << describe (resaved);
        }
    }

    // The generator must reach both outcomes often, or the checks above prove little.
    EXPECT_GT (accepted, 3000);
    // Over 20000 rounds, each threshold asks for more than 15 % of them.
    EXPECT_GT (rejected, 3000);
}

// A state cut short (a host that stored or read it incompletely) either changes nothing or, when
// the cut falls inside the closing tag, which JUCE's reader forgives, restores the whole state;
// it never restores some of the values or different ones.
TEST (StateFuzz, ACutStateRestoresAllOrNothing)
{
    // Saved states of five settings; neighbouring ones differ in all three values.
    const auto blocks = validStateBlocks();

    for (size_t b = 0; b < blocks.size(); ++b)
    {
        const auto& valid = blocks[b];
        // The neighbouring state is restored before each cut, so before and full differ in every
        // value and a partial restore shows as a mix of the two.
        const auto& other = blocks[(b + 1) % blocks.size()];

        QuillonAudioProcessor processor;
        processor.setStateInformation (valid.getData(), (int) valid.getSize());
        const auto full = valuesOf (processor);

        // Every prefix, from empty up to one byte short of the whole block.
        for (size_t size = 0; size < valid.getSize(); ++size)
        {
            // Reset for each prefix, so every cut starts from the same values.
            processor.setStateInformation (other.getData(), (int) other.getSize());
            const auto before = valuesOf (processor);

            // A copy of exactly size bytes, so the restore cannot see bytes beyond the cut.
            const juce::MemoryBlock prefix (valid.getData(), size);
            processor.setStateInformation (prefix.getData(), (int) size);
            const auto after = valuesOf (processor);

            ASSERT_TRUE (after.sameBitsAs (before) || after.sameBitsAs (full)) << describe (prefix);
        }
    }
}

// JUCE's XML reader never returns from a processing instruction that stands among an element's
// contents, as when an attribute name runs into one. Such a state must be refused, not hang.
TEST (StateFuzz, AStateThatWouldStallTheXmlReaderIsRefused)
{
    QuillonAudioProcessor processor;
    // If the reader loops, the watchdog prints the block and ends the program instead of the test
    // hanging.
    Watchdog watchdog;
    // A new processor's defaults, which neither block may change.
    const auto before = valuesOf (processor);

    // Both put a processing instruction inside an element's tag: after non-ASCII bytes in the
    // first, and within a mangled element name in the second.
    for (const auto* xml : { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>"
                             "<PARAM id=\"TRIM\" value=\"7.0\" \xc3\xa9<?pi?>/></Parameters>",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>"
                             "<PARA>M id=<?pi?>\"TRIM\" value=\"-12.5\"/></Parameters>" })
    {
        // Converting to a String and back through wrapXmlText keeps the literal's bytes.
        const auto block = wrapXmlText (juce::String::fromUTF8 (xml));
        watchdog.setCurrent (block);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_TRUE (valuesOf (processor).sameBitsAs (before));
    }
}
