#include "StateChunks.h"

namespace StateChunks
{
    namespace
    {
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
        const std::string restorableParams = "<PARAM id=\"OUT\" value=\"-3.5\"/><PARAM id=\"SERIAL\" value=\"4242.0\"/>"
                                             "<PARAM id=\"TRIM\" value=\"6.0\"/>";
        const std::string trailerMagic = "JUCEPrivateData";

        void appendLittleEndian (Bytes& bytes, std::uint64_t value, int numBytes)
        {
            for (int i = 0; i < numBytes; ++i)
                bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
        }

        /** JUCE's ValueTree and var stream forms, written as its OutputStream writes them. */
        struct TreeWriter
        {
            Bytes bytes;

            TreeWriter& text (const std::string& s)
            {
                bytes.insert (bytes.end(), s.begin(), s.end());
                bytes.push_back (0);
                return *this;
            }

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

            TreeWriter& boolean (bool value)      { return count (1).byte (value ? 2 : 3); }
        };

        TreeWriter privateTreeStart (std::uint32_t numProperties)
        {
            TreeWriter tree;
            tree.text (trailerMagic).count (numProperties);
            return tree;
        }
    }

    std::string restorableXml()
    {
        return declaration + "<Parameters>" + restorableParams + "</Parameters>";
    }

    Bytes processorBlock (const std::string& xmlText)
    {
        return processorBlock (xmlText, static_cast<std::uint32_t> (xmlText.size()));
    }

    Bytes processorBlock (const std::string& xmlText, std::uint32_t lengthField)
    {
        Bytes block { 0x56, 0x43, 0x32, 0x21 };
        appendLittleEndian (block, lengthField, 4);
        block.insert (block.end(), xmlText.begin(), xmlText.end());
        block.push_back (0);
        return block;
    }

    Bytes privateTree (bool bypass)
    {
        return privateTreeStart (1).text ("Bypass").boolean (bypass).count (0).bytes;
    }

    Bytes withTrailer (const Bytes& block, const Bytes& tree)
    {
        return withTrailer (block, tree, tree.size());
    }

    Bytes withTrailer (const Bytes& block, const Bytes& tree, std::uint64_t declaredTreeSize)
    {
        auto chunk = block;
        appendLittleEndian (chunk, 0, 8);
        chunk.insert (chunk.end(), tree.begin(), tree.end());
        appendLittleEndian (chunk, declaredTreeSize, 8);
        chunk.insert (chunk.end(), trailerMagic.begin(), trailerMagic.end());
        return chunk;
    }
}
