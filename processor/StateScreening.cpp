/*
 * Screens a stored binary state block before and after JUCE parses it. isSafeToParse reads a
 * little-endian 32-bit text length at byte 4 and takes the XML text from byte 8, up to that
 * length, the block's end or the first zero byte. It refuses text that is over-long, is ill-formed
 * UTF-8, or holds a processing instruction past its start, then leaves the markup to
 * XmlMarkupScan. The tree checks walk a parsed ValueTree: attributesAreUnique recurses through
 * every element, and valuesArePlainNumbers tests only direct children, using isPlainNumber.
 */
#include "StateScreening.h"

#include "XmlMarkupScan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace StateScreening
{
    namespace
    {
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

                // Leads 0x80 to 0xc1 and 0xf5 upwards are refused. Narrowing the first
                // continuation's range refuses overlong forms after 0xe0 and 0xf0, surrogates
                // after 0xed, and code points above U+10FFFF after 0xf4.
                if (lead >= 0xc2 && lead <= 0xdf)       continuations = 1;
                else if (lead == 0xe0)                  continuations = 2, lowest = 0xa0;
                else if (lead == 0xed)                  continuations = 2, highest = 0x9f;
                else if (lead >= 0xe1 && lead <= 0xef)  continuations = 2;
                else if (lead == 0xf0)                  continuations = 3, lowest = 0x90;
                else if (lead == 0xf4)                  continuations = 3, highest = 0x8f;
                else if (lead >= 0xf1 && lead <= 0xf3)  continuations = 3;
                else                                    return false;

                // The length test comes first, so *p is never read past the end when the text
                // stops inside a sequence. Later continuations need only the plain 0x80 to 0xbf
                // range.
                if (end - p < continuations || *p < lowest || *p > highest)
                    return false;

                for (int i = 1; i < continuations; ++i)
                    if (p[i] < 0x80 || p[i] > 0xbf)
                        return false;

                p += continuations;
            }

            return true;
        }
    }

    bool isSafeToParse (const void* data, int sizeInBytes) noexcept
    {
        // A block of eight bytes or fewer has no text to screen, so it is passed on to the reader.
        if (data == nullptr || sizeInBytes <= 8)
            return true;

        const auto* bytes = static_cast<const char*> (data);
        std::uint32_t textLength = 0;

        for (int i = 0; i < 4; ++i)
            textLength |= (std::uint32_t) (std::uint8_t) bytes[4 + i] << (8 * i);

        // A length with its top bit set reads as negative here and, like zero, is treated as
        // having no text.
        if ((std::int32_t) textLength <= 0)
            return true;

        const auto* text = bytes + 8;
        // Example: a length field of 100 in a 60-byte block limits the scan to 52 bytes, and a
        // zero byte before that ends it sooner.
        const auto available = (int) strnlen (text, (size_t) std::min ((std::int64_t) textLength, (std::int64_t) sizeInBytes - 8));

        if (available > longestText || ! isWellFormedUtf8 (text, (size_t) available))
            return false;

        // The scan starts at 1, so the declaration at offset 0 is allowed.
        for (int i = 1; i + 1 < available; ++i)
            if (text[i] == '<' && text[i + 1] == '?')
                return false;

        return XmlMarkupScan::isSafeToRead (text, (size_t) available);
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

            // A longer exponent is refused before getDoubleValue runs. A three-digit one such as
            // 1e400 is left to the finiteness test below.
            if (exponentDigits == 0 || exponentDigits > longestExponent)
                return false;
        }

        // Nothing may follow the number, so "1.5x" is refused.
        return p.isEmpty() && std::isfinite (text.getDoubleValue());
    }

    bool attributesAreUnique (const juce::ValueTree& state)
    {
        // Identifiers are pooled: two equal names share one text, so sorting the texts' addresses
        // brings repeated names together.
        std::vector<const void*> names;
        names.reserve ((size_t) state.getNumProperties());

        for (int i = 0; i < state.getNumProperties(); ++i)
            names.push_back (state.getPropertyName (i).getCharPointer().getAddress());

        std::sort (names.begin(), names.end());

        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return false;

        for (const auto& child : state)
            if (! attributesAreUnique (child))
                return false;

        return true;
    }

    bool valuesArePlainNumbers (const juce::ValueTree& state, const juce::StringArray& ids)
    {
        for (const auto& child : state)
        {
            // Elements whose id is not listed are skipped, and a listed element without a "value"
            // passes.
            if (! ids.contains (child.getProperty ("id").toString()))
                continue;

            if (const auto* value = child.getPropertyPointer ("value"))
                if (! isPlainNumber (value->toString()))
                    return false;
        }

        return true;
    }
}
