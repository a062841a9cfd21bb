#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The block that the host stores for the effect: the parameter tree as XML in JUCE's binary XML
    form. The plug-in writes UTF-8 text with the XML declaration, elements and plain decimal
    values; a stored block holding anything else is damaged or hostile and is ignored as a whole,
    and so is one that would save as a block too long to be read again. Every block that is read
    therefore saves as one that reads back to the same values and saves again byte for byte.
*/
namespace StoredState
{
    /** The longest XML text that is read. The plug-in writes a few hundred bytes.

        JUCE's XML and tree code search an element's attributes one by one, so the costliest
        shape within this length is one element with as many attributes as fit, about 4,700.
        QuillonStateBench measured its restore and the save after it at 88 to 92 ms in a Release
        build on a shared 2.1 GHz machine, under 0.7 MB of heap at the peak; other shapes of this
        length take under 8 ms.
    */
    constexpr int longestText = 32 * 1024;

    /** Wider than the text of any value that a parameter can hold. A block is read only when the
        save that follows it, with every parameter's value this wide, stays within longestText.
    */
    constexpr int widestValueText = 32;

    /** The block for the parameters' current values: the tree, with each parameter's value written
        into the element that names it, whatever the tree held before.
    */
    void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& block);

    /** The tree to give to replaceState for a stored block, or an invalid tree when the block is
        refused. Parameters that the block does not name keep their current values.
    */
    juce::ValueTree read (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters);

    /** A finite decimal number without spaces or other characters, of at most 64 characters and
        an exponent of at most three digits: the only values a parameter is set from.
    */
    bool isPlainNumber (const juce::String& text);
}
