#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's one monochrome scheme. Inline variables, so the look-and-feel and the editor
// share a single instance of each colour, built once when the module loads.
inline const juce::Colour paletteBackground { 0xffffffff };
inline const juce::Colour paletteText       { 0xff222222 };
inline const juce::Colour paletteLine       { 0xffdddddd };
inline const juce::Colour paletteTrack      { 0xffeeeeee };
inline const juce::Colour paletteBar        { 0xff555555 };
inline const juce::Colour paletteReduction  { 0xff000000 };
