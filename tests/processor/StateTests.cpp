/*
 * Unit tests for the processor's saved state: its exact bytes, a round trip, which damaged or
 * unusual blocks are refused as a whole, and which are read with clamping, rounding and preserved
 * unknown markup. They also cover the limits StoredState sets on text length and value width.
 * Blocks are built by blockFor in the saved layout, optionally with a wrong length field, and
 * restored through setStateInformation. A refused block shows as parameters that still hold what
 * they held before.
 */
#include "ProcessorTestSupport.h"
#include "processor/StoredState.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace
{
    // The exact text a new processor saves: the declaration, a space, then OUT, SERIAL and TRIM,
    // each value with one decimal.
    constexpr const char* defaultXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>"
                                       "<PARAM id=\"OUT\" value=\"0.0\"/><PARAM id=\"SERIAL\" value=\"123456.0\"/>"
                                       "<PARAM id=\"TRIM\" value=\"0.0\"/></Parameters>";

    // The text goes in byte for byte, so a test can also write bytes that are not valid UTF-8.
    juce::MemoryBlock blockFor (const std::string& xmlText, std::optional<juce::uint32> lengthField = {})
    {
        const auto text = xmlText.data();
        const auto length = (juce::uint32) xmlText.size();

        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        // Without a lengthField the stored length is the text's true byte count. A given one is
        // written as is, so a test can claim more or less text than follows.
        out.writeInt ((int) lengthField.value_or (length));
        out.write (text, length);
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Wraps params in a root element after the standard declaration; root lets a test try other
    // root names.
    juce::MemoryBlock blockForParams (const std::string& params, const std::string& root = "Parameters")
    {
        return blockFor ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + params + "</" + root + ">");
    }

    void restore (QuillonAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // The text between the 8 header bytes and the closing zero.
    juce::String xmlTextOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }
}

TEST (ProcessorState, BlockBytesOfANewProcessor)
{
    QuillonAudioProcessor p;
    // Prefilled with five bytes, so the equality below also shows that the save replaces a block's
    // content rather than appending to it.
    juce::MemoryBlock block ("stale", 5);
    p.getStateInformation (block);

    EXPECT_EQ (block, blockFor (defaultXml));

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // The header bytes in little-endian order, then a closing zero as the last byte.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST (ProcessorState, RoundTripIntoANewInstance)
{
    QuillonAudioProcessor saved;
    setParameter (saved, "TRIM", 7.25f);
    setParameter (saved, "OUT", -12.5f);
    setParameter (saved, "SERIAL", 4242.0f);

    juce::MemoryBlock block;
    saved.getStateInformation (block);

    QuillonAudioProcessor restored;
    restore (restored, block);
    // Values lists TRIM, OUT and SERIAL in that order.
    EXPECT_EQ (valuesOf (restored), (Values { 7.25f, -12.5f, 4242.0f }));
    EXPECT_EQ (restored.getName(), "Quillon");
}

TEST (ProcessorState, RejectedBlocksChangeNothing)
{
    // The valid block that several damaged ones are cut from or altered.
    const auto valid = blockForParams ("<PARAM id=\"TRIM\" value=\"5.0\"/>");
    std::vector<juce::MemoryBlock> rejected;

    // In order: an empty block, the header alone, half the bytes, a root name that is not
    // accepted, a length field of zero, one with the top bit set, text that is not XML, a changed
    // first header byte, and a length field beyond the bytes.
    rejected.push_back ({});
    rejected.push_back (juce::MemoryBlock (valid.getData(), 8));
    rejected.push_back (juce::MemoryBlock (valid.getData(), valid.getSize() / 2));
    rejected.push_back (blockForParams ("<PARAM id=\"TRIM\" value=\"5.0\"/>", "Settings"));
    rejected.push_back (blockFor ("<?xml version=\"1.0\"?> <Parameters><PARAM id=\"TRIM\" value=\"5.0\"/></Parameters>", 0));
    rejected.push_back (blockFor ("<?xml version=\"1.0\"?> <Parameters><PARAM id=\"TRIM\" value=\"5.0\"/></Parameters>", 0x80000010));
    rejected.push_back (blockFor ("not xml at all"));

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 0x57;
    rejected.push_back (wrongMagic);

    // The length field claims 10000 bytes and 20 more bytes are cut, so the end of the document is
    // missing too.
    auto cutDocument = blockFor ("<?xml version=\"1.0\"?> <Parameters><PARAM id=\"TRIM\" value=\"5.0\"/></Parameters>", 10000);
    cutDocument.setSize (cutDocument.getSize() - 20);
    rejected.push_back (cutDocument);

    for (size_t i = 0; i < rejected.size(); ++i)
    {
        QuillonAudioProcessor p;
        // OUT = 3 differs from its default, so any read of these blocks would show.
        setParameter (p, "OUT", 3.0f);
        restore (p, rejected[i]);
        EXPECT_EQ (valuesOf (p), (Values { 0.0f, 3.0f, 123456.0f })) << "block " << i;
    }
}

TEST (ProcessorState, AcceptedBlocks)
{
    struct Case { const char* params; const char* root; Values expected; };

    // Expected results: these three root spellings are read; a PARAM without a value sets OUT back
    // to 0; 30 clamps to 24 and -1000 to -24; SERIAL 2.6 rounds to 3 and 5000000 clamps to
    // 1000000; an id of another case matches nothing; and 1.234 lands on the grid as 1.23.
    const Case cases[] = {
        { "<PARAM id=\"TRIM\" value=\"5.0\"/>", "Parameters", { 5.0f, 3.0f, 9.0f } },
        { "<PARAM id=\"TRIM\" value=\"5.0\"/>", "parameters", { 5.0f, 3.0f, 9.0f } },
        { "<PARAM id=\"TRIM\" value=\"5.0\"/>", "PARAMETERS", { 5.0f, 3.0f, 9.0f } },
        { "<PARAM id=\"OUT\"/>", "Parameters", { 0.0f, 0.0f, 9.0f } },
        { "<PARAM id=\"TRIM\" value=\"30\"/><PARAM id=\"SERIAL\" value=\"2.6\"/>", "Parameters", { 24.0f, 3.0f, 3.0f } },
        { "<PARAM id=\"TRIM\" value=\"-1000\"/><PARAM id=\"SERIAL\" value=\"5000000\"/>", "Parameters", { -24.0f, 3.0f, 1000000.0f } },
        { "<PARAM id=\"trim\" value=\"5.0\"/>", "Parameters", { 0.0f, 3.0f, 9.0f } },
        { "<PARAM id=\"OUT\" value=\"1.234\"/>", "Parameters", { 0.0f, 1.23f, 9.0f } },
    };

    for (const auto& c : cases)
    {
        QuillonAudioProcessor p;
        // OUT and SERIAL start off their defaults, so each case shows whether a block leaves them
        // alone: those it omits keep 3 and 9.
        setParameter (p, "OUT", 3.0f);
        setParameter (p, "SERIAL", 9.0f);

        restore (p, blockForParams (c.params, c.root));
        const auto v = valuesOf (p);
        // EXPECT_FLOAT_EQ allows a few ulps, enough for values such as 1.23 held as float.
        EXPECT_FLOAT_EQ (v.trim, c.expected.trim) << c.params << " " << c.root;
        EXPECT_FLOAT_EQ (v.out, c.expected.out) << c.params << " " << c.root;
        EXPECT_FLOAT_EQ (v.serial, c.expected.serial) << c.params << " " << c.root;
    }
}

TEST (ProcessorState, RestoredTreeKeepsItsNameOrderAndUnknownElements)
{
    QuillonAudioProcessor p;
    // A lower-case root, an unknown element between two parameters, an extra attribute on OUT and
    // a base64 attribute on another unknown element; SERIAL is absent.
    restore (p, blockForParams ("<PARAM id=\"TRIM\" value=\"1.5\"/><Extra note=\"kept\"/><PARAM id=\"OUT\" value=\"2.0\" colour=\"red\"/>"
                                "<Extra base64:blob=\"100000000.QUJD\"/>",
                                "parameters"));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto text = xmlTextOf (saved);

    // The save keeps the root's spelling and the unknown elements and attributes, adds the missing
    // SERIAL element with its current value, and keeps TRIM ahead of OUT as they were read.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <parameters>")) << text;
    EXPECT_TRUE (text.contains ("<Extra note=\"kept\"/>")) << text;
    EXPECT_TRUE (text.contains ("<Extra base64:blob=\"100000000.QUJD\"/>")) << text;
    EXPECT_TRUE (text.contains ("colour=\"red\"")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"SERIAL\" value=\"123456.0\"/>")) << text;
    EXPECT_LT (text.indexOf ("\"TRIM\""), text.indexOf ("\"OUT\""));
}

TEST (ProcessorState, RestoringASerialChangesNothingUntilTheNextPreparation)
{
    QuillonAudioProcessor p;
    // Prepared before the restore, so the new serial arrives between preparation and processing.
    p.prepareToPlay (192000.0, 64);

    juce::AudioBuffer<float> a (2, 64), b (2, 64);
    juce::MidiBuffer midi;

    // The comma expression fills both channels with 0.5 in one statement.
    for (auto* buffer : { &a, &b })
        for (int i = 0; i < 64; ++i)
            buffer->setSample (0, i, 0.5f), buffer->setSample (1, i, 0.5f);

    // Prepared the same way but never given the new serial.
    QuillonAudioProcessor reference;
    reference.prepareToPlay (192000.0, 64);

    restore (p, blockForParams ("<PARAM id=\"SERIAL\" value=\"77\"/>"));
    EXPECT_EQ (valuesOf (p).serial, 77.0f);

    p.processBlock (a, midi);
    reference.processBlock (b, midi);

    // Sample-for-sample equality with the reference on channel 0 shows the restored serial has no
    // effect on output until prepareToPlay runs again.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
}

TEST (ProcessorState, DamagedValuesOrTextRefuseTheWholeBlock)
{
    // Each text goes into TRIM in a block that also sets OUT to 4.0. OUT staying at 0 shows that
    // the whole block was refused, not just the bad value.
    const char* refusedValues[] = { "nan", "NaN", "-nan", "inf", "-inf", "1e309", "1e99999999999", "", "5.0dB",
                                    " 5", "0x10", "--5", "e5", "." };

    for (const auto* value : refusedValues)
    {
        QuillonAudioProcessor p;
        restore (p, blockForParams (std::string ("<PARAM id=\"OUT\" value=\"4.0\"/><PARAM id=\"TRIM\" value=\"") + value + "\"/>"));
        EXPECT_EQ (valuesOf (p), (Values { 0.0f, 0.0f, 123456.0f })) << value;
    }

    // Forms isPlainNumber accepts: a sign, a leading or trailing point, and an exponent with
    // either case of e.
    for (const auto* value : { "5", "-5.5", "+2.", ".5", "1e1", "2.5E-1", "123456.0", "1e-05" })
        EXPECT_TRUE (StoredState::isPlainNumber (value)) << value;

    // Unknown elements may hold any text; only the parameters' values are read as numbers.
    QuillonAudioProcessor p;
    // The Extra element's "nan" is never read as a number, so TRIM 5 is restored.
    restore (p, blockForParams ("<PARAM id=\"TRIM\" value=\"5.0\"/><Extra value=\"nan\"/>"));
    EXPECT_EQ (valuesOf (p).trim, 5.0f);

    // A processing instruction followed by text among the root's contents, and a stray non-ASCII
    // byte at the end; each refuses the block.
    for (const auto* params : { "<PARAM id=\"TRIM\" value=\"5.0\"/><?pi?>text",
                                "<PARAM id=\"TRIM\" value=\"5.0\"/>\xf0" })
    {
        QuillonAudioProcessor damaged;
        restore (damaged, blockForParams (params));
        EXPECT_EQ (valuesOf (damaged).trim, 0.0f) << params;
    }

    // Valid UTF-8 beyond ASCII is kept like any other text.
    QuillonAudioProcessor accented;
    // Non-ASCII text in an attribute of a known element still restores.
    restore (accented, blockForParams ("<PARAM id=\"TRIM\" value=\"5.0\" note=\"caf\xc3\xa9\"/>"));
    EXPECT_EQ (valuesOf (accented).trim, 5.0f);
}

// JUCE's XML reader recurses per level, expands entities from a DOCTYPE without limit and skips to
// the next ';' at an '&' it doesn't know: such markup is refused before it reads it. What it
// reads as written (comments, CDATA, references to characters, any spacing) still restores.
TEST (ProcessorState, MarkupIsRestoredOnlyWhenJucesReaderFollowsItAsWritten)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::string trim = "<PARAM id=\"TRIM\" value=\"5.0\"/>";
    const auto document = [&] (const std::string& params) { return declaration + "<Parameters>" + params + "</Parameters>"; };

    struct Case { std::string text; bool restores; };

    // Cases that restore: comments, single quotes, any spacing, the five predefined entities,
    // decimal and hex references with leading zeros up to the top code point, CDATA, and anything
    // after the root's closing tag. Refused: DOCTYPE or ELEMENT declarations, unknown or bare &,
    // references to zero, a surrogate, beyond the top or with too many digits, empty hex, a
    // missing ';', a space after '<', an unquoted attribute and an unclosed element.
    const Case cases[] = {
        { document ("<!-- a note -->" + trim), true },
        { declaration + "<!-- a note --> <Parameters>" + trim + "</Parameters>", true },
        { document ("<PARAM id='TRIM' value='5.0'/>"), true },
        { document ("<PARAM\n id = \"TRIM\"\tvalue=\"5.0\" />"), true },
        { document ("<PARAM id=\"TRIM\" value=\"5.0\" note=\"a&amp;b&LT;&quot;&apos;&gt;&#65;&#x42;&#X10FFFF;&#000000000065;\"/>"), true },
        { document ("<Extra><![CDATA[<not markup & ]]>text &gt; more</Extra>" + trim), true },
        { document (trim) + "<!DOCTYPE x [<!ENTITY a \"&a;\">]>&a;", true },
        { declaration + "<!DOCTYPE Parameters><Parameters>" + trim + "</Parameters>", false },
        { document ("<!ELEMENT x ANY>" + trim), false },
        { document ("<PARAM id=\"TRIM\" value=\"5.0\" note=\"&unknown;\"/>"), false },
        { document ("<PARAM id=\"TRIM\" value=\"5.0\" note=\"AT&T\"/>"), false },
        { document (trim + "&#0;"), false },
        { document (trim + "&#xD800;"), false },
        { document (trim + "&#x110000;"), false },
        { document (trim + "&#1234567890123;"), false },
        { document (trim + "&#x;"), false },
        { document (trim + "&#65"), false },
        { document ("< PARAM id=\"TRIM\" value=\"5.0\"/>"), false },
        { document ("<PARAM id=TRIM value=\"5.0\"/>"), false },
        { document ("<PARAM id=\"TRIM\" value=\"5.0\"/><Extra"), false },
    };

    for (const auto& c : cases)
    {
        QuillonAudioProcessor p;
        restore (p, blockFor (c.text));
        // TRIM becomes 5 only when the block is read.
        EXPECT_EQ (valuesOf (p).trim, c.restores ? 5.0f : 0.0f) << c.text;
    }
}

// JUCE keeps both attributes of one name in the tree: the parameter takes the first, and the
// next saved state holds the last, so the session would come back changed. Such XML is no XML.
TEST (ProcessorState, AnElementWithTwoAttributesOfOneNameRefusesTheWholeBlock)
{
    // Duplicates of value, of id, and one inside a child of an unknown element; each must leave a
    // new processor's values.
    for (const auto* params : { "<PARAM id=\"OUT\" value=\"-3.5\" value=\"4242.0\"/>",
                                "<PARAM id=\"SERIAL\" id=\"OUT\" value=\"-3.5\"/>",
                                "<PARAM id=\"OUT\" value=\"-3.5\"/><Extra a=\"1\"><Inner b=\"2\" b=\"2\"/></Extra>" })
    {
        QuillonAudioProcessor p;
        restore (p, blockForParams (params));
        EXPECT_EQ (valuesOf (p), (Values { 0.0f, 0.0f, 123456.0f })) << params;
    }
}

// The limit holds for the text that is read as well, also for what the save leaves out, such as
// comments: reading costs what the text holds.
TEST (ProcessorState, TextUpToTheLongestIsRestoredEvenWhereTheSaveDropsIt)
{
    // Builds a document of exactly length bytes by padding a comment with 'x'. length must cover
    // the two fixed parts, or the size_t subtraction wraps.
    const auto withComment = [] (size_t length)
    {
        const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters><!-- ";
        const std::string end = " --><PARAM id=\"TRIM\" value=\"5.0\"/></Parameters>";
        return start + std::string (length - start.size() - end.size(), 'x') + end;
    };

    // One document at exactly longestText bytes and one a single byte beyond it.
    const std::pair<std::string, bool> cases[] = {
        { withComment (StoredState::longestText), true },
        { withComment (StoredState::longestText + 1), false },
    };

    for (const auto& [text, restores] : cases)
    {
        QuillonAudioProcessor p;
        restore (p, blockFor (text));
        EXPECT_EQ (valuesOf (p).trim, restores ? 5.0f : 0.0f) << text.size() << " bytes";
    }
}

// A block is read only when the block that the next save writes would be read in turn: the limit
// on the text's length holds for the save as well, which writes the parameters' values, adds the
// elements of those the block leaves out and escapes what it must. The longest block that is read
// saves as one near the limit, which a new instance reads and saves again byte for byte.
TEST (ProcessorState, TheLongestBlockThatIsReadSavesAsOneThatIsReadAgain)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // All three parameters, so the save adds no elements for this block.
    const std::string allParams = "<PARAM id=\"OUT\" value=\"1.0\"/><PARAM id=\"SERIAL\" value=\"42.0\"/><PARAM id=\"TRIM\" value=\"5.0\"/>";
    const auto repeated = [] (const std::string& text, size_t count)
    {
        std::string result;

        for (size_t i = 0; i < count; ++i)
            result += text;

        return result;
    };

    struct Case
    {
        const char* name;
        std::function<std::string (size_t)> withNoteOf;
    };

    // Three ways a note's saved form can differ. Plain letters save as read. TRIM alone makes the
    // save add OUT and SERIAL elements. Each double quote inside a single-quoted attribute saves
    // as the six-character &quot;.
    const Case cases[] = {
        { "every parameter and a note of plain letters",
          [&] (size_t n) { return declaration + "<Parameters>" + allParams + "<Extra note=\"" + std::string (n, 'x') + "\"/></Parameters>"; } },
        { "TRIM alone with a note of accented letters",
          [&] (size_t n) { return declaration + "<Parameters><PARAM id=\"TRIM\" value=\"5.0\" note=\"" + repeated ("\xc3\xa9", n) + "\"/></Parameters>"; } },
        { "every parameter and a note of double quotes",
          [&] (size_t n) { return declaration + "<Parameters>" + allParams + "<Extra note='" + std::string (n, '"') + "'/></Parameters>"; } },
    };

    // The most that one character of a note can add to the save: "&quot;" or "&#233;".
    constexpr int widestEscape = 6;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A block counts as read when TRIM became 5.
        const auto isRead = [&] (size_t noteLength)
        {
            QuillonAudioProcessor p;
            restore (p, blockFor (c.withNoteOf (noteLength)));
            return valuesOf (p).trim == 5.0f;
        };

        // Binary search that keeps isRead (read) true and isRead (refused) false. Each step halves
        // the gap, and it ends with read as the longest note whose block is read.
        size_t read = 0, refused = StoredState::longestText;
        ASSERT_TRUE (isRead (read));
        ASSERT_FALSE (isRead (refused));

        while (refused - read > 1)
        {
            const auto middle = (read + refused) / 2;
            (isRead (middle) ? read : refused) = middle;
        }

        QuillonAudioProcessor first;
        restore (first, blockFor (c.withNoteOf (read)));
        juce::MemoryBlock saved;
        first.getStateInformation (saved);

        // The saved text's length, without the 9 bytes of header and closing zero.
        const auto savedTextLength = (int) saved.getSize() - 9;
        EXPECT_LE (savedTextLength, StoredState::longestText);
        // The longest readable block saves just under the limit: it is short by less than three
        // value texts of widestValueText plus one escape.
        EXPECT_GT (savedTextLength, StoredState::longestText - 3 * StoredState::widestValueText - widestEscape);

        QuillonAudioProcessor second;
        restore (second, saved);
        EXPECT_EQ (valuesOf (second), valuesOf (first));

        juce::MemoryBlock resaved;
        second.getStateInformation (resaved);
        EXPECT_EQ (resaved, saved);
    }
}

// The save writes the value that each parameter holds. For every value that they can hold, that
// text restores exactly the same value, so a saved block restores and saves again byte for byte,
// and it is never wider than the width that a block's save is measured with.
TEST (ProcessorState, EveryValueOfTheParametersSavesAsATextThatRestoresItExactly)
{
    // Two processors reused for every value: one sets and saves, the other restores and saves
    // again.
    QuillonAudioProcessor saving, restoring;

    // Returns an empty string when the value restores exactly, saves again byte for byte and its
    // text fits widestValueText; otherwise it names the first problem found.
    const auto problemWith = [&] (const char* id, float plainValue) -> std::string
    {
        setParameter (saving, id, plainValue);
        juce::MemoryBlock saved, resaved;
        saving.getStateInformation (saved);
        restore (restoring, saved);
        restoring.getStateInformation (resaved);

        // The value the parameter holds after setParameter, not the one asked for, is what must
        // come back.
        const auto held = saving.parameters.getRawParameterValue (id)->load();

        if (restoring.parameters.getRawParameterValue (id)->load() != held)
            return "restored another value";

        if (resaved != saved)
            return "saved again as " + xmlTextOf (resaved).toStdString();

        // Reads the value text back from the saved XML to measure its width.
        const auto xml = juce::parseXML (xmlTextOf (saved));
        const auto text = xml->getChildByAttribute ("id", id)->getStringAttribute ("value");

        if (text.length() > StoredState::widestValueText)
            return "saved as " + text.toStdString() + ", wider than " + std::to_string (StoredState::widestValueText);

        return {};
    };

    // 4801 values each for TRIM and OUT, from -24 up to 24 (4800 × 0.01 = 48) in steps of 0.01.
    for (int step = 0; step <= 4800; ++step)
        for (const auto* id : { "TRIM", "OUT" })
            ASSERT_EQ (problemWith (id, -24.0f + 0.01f * (float) step), "") << id << " at step " << step;

    // A stride of 997 checks about a thousand serials spread over the range. It ends at 999991
    // (997 × 1003), so 1000000 itself is checked separately.
    for (int serial = 0; serial < 1000000; serial += 997)
        ASSERT_EQ (problemWith ("SERIAL", (float) serial), "") << serial;

    ASSERT_EQ (problemWith ("SERIAL", 1000000.0f), "");
}
