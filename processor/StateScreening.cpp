#include "StateScreening.h"

#include <cmath>
#include <cstdint>
#include <algorithm>

namespace StateScreening
{
    bool isSafeToParse (const void* data, int sizeInBytes) noexcept
    {
        if (data == nullptr || sizeInBytes <= 8)
            return true;

        const auto* bytes = static_cast<const char*> (data);
        std::uint32_t textLength = 0;

        for (int i = 0; i < 4; ++i)
            textLength |= (std::uint32_t) (std::uint8_t) bytes[4 + i] << (8 * i);

        if ((std::int32_t) textLength <= 0)
            return true;

        const auto* text = bytes + 8;
        const auto available = (int) std::min ((std::int64_t) textLength, (std::int64_t) sizeInBytes - 8);

        if (! juce::CharPointer_UTF8::isValidString (text, available))
            return false;

        for (int i = 1; i + 1 < available && text[i] != 0; ++i)
            if (text[i] == '<' && text[i + 1] == '?')
                return false;

        return true;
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

    bool valuesArePlainNumbers (const juce::ValueTree& state, const juce::StringArray& ids)
    {
        for (const auto& child : state)
        {
            if (! ids.contains (child.getProperty ("id").toString()))
                continue;

            if (const auto* value = child.getPropertyPointer ("value"))
                if (! isPlainNumber (value->toString()))
                    return false;
        }

        return true;
    }
}
