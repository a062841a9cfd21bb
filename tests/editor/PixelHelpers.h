/*
 * Renders small test images and counts the pixels in which they differ, so that editor tests can
 * compare what a component drew with what it should draw. The render function runs a drawing
 * callback on a cleared ARGB image filled with a background colour. The at function reads one
 * pixel as a packed ARGB value, and both counters compare values from at inside a rectangle. The
 * readOutArea and renderReadOut functions give the strip above a meter and the image it must show,
 * which a test compares with countDifferences.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace pixels
{
    // Packed ARGB values that can be compared directly with what at returns.
    inline constexpr juce::uint32 white      = 0xffffffff;
    inline constexpr juce::uint32 text       = 0xff222222;
    inline constexpr juce::uint32 track      = 0xffeeeeee;
    inline constexpr juce::uint32 bar        = 0xff555555;
    inline constexpr juce::uint32 reduction  = 0xff000000;
    inline constexpr juce::uint32 fader      = 0xffb8b8b8;   // the faders' outline
    inline constexpr juce::uint32 meterLine  = 0xffc8c8c8;   // the meters' outline

    inline juce::uint32 at (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getARGB();
    }

    inline juce::Image render (int width, int height, juce::uint32 background,
                               const std::function<void (juce::Graphics&)>& draw)
    {
        // The true argument clears the new image before the background fill covers it.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (background));
        draw (g);
        return image;
    }

    // Number of pixels inside the area that differ between the two images.
    inline int countDifferences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        auto differences = 0;

        // The area is half-open, so getBottom and getRight are excluded: a 10 x 4 area at (0, 0)
        // visits 40 pixels.
        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                if (at (a, x, y) != at (b, x, y))
                    ++differences;

        return differences;
    }

    inline int countNot (const juce::Image& image, juce::uint32 colour, juce::Rectangle<int> area)
    {
        auto count = 0;

        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                if (at (image, x, y) != colour)
                    ++count;

        return count;
    }
}

namespace pixels
{
    // Where a meter's read-out and its "dB" mark sit: the strip right above the meter.
    inline juce::Rectangle<int> readOutArea (juce::Rectangle<int> meter)
    {
        // For a meter at (100, 200) that is 20 wide, the strip is (70, 165, 80, 35). It reaches 30
        // pixels past each side and ends at the meter's top edge.
        return { meter.getX() - 30, meter.getY() - 35, meter.getWidth() + 60, 35 };
    }

    // The read-out strip as it must look for the given text, drawn on white.
    inline juce::Image renderReadOut (int width, int height, juce::Rectangle<int> meter, const juce::String& readOut)
    {
        return render (width, height, white, [&] (juce::Graphics& g)
        {
            // The lambda captures by reference, which is safe here because render calls it before
            // it returns.
            const auto x = meter.getX(), y = meter.getY(), w = meter.getWidth();

            g.setColour (juce::Colour (text));
            g.setFont (juce::Font (juce::FontOptions (20.0f).withStyle ("bold")));
            // The read-out fills the top 30 of the strip's 35 rows. The "dB" box below spans y -
            // 10 to y, so it overlaps the read-out's last five rows.
            g.drawText (readOut, x - 30, y - 35, w + 60, 30, juce::Justification::centred, true);

            g.setColour (juce::Colour (text).withAlpha (0.7f));
            g.setFont (juce::Font (juce::FontOptions (10.0f)));
            g.drawText ("dB", x, y - 10, w, 10, juce::Justification::centred, true);
        });
    }
}
