/*
 * Walks a text once, before JUCE's XML reader sees it, and accepts only an optional leading
 * processing instruction, spaces and comments, then one root element whose tags, quoted attribute
 * values, character references, comments, CDATA sections and closing tags it can step over.
 * Scanner holds a position p that moves only forward toward a fixed end. Each skip helper either
 * advances p past what it accepts or returns false, and isSafe refuses the text at the first
 * false. openElements tracks how deeply elements are nested, and the count is capped at
 * deepestNesting.
 */
#include "XmlMarkupScan.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace XmlMarkupScan
{
    namespace
    {
        // The characters of names as JUCE's reader takes them below 128; beyond ASCII its
        // choice depends on the C library's locale, so no name here goes beyond ASCII.
        bool isNameCharacter (char c) noexcept
        {
            // A byte at or above 0x80 fails every range here whether char is signed or not, so a
            // name stops at the first such byte.
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        }

        bool isSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        int hexDigitValue (char c) noexcept
        {
            if (c >= '0' && c <= '9')  return c - '0';
            if (c >= 'a' && c <= 'f')  return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')  return c - 'A' + 10;
            return -1;
        }

        // Case-insensitive over ASCII, as JUCE's reader compares the named references.
        bool startsWithIgnoringCase (const char* text, const char* end, const char* prefix) noexcept
        {
            // Only the text is folded to lower case, so each prefix must be written in lower case,
            // as the five reference names are; reaching end first is a mismatch.
            for (; *prefix != 0; ++text, ++prefix)
            {
                if (text == end)
                    return false;

                const auto lower = (*text >= 'A' && *text <= 'Z') ? (char) (*text - 'A' + 'a') : *text;

                if (lower != *prefix)
                    return false;
            }

            return true;
        }

        bool isUnicodeScalarValue (std::uint64_t code) noexcept
        {
            // Refuses zero, the surrogates 0xD800 to 0xDFFF and anything above 0x10FFFF: &#55296;
            // is 0xD800 and fails.
            return code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
        }

        class Scanner
        {
        public:
            // end stops at the first zero byte within length, so nothing after such a byte is
            // examined.
            Scanner (const char* text, size_t length) noexcept
                : p (text), end (text + strnlen (text, length))
            {
            }

            bool isSafe() noexcept
            {
                // The declaration, like any processing instruction, may only open the text.
                if (startsWith ("<?") && ! skipPast ("?>", 2))
                    return false;

                // Any mix of spaces and complete comments may come before the root; an unclosed
                // comment refuses the text.
                for (;;)
                {
                    skipSpace();

                    if (! startsWith ("<!--"))
                        break;

                    if (! skipPast ("-->", 4))
                        return false;
                }

                // Empty text, or anything else before the root, is refused.
                if (! startsWith ("<"))
                    return false;

                int openElements = 0;

                for (;;)
                {
                    // p is at the '<' of a start tag.
                    if (openElements + 1 > deepestNesting)
                        return false;

                    bool hasContent = false;

                    if (! skipStartTag (hasContent))
                        return false;

                    // A root written as "<a/>" ends the scan at once, and whatever follows it is
                    // not examined.
                    if (hasContent)
                        ++openElements;
                    else if (openElements == 0)
                        return true;

                    if (! skipToNextStartTag (openElements))
                        return false;

                    // Zero here means the root's closing tag was reached; text after it is not
                    // examined.
                    if (openElements == 0)
                        return true;
                }
            }

        private:
            bool startsWith (const char* s) const noexcept
            {
                const auto n = std::strlen (s);
                return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
            }

            bool skipPast (const char* terminator, size_t offset) noexcept
            {
                const auto n = std::strlen (terminator);

                // offset is the opener's length, so the terminator can't overlap it: "<!---->"
                // closes at index 4, while "<!-->" stays open. On failure p is left where it was.
                for (auto* q = p + offset; q + n <= end; ++q)
                {
                    if (std::memcmp (q, terminator, n) == 0)
                    {
                        p = q + n;
                        return true;
                    }
                }

                return false;
            }

            void skipSpace() noexcept
            {
                while (p < end && isSpace (*p))
                    ++p;
            }

            bool skipName() noexcept
            {
                const auto* start = p;

                while (p < end && isNameCharacter (*p))
                    ++p;

                return p != start;
            }

            // At a '&': one of the references that JUCE's reader replaces by exactly its own
            // characters.
            bool skipReference() noexcept
            {
                ++p;

                // The five named references, matched case-insensitively, so "&AMP;" passes as
                // "&amp;" does.
                for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                {
                    if (startsWithIgnoringCase (p, end, name))
                    {
                        p += std::strlen (name);
                        return true;
                    }
                }

                if (p == end || *p != '#')
                    return false;

                ++p;
                const auto hex = p < end && (*p == 'x' || *p == 'X');
                const auto base = hex ? 16 : 10;
                // At most 8 hex or 12 decimal digits keep code within 0xFFFFFFFF or
                // 999,999,999,999, so the accumulation can't overflow 64 bits.
                const auto longest = hex ? 8 : 12;

                if (hex)
                    ++p;

                std::uint64_t code = 0;
                int digits = 0;

                for (; p < end && *p != ';'; ++p)
                {
                    const auto value = hex ? hexDigitValue (*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

                    // Any character before ';' that isn't a digit of the base refuses the
                    // reference.
                    if (value < 0 || ++digits > longest)
                        return false;

                    code = code * (std::uint64_t) base + (std::uint64_t) value;
                }

                // "&#x41;" gives 0x41 and passes; "&#x;" has no digits, "&#0;" is not a scalar
                // value, and a reference with no ';' before end is refused.
                if (p == end || digits == 0 || ! isUnicodeScalarValue (code))
                    return false;

                ++p;
                return true;
            }

            // At the '<' of a start tag: the name, the attributes with quoted values, and the
            // end of the tag, which is either "/>" or a '>' that opens the element's content.
            bool skipStartTag (bool& hasContent) noexcept
            {
                ++p;

                // The tag name is required; "< a>" and "<>" are refused.
                if (! skipName())
                    return false;

                for (;;)
                {
                    skipSpace();

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        hasContent = false;
                        return true;
                    }

                    if (startsWith (">"))
                    {
                        ++p;
                        hasContent = true;
                        return true;
                    }

                    if (! skipName())
                        return false;

                    skipSpace();

                    // Every attribute needs '=' and a value; a bare name such as "<a b>" is
                    // refused.
                    if (! startsWith ("="))
                        return false;

                    ++p;
                    skipSpace();

                    if (p == end || (*p != '"' && *p != '\''))
                        return false;

                    // Only the opening quote character closes the value, so the other kind may
                    // appear inside it.
                    const auto quote = *p++;

                    for (;;)
                    {
                        if (p == end)
                            return false;

                        if (*p == quote)
                            break;

                        // Inside a value, '&' must start a reference that skipReference accepts;
                        // other characters, '<' included, pass unchecked.
                        if (*p == '&')
                        {
                            if (! skipReference())
                                return false;
                        }
                        else
                        {
                            ++p;
                        }
                    }

                    ++p;
                }
            }

            // Through the content of the innermost open element, closing elements on the way,
            // up to the next start tag or until the root element is closed.
            bool skipToNextStartTag (int& openElements) noexcept
            {
                for (;;)
                {
                    // Reaching end with an element still open refuses the text.
                    if (p == end)
                        return false;

                    if (*p == '&')
                    {
                        if (! skipReference())
                            return false;

                        continue;
                    }

                    if (*p != '<')
                    {
                        ++p;
                        continue;
                    }

                    if (startsWith ("</"))
                    {
                        // JUCE's reader takes everything up to the next '>' for the closing tag.
                        // Without one it closes every open element at this point and stops.
                        if (! skipPast (">", 2))
                        {
                            // Leaving openElements at zero makes isSafe accept the text at this
                            // point.
                            openElements = 0;
                            return true;
                        }

                        // The closing tag's name is not compared with the open element's; each one
                        // closes one level.
                        if (--openElements == 0)
                            return true;

                        continue;
                    }

                    if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->", 4))
                            return false;

                        continue;
                    }

                    // A CDATA section is skipped whole; references inside it are not checked.
                    if (startsWith ("<![CDATA["))
                    {
                        if (! skipPast ("]]>", 9))
                            return false;

                        continue;
                    }

                    // A '<' followed by a name character is a start tag and p stays on it; any
                    // other '<', such as "<!DOCTYPE" or "<?", refuses the text.
                    return p + 1 < end && isNameCharacter (p[1]);
                }
            }

            const char* p;
            const char* const end;
        };
    }

    // Each call builds a fresh Scanner, so no state is kept between calls.
    bool isSafeToRead (const char* text, size_t length) noexcept
    {
        return Scanner (text, length).isSafe();
    }
}
