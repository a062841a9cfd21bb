#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Checks on a stored state that JUCE's readers would otherwise trust. The plug-in only ever
    writes UTF-8 text with the XML declaration, elements and plain decimal values, so a state
    that holds anything else is damaged and is ignored as a whole.
*/
namespace StateScreening
{
    /** The longest XML text of a state that is read. The plug-in writes a few hundred bytes; JUCE's
        XML and tree code take time that grows with the square of the attributes of one element
        (a state of a megabyte of them would stall the next save for over a minute), and within
        this length that stays below a tenth of a second.
    */
    constexpr int longestText = 32 * 1024;

    /** False when the XML text of a binary state block (up to its length or its first zero
        byte) is longer than longestText, is not valid UTF-8 (JUCE's reader then reads beyond the
        text), holds a processing instruction other than the declaration at its start (JUCE's
        reader never returns from one among an element's contents), or has markup that
        XmlMarkupScan refuses: a DOCTYPE or other declaration, nesting beyond a few dozen levels,
        or a reference that JUCE's reader would not replace by exactly its own characters.
    */
    bool isSafeToParse (const void* data, int sizeInBytes) noexcept;

    /** False when an element of the tree, as JUCE reads it from XML, has two attributes of one
        name: the parameters would take the first, and the next saved state the last.
    */
    bool attributesAreUnique (const juce::ValueTree& state);

    /** False when an element naming one of the ids has a "value" that is not a plain, finite
        decimal number: JUCE would take "nan" as a value, and a huge exponent overflows its
        number reader.
    */
    bool valuesArePlainNumbers (const juce::ValueTree& state, const juce::StringArray& ids);

    bool isPlainNumber (const juce::String& text);
}
