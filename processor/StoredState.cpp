#include "StoredState.h"

#include "XmlMarkupScan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace StoredState
{
    namespace
    {
        const juce::Identifier idProperty ("id"), valueProperty ("value"), paramType ("PARAM");

        juce::StringArray parameterIds (const juce::AudioProcessorValueTreeState& parameters)
        {
            juce::StringArray ids;

            for (auto* parameter : parameters.processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    ids.add (ranged->getParameterID());

            return ids;
        }

        /** The element that the parameter tree reads a parameter from, and writes its value into:
            the last one directly under the root whose "id" is the parameter's, of whatever type.
        */
        juce::ValueTree elementNaming (const juce::ValueTree& tree, const juce::String& id)
        {
            for (auto i = tree.getNumChildren(); --i >= 0;)
                if (tree.getChild (i).getProperty (idProperty).toString() == id)
                    return tree.getChild (i);

            return {};
        }

        template <typename ValueForId>
        void setValues (juce::ValueTree& tree, const juce::StringArray& ids, ValueForId valueFor)
        {
            for (const auto& id : ids)
                if (auto element = elementNaming (tree, id); element.isValid())
                    element.setProperty (valueProperty, valueFor (id), nullptr);
        }

        void writeTree (const juce::ValueTree& tree, juce::MemoryBlock& block)
        {
            if (const auto xml = tree.createXml())
                juce::AudioProcessor::copyXmlToBinary (*xml, block);
        }

        //==============================================================================
        // JUCE's own check lets through a lead byte followed by bytes that are no continuation
        // bytes, a zero byte among them, and its reader then steps over the end of the text.
        bool isWellFormedUtf8 (const char* text, size_t length) noexcept
        {
            const auto* p = reinterpret_cast<const std::uint8_t*> (text);
            const auto* const end = p + length;

            while (p < end)
            {
                const auto lead = *p++;

                if (lead < 0x80)
                    continue;

                int continuations = 0;
                std::uint8_t lowest = 0x80, highest = 0xbf;

                if (lead >= 0xc2 && lead <= 0xdf)       continuations = 1;
                else if (lead == 0xe0)                  continuations = 2, lowest = 0xa0;
                else if (lead == 0xed)                  continuations = 2, highest = 0x9f;
                else if (lead >= 0xe1 && lead <= 0xef)  continuations = 2;
                else if (lead == 0xf0)                  continuations = 3, lowest = 0x90;
                else if (lead == 0xf4)                  continuations = 3, highest = 0x8f;
                else if (lead >= 0xf1 && lead <= 0xf3)  continuations = 3;
                else                                    return false;

                if (end - p < continuations || *p < lowest || *p > highest)
                    return false;

                for (int i = 1; i < continuations; ++i)
                    if (p[i] < 0x80 || p[i] > 0xbf)
                        return false;

                p += continuations;
            }

            return true;
        }

        /** False when the XML text (up to its length field or its first zero byte) is longer than
            longestText, is not valid UTF-8 (JUCE's reader then reads beyond the text), or has
            markup that XmlMarkupScan refuses. A block too short to hold a text is left to JUCE's
            reader, which refuses it.
        */
        bool isSafeToParse (const void* data, int sizeInBytes) noexcept
        {
            if (data == nullptr || sizeInBytes <= 8)
                return true;

            // The length field as JUCE's reader takes it.
            const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

            if (textLength <= 0)
                return true;

            const auto* text = static_cast<const char*> (data) + 8;
            const auto available = strnlen (text, (size_t) std::min (textLength, sizeInBytes - 8));

            return available <= (size_t) longestText
                && isWellFormedUtf8 (text, available)
                && XmlMarkupScan::isSafeToRead (text, available);
        }

        /** The tree of an element with every attribute kept as the text it was. JUCE's own
            conversion decodes an attribute named "base64:..." into a block of the size that its
            text declares, and such a binary value would pass for a number. Invalid when an
            element has two attributes of one name: the parameters would take the first, and the
            next save the last.
        */
        juce::ValueTree treeFromXml (const juce::XmlElement& element)
        {
            juce::ValueTree tree (element.getTagName());
            const auto numAttributes = element.getNumAttributes();

            for (int i = 0; i < numAttributes; ++i)
                tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);

            // setProperty replaces a property of the same name.
            if (tree.getNumProperties() != numAttributes)
                return {};

            // A tree keeps no text, as JUCE's conversion keeps none.
            for (auto* child : element.getChildIterator())
            {
                if (child->isTextElement())
                    continue;

                const auto childTree = treeFromXml (*child);

                if (! childTree.isValid())
                    return {};

                tree.appendChild (childTree, nullptr);
            }

            return tree;
        }

        /** JUCE would take "nan" as a value, and a huge exponent overflows its number reader. */
        bool valuesArePlainNumbers (const juce::ValueTree& tree, const juce::StringArray& ids)
        {
            for (const auto& child : tree)
                if (ids.contains (child.getProperty (idProperty).toString()))
                    if (const auto* value = child.getPropertyPointer (valueProperty))
                        if (! isPlainNumber (value->toString()))
                            return false;

            return true;
        }

        /** The parameter tree would reset a parameter that the stored state doesn't name to its
            default; a partial state leaves such a parameter as it is.
        */
        void addMissingParameters (juce::ValueTree& tree, const juce::StringArray& ids,
                                   const juce::AudioProcessorValueTreeState& parameters)
        {
            for (const auto& id : ids)
                if (! elementNaming (tree, id).isValid())
                    tree.appendChild (juce::ValueTree (paramType, { { idProperty, id },
                                                                    { valueProperty, parameters.getRawParameterValue (id)->load() } }),
                                      nullptr);
        }

        /** The next save differs from the tree only in the values it writes. With those at their
            widest, a tree that fits here saves as a block that is read again, and whose own save
            measures the same.
        */
        bool fitsWhenSaved (const juce::ValueTree& tree, const juce::StringArray& ids)
        {
            auto widest = tree.createCopy();
            const auto widestValue = juce::String::repeatedString ("0", widestValueText);
            setValues (widest, ids, [&] (const juce::String&) { return widestValue; });

            // The block is the text behind an 8-byte header, with a zero byte after it.
            juce::MemoryBlock block;
            writeTree (widest, block);
            return block.getSize() - 9 <= (size_t) longestText;
        }
    }

    //==============================================================================
    void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& block)
    {
        // The parameter tree writes a value back only when it notices a change, so the text of a
        // restored value would otherwise depend on what was restored before.
        auto state = parameters.copyState();
        setValues (state, parameterIds (parameters), [&] (const juce::String& id)
        {
            return (double) parameters.getRawParameterValue (id)->load();
        });

        writeTree (state, block);
    }

    juce::ValueTree read (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters)
    {
        if (! isSafeToParse (data, sizeInBytes))
            return {};

        const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

        if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
            return {};

        auto tree = treeFromXml (*xml);
        const auto ids = parameterIds (parameters);

        if (! (tree.isValid() && valuesArePlainNumbers (tree, ids)))
            return {};

        addMissingParameters (tree, ids, parameters);

        if (! fitsWhenSaved (tree, ids))
            return {};

        return tree;
    }

    bool isPlainNumber (const juce::String& text)
    {
        constexpr int longestNumber = 64;
        constexpr int longestExponent = 3;

        if (text.length() > longestNumber)
            return false;

        auto p = text.getCharPointer();
        const auto skipDigits = [&p]
        {
            int count = 0;

            for (; *p >= '0' && *p <= '9'; ++p)
                ++count;

            return count;
        };

        if (*p == '+' || *p == '-')
            ++p;

        auto mantissaDigits = skipDigits();

        if (*p == '.')
        {
            ++p;
            mantissaDigits += skipDigits();
        }

        if (mantissaDigits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '+' || *p == '-')
                ++p;

            const auto exponentDigits = skipDigits();

            if (exponentDigits == 0 || exponentDigits > longestExponent)
                return false;
        }

        return p.isEmpty() && std::isfinite (text.getDoubleValue());
    }
}
