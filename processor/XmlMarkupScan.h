#pragma once

#include <cstddef>

/** A pass over the XML text of a stored state that follows the markup the way JUCE's XmlDocument
    reads it, without building anything and without recursion, so that text which would make
    that reader misbehave is refused before it runs.

    JUCE's reader recurses once per level of nesting, expands entities declared in a DOCTYPE
    (recursively, and without limit), and skips ahead to the next ';' anywhere in the text at an
    '&' that starts no reference it knows. The plug-in writes two levels of elements and needs
    no declarations, so the scan accepts only:
    - elements nested at most deepestNesting levels (the root is level 1);
    - comments and CDATA sections, but no other "<!" markup, so no DOCTYPE or declarations;
    - references that are one of the five named ones or a character reference to a Unicode
      scalar value other than 0, so every '&' stands for exactly its own characters.

    Anything the reader would fail on anyway may be refused as well; what follows the root
    element is never read by JUCE and is not scanned.
*/
namespace XmlMarkupScan
{
    /** Far deeper than anything the plug-in writes, and shallow enough that JUCE's recursive
        reader and the tree code after it use only a few percent of a 1 MB stack.
    */
    constexpr int deepestNesting = 32;

    /** True when JUCE's XmlDocument may be given the text: the UTF-8 bytes up to the length or
        the first zero byte, whichever comes first.
    */
    bool isSafeToRead (const char* text, size_t length) noexcept;
}
