#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The block that the host stores for the effect: the parameter tree as XML in JUCE's binary XML
    form. The plug-in writes UTF-8 text with the XML declaration, elements and plain decimal
    values; a stored block holding anything else is damaged or hostile and is ignored as a whole.
*/
namespace StoredState
{
    /** The longest XML text that is read. The plug-in writes a few hundred bytes; JUCE's XML and
        tree code take time that grows with the square of the attributes of one element (a state
        of a megabyte of them would stall the next save for over a minute), and within this length
        that stays below a tenth of a second.
    */
    constexpr int longestText = 32 * 1024;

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
