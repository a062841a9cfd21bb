/*
 * Builds state chunks byte by byte. processorBlock wraps XML text in a header, a length and a zero
 * byte. TreeWriter emits the ValueTree and var stream pieces, and withTrailer appends the
 * wrapper's trailer around such a tree. xmlCase, readCase and treeCase pair each chunk with the
 * parameter values and bypass it is expected to produce. blockCases and trailerCases join into
 * hostileCases, and seedChunks filters that table by size and adds smaller shapes and ordinary
 * states.
 */
#include "StateChunks.h"

#include "processor/XmlMarkupScan.h"

#include <cctype>

namespace StateChunks
{
    namespace
    {
        // Every document built here starts with this declaration, trailing space included.
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
        // These elements hold restorableValues' numbers, written in the order OUT, SERIAL, TRIM.
        const std::string restorableParams = "<PARAM id=\"OUT\" value=\"-3.5\"/><PARAM id=\"SERIAL\" value=\"4242.0\"/>"
                                             "<PARAM id=\"TRIM\" value=\"6.0\"/>";
        // This text is both the private tree's type name at its start and the trailer's closing
        // bytes.
        const std::string trailerMagic = "JUCEPrivateData";

        // Writes the low numBytes bytes, least significant first; 0x1234 with numBytes 4 gives 34
        // 12 00 00. Callers pass at most 8.
        void appendLittleEndian (Bytes& bytes, std::uint64_t value, int numBytes)
        {
            for (int i = 0; i < numBytes; ++i)
                bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
        }

        /** JUCE's ValueTree and var stream forms, written as its OutputStream writes them. */
        struct TreeWriter
        {
            Bytes bytes;

            // Writes a string's bytes and a terminating zero, so "Bypass" takes 7 bytes.
            TreeWriter& text (const std::string& s)
            {
                bytes.insert (bytes.end(), s.begin(), s.end());
                bytes.push_back (0);
                return *this;
            }

            // Writes a length byte, then the value in that many little-endian bytes, using as few
            // as possible: 300 (0x12C) gives 02 2C 01, 0 gives just 00, and largestCount gives 04
            // FF FF FF 7F.
            TreeWriter& count (std::uint32_t value)
            {
                int numBytes = 0;

                for (auto v = value; v > 0; v >>= 8)
                    ++numBytes;

                bytes.push_back (static_cast<std::uint8_t> (numBytes));
                appendLittleEndian (bytes, value, numBytes);
                return *this;
            }

            TreeWriter& byte (std::uint8_t b)
            {
                bytes.push_back (b);
                return *this;
            }

            // A var's size, one byte, followed by its single marker byte: 2 for true, 3 for false.
            TreeWriter& boolean (bool value)      { return count (1).byte (value ? 2 : 3); }
        };

        // Markers for hand-written var values. In "the bypass as an integer" the size 5 covers the
        // marker plus four value bytes.
        enum Marker : std::uint8_t { intMarker = 1, stringMarker = 5, arrayMarker = 7, binaryMarker = 8 };

        constexpr std::uint32_t largestCount = 0x7fffffff;

        // Starts a tree with its type name and property count. Callers then write each property as
        // a name followed by a var, and finish with the child count.
        TreeWriter privateTreeStart (std::uint32_t numProperties)
        {
            TreeWriter tree;
            tree.text (trailerMagic).count (numProperties);
            return tree;
        }

        Bytes restorableBlock()
        {
            return processorBlock (restorableXml());
        }

        // The trailer follows the restorable block, so the parameters are expected to be restored.
        // The expected bypass is false unless the case passes true.
        Case treeCase (const std::string& name, const Bytes& tree, bool bypass = false)
        {
            return { name, withTrailer (restorableBlock(), tree), restorableValues, bypass };
        }

        // Neither values nor bypass: the block is expected to be refused, and no trailer follows
        // it.
        Case xmlCase (const std::string& name, const std::string& xml)
        {
            return { name, processorBlock (xml), std::nullopt, std::nullopt };
        }

        // The block is expected to be read, giving restorableValues unless the case passes others.
        Case readCase (const std::string& name, const std::string& xml, ParameterValues values = restorableValues)
        {
            return { name, processorBlock (xml), values, std::nullopt };
        }

        std::string repeated (const std::string& text, std::size_t count)
        {
            std::string result;

            for (std::size_t i = 0; i < count; ++i)
                result += text;

            return result;
        }

        /** The parameters' elements and an unknown element with an attribute that holds the text. */
        std::string withUnknownAttribute (const std::string& params, const std::string& text, char quote = '"')
        {
            // The quote character can be chosen, so a single-quoted attribute can hold double
            // quotes.
            return declaration + "<Parameters>" + params + "<Extra note=" + quote + text + quote + "/></Parameters>";
        }

        /** A document of the given length: the text between the two ends is filled with 'x'. */
        std::string filledTo (std::size_t length, const std::string& start, const std::string& end)
        {
            // The length must be at least the two ends' combined size. The filler takes up the
            // rest, so the document is exactly length bytes.
            return start + std::string (length - start.size() - end.size(), 'x') + end;
        }

        std::string entityDocument (const std::string& declarations, const std::string& use)
        {
            // OUT and SERIAL are literal values. TRIM's value is the entity use, so reading TRIM
            // depends on how the entity expands.
            return declaration + "<!DOCTYPE Parameters [" + declarations + "]><Parameters>"
                 + "<PARAM id=\"OUT\" value=\"-3.5\"/><PARAM id=\"SERIAL\" value=\"4242.0\"/>"
                 + "<PARAM id=\"TRIM\" value=\"" + use + "\"/></Parameters>";
        }

        // l0 is "lol", and each of l1 to l9 holds ten references to the entity before it. &l9;
        // would therefore expand to 10^9 copies of "lol", about 3 GB, from a document of a few
        // hundred bytes.
        std::string billionLaughs()
        {
            std::string declarations = "<!ENTITY l0 \"lol\">";

            for (int i = 1; i < 10; ++i)
            {
                declarations += "<!ENTITY l" + std::to_string (i) + " \"";

                for (int j = 0; j < 10; ++j)
                    declarations += "&l" + std::to_string (i - 1) + ";";

                declarations += "\">";
            }

            return entityDocument (declarations, "&l9;");
        }

        // Each attribute is written as " aN=\"1\""; 100000 of them average about 11 bytes each,
        // roughly 1.1 MB on one element.
        std::string manyAttributes (int count)
        {
            std::string element = "<Extra";

            for (int i = 0; i < count; ++i)
                element += " a" + std::to_string (i) + "=\"1\"";

            return declaration + "<Parameters>" + restorableParams + element + "/></Parameters>";
        }

        // The root has no properties and one child. Each level adds a child "c" with no properties
        // and one child, and the innermost "c" has none, so depth + 1 children are nested.
        Bytes nestedChildren (int depth)
        {
            auto tree = privateTreeStart (0);
            tree.count (1);

            for (int i = 0; i < depth; ++i)
                tree.text ("c").count (0).count (1);

            return tree.text ("c").count (0).count (0).bytes;
        }

        // A single property, "Bypass", whose value is an array of one element, nested depth times
        // around a boolean true; the root then has no children.
        Bytes nestedArrays (int depth)
        {
            auto tree = privateTreeStart (1);
            tree.text ("Bypass");

            for (int i = 0; i < depth; ++i)
                tree.count (5).byte (arrayMarker).count (1);

            return tree.boolean (true).count (0).bytes;
        }

        // The declared property count matches the count written: boolean properties p0, p1 and
        // onward.
        Bytes manyProperties (int count)
        {
            auto tree = privateTreeStart (static_cast<std::uint32_t> (count));

            for (int i = 0; i < count; ++i)
                tree.text ("p" + std::to_string (i)).boolean (true);

            return tree.count (0).bytes;
        }
    }

    std::string restorableXml()
    {
        return declaration + "<Parameters>" + restorableParams + "</Parameters>";
    }

    Bytes processorBlock (const std::string& xmlText)
    {
        // The length field is the text's size, cut to 32 bits.
        return processorBlock (xmlText, static_cast<std::uint32_t> (xmlText.size()));
    }

    Bytes processorBlock (const std::string& xmlText, std::uint32_t lengthField)
    {
        // Four fixed header bytes, then the 4-byte length, the text and a zero byte, so a 10-byte
        // text makes a 19-byte block.
        Bytes block { 0x56, 0x43, 0x32, 0x21 };
        appendLittleEndian (block, lengthField, 4);
        block.insert (block.end(), xmlText.begin(), xmlText.end());
        block.push_back (0);
        return block;
    }

    Bytes privateTree (bool bypass)
    {
        // The tree the wrapper itself writes: one boolean property and no children.
        return privateTreeStart (1).text ("Bypass").boolean (bypass).count (0).bytes;
    }

    Bytes withTrailer (const Bytes& block, const Bytes& tree)
    {
        return withTrailer (block, tree, tree.size());
    }

    Bytes withTrailer (const Bytes& block, const Bytes& tree, std::uint64_t declaredTreeSize)
    {
        auto chunk = block;
        // The layout is eight zero bytes, the tree, its declared size as 8 bytes, then the 15-byte
        // magic. A 30-byte tree adds 8 + 30 + 8 + 15 = 61 bytes to the block.
        appendLittleEndian (chunk, 0, 8);
        chunk.insert (chunk.end(), tree.begin(), tree.end());
        appendLittleEndian (chunk, declaredTreeSize, 8);
        chunk.insert (chunk.end(), trailerMagic.begin(), trailerMagic.end());
        return chunk;
    }

    std::string xmlNestedTo (int levels)
    {
        std::string opening, closing;

        // The root counts as level 1, so levels - 1 elements are opened. xmlNestedTo (1) adds
        // none, and xmlNestedTo (4000) nests 3999 <n> elements.
        for (int level = 2; level <= levels; ++level)
        {
            opening += "<n>";
            closing += "</n>";
        }

        return declaration + "<Parameters>" + restorableParams + opening + closing + "</Parameters>";
    }

    std::vector<Case> blockCases()
    {
        // This tag is left open, so each case closes it itself, with "/>" or after another
        // attribute.
        const std::string trimAlone = "<PARAM id=\"TRIM\" value=\"6.0\"";
        // Each size is written before a dot at the start of a base64: attribute as the size its
        // binary data declares. Each is tried on an unknown element and on the root, giving six
        // read cases.
        const std::vector<std::string> declaredSizes { "100000000", "2147483647", "-1" };

        std::vector<Case> cases {
            // Markup that JUCE's reader would not follow safely.
            xmlCase ("an entity that expands into itself", entityDocument ("<!ENTITY a \"x&a;\">", "&a;")),
            xmlCase ("a billion laughs", billionLaughs()),
            xmlCase ("an external entity", entityDocument ("<!ENTITY e SYSTEM \"file:///etc/passwd\">", "&e;")),
            xmlCase ("elements nested 40,000 deep", xmlNestedTo (40000)),
            xmlCase ("elements nested 4,000 deep", xmlNestedTo (4000)),
            xmlCase ("elements nested one level too deep", xmlNestedTo (XmlMarkupScan::deepestNesting + 1)),
            xmlCase ("a UTF-8 lead byte that would take in the end of the text",
                     declaration + "<Parameters>" + restorableParams + "<Extra note=\"\xdb"),
            xmlCase ("a character reference cut off by the end of the text",
                     declaration + "<Parameters>" + restorableParams + "<Extra note=\"&#x"),
            xmlCase ("an undeclared entity that would skip to the next semicolon",
                     declaration + "<Parameters><Extra note=\"&x\"/>" + restorableParams + "<Extra note=\";\"/></Parameters>"),
            xmlCase ("a megabyte of attributes on one element", manyAttributes (100000)),
            { "elements nested as deep as may be read",
              withTrailer (processorBlock (xmlNestedTo (XmlMarkupScan::deepestNesting)), privateTree (false)), restorableValues, false },

            // Text within the limit whose save would grow beyond it: escaped, or with the elements
            // of the parameters that the block leaves out.
            xmlCase ("16,000 accented letters in an unknown attribute",
                     withUnknownAttribute (restorableParams, repeated ("\xc3\xa9", 16000))),
            xmlCase ("5,434 double quotes in a single-quoted attribute",
                     withUnknownAttribute (restorableParams, std::string (5434, '"'), '\'')),
            xmlCase ("TRIM alone with an unknown attribute that fills the text to 32,703 bytes",
                     filledTo (32703, declaration + "<Parameters>" + trimAlone + "/><Extra note=\"", "\"/></Parameters>")),
            xmlCase ("TRIM alone with a note that fills the text to 32 KiB",
                     filledTo (32 * 1024, declaration + "<Parameters>" + trimAlone + " note=\"", "\"/></Parameters>")),

            // Binary values are never decoded: neither into a block of the size they declare nor into
            // a parameter's value.
            readCase ("a PARAM whose only value is a binary one",
                      declaration + "<Parameters><PARAM id=\"OUT\" value=\"-3.5\"/><PARAM id=\"SERIAL\" base64:value=\"3.5555\"/>"
                      + "<PARAM id=\"TRIM\" value=\"6.0\"/></Parameters>",
                      { restorableValues.trim, restorableValues.out, 123456.0 }),
        };

        for (const auto& size : declaredSizes)
        {
            cases.push_back (readCase ("an unknown element with binary data that declares " + size + " bytes",
                                       declaration + "<Parameters>" + restorableParams + "<Extra base64:a=\"" + size + ".\"/></Parameters>"));
            cases.push_back (readCase ("a root with binary data that declares " + size + " bytes",
                                       declaration + "<Parameters base64:z=\"" + size + ".QUJD\">" + restorableParams + "</Parameters>"));
        }

        return cases;
    }

    std::vector<Case> trailerCases()
    {
        return {
            // The wrapper's private tree, behind a block that is read.
            treeCase ("an array that claims 2^31 - 1 elements",
                      privateTreeStart (1).text ("Bypass").count (6).byte (arrayMarker).count (largestCount).count (0).bytes),
            treeCase ("a binary value that claims 2^31 bytes",
                      privateTreeStart (1).text ("Bypass").count (largestCount).byte (binaryMarker).count (0).bytes),
            treeCase ("a string value that claims 2^31 bytes",
                      privateTreeStart (1).text ("Bypass").count (largestCount).byte (stringMarker).count (0).bytes),
            treeCase ("a tree that claims 2^31 - 1 properties",
                      privateTreeStart (largestCount).text ("Bypass").boolean (true).count (0).bytes),
            treeCase ("a tree that claims 2^31 - 1 children", privateTreeStart (0).count (largestCount).bytes),
            treeCase ("children nested 60,000 deep", nestedChildren (60000)),
            treeCase ("arrays nested 60,000 deep", nestedArrays (60000)),
            treeCase ("300,000 properties", manyProperties (300000)),
            treeCase ("a property name beyond ASCII",
                      privateTreeStart (1).text ("Bypa\xff").boolean (true).count (0).bytes),
            treeCase ("a bypass beside a child", privateTreeStart (1).text ("Bypass").boolean (true)
                                                     .count (1).text ("c").count (0).count (0).bytes),
            treeCase ("the bypass as an integer", privateTreeStart (1).text ("Bypass").count (5).byte (intMarker)
                                                      .byte (1).byte (0).byte (0).byte (0).count (0).bytes,
                      true),
            treeCase ("the plug-in's own chunk", privateTree (true), true),

            // The trailer is read before the block, and stands even when the block is refused.
            { "a refused block before a trailer that turns the bypass off",
              withTrailer (processorBlock (entityDocument ("<!ENTITY e \"6.0\">", "&e;")), privateTree (false)),
              std::nullopt, false },
        };
    }

    std::vector<Case> hostileCases()
    {
        // Block cases come first and trailer cases follow, each in its own order.
        auto cases = blockCases();

        for (auto& c : trailerCases())
            cases.push_back (std::move (c));

        return cases;
    }

    std::vector<Bytes> seedChunks (std::size_t largest)
    {
        std::vector<Bytes> seeds;

        // The table's large cases are dropped when they exceed largest; the loop below adds the
        // same shapes at a hundredth of their depth or count.
        for (const auto& hostile : hostileCases())
            if (hostile.chunk.size() <= largest)
                seeds.push_back (hostile.chunk);

        // The large shapes of the table, at sizes that fit.
        for (const auto& tree : { nestedChildren (600), nestedArrays (600), manyProperties (300) })
            seeds.push_back (withTrailer (restorableBlock(), tree));

        seeds.push_back (processorBlock (xmlNestedTo (400)));
        seeds.push_back (processorBlock (manyAttributes (1000)));

        // States as the plug-in writes them, and as hosts or hands may have changed them.
        const std::string defaultXml = declaration + "<Parameters><PARAM id=\"OUT\" value=\"0.0\"/>"
                                       "<PARAM id=\"SERIAL\" value=\"123456.0\"/><PARAM id=\"TRIM\" value=\"0.0\"/></Parameters>";
        // A hand edit: a comment, a lowercase root with a version, TRIM first with an integer
        // text, an unknown element with entity, character reference, CDATA and text, and an OUT
        // without a value.
        const std::string editedXml = declaration + "<!-- edited --><parameters version=\"2\"><PARAM id=\"TRIM\" value=\"30\"/>"
                                      "<Extra note=\"caf\xc3\xa9 &amp; &#65;\"><![CDATA[x]]>text</Extra><PARAM id=\"OUT\"/></parameters>";

        // Each state appears three ways: bare, with a trailer that turns the bypass off, and with
        // one that turns it on.
        for (const auto& xml : { defaultXml, restorableXml(), editedXml })
        {
            seeds.push_back (processorBlock (xml));
            seeds.push_back (withTrailer (processorBlock (xml), privateTree (false)));
            seeds.push_back (withTrailer (processorBlock (xml), privateTree (true)));
        }

        return seeds;
    }

    std::string testNameFor (const std::string& caseName)
    {
        std::string name;

        // The cast keeps bytes above 127 from reaching isalnum as negative values. Spaces and
        // punctuation drop out, so "a billion laughs" becomes "abillionlaughs".
        for (const auto c : caseName)
            if (std::isalnum (static_cast<unsigned char> (c)))
                name += c;

        return name;
    }
}
