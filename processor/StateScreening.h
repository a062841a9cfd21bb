#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Checks on a stored state that JUCE's readers would otherwise trust. The plug-in only ever
    writes UTF-8 text with the XML declaration, elements and plain decimal values, so a state
    that holds anything else is damaged and is ignored as a whole.
*/
namespace StateScreening
{
    /** False when the XML text of a binary state block is not valid UTF-8 (JUCE's reader then
        reads beyond the text), or holds a processing instruction other than the declaration at
        its start (JUCE's reader never returns from one among an element's contents).
    */
    bool isSafeToParse (const void* data, int sizeInBytes) noexcept;

    /** False when an element naming one of the ids has a "value" that is not a plain, finite
        decimal number: JUCE would take "nan" as a value, and a huge exponent overflows its
        number reader.
    */
    bool valuesArePlainNumbers (const juce::ValueTree& state, const juce::StringArray& ids);

    bool isPlainNumber (const juce::String& text);
}
