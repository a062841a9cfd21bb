#pragma once

#include "HostedEffect.h"

#include <cmath>
#include <cstddef>

namespace QuillonHost
{
    inline std::vector<float> sine (double frequency, double amplitude, double sampleRate, std::size_t length)
    {
        std::vector<float> samples (length);

        for (std::size_t i = 0; i < length; ++i)
            samples[i] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * frequency * static_cast<double> (i) / sampleRate));

        return samples;
    }

    /** A stereo test signal with different content on each side: a low tone with a loud
        burst in its middle on the left, a higher, quieter tone with a little noise on the right.
    */
    inline AudioSignal testProgramme (double sampleRate, std::size_t length)
    {
        AudioSignal signal { sine (110.0, 0.3, sampleRate, length), sine (1250.0, 0.1, sampleRate, length) };
        std::uint32_t noise = 12345;

        for (std::size_t i = 0; i < length; ++i)
        {
            if (i > length / 3 && i < length / 2)
                signal[0][i] *= 3.0f;

            noise = noise * 1664525u + 1013904223u;
            signal[1][i] += 0.01f * (static_cast<float> (noise >> 8) / 16777216.0f - 0.5f);
        }

        return signal;
    }

    /** The samples of both channels from `from` on, `length` of them. */
    inline AudioSignal excerpt (const AudioSignal& signal, std::size_t from, std::size_t length)
    {
        AudioSignal part;

        for (std::size_t c = 0; c < 2; ++c)
            part[c].assign (signal[c].begin() + static_cast<std::ptrdiff_t> (from),
                            signal[c].begin() + static_cast<std::ptrdiff_t> (from + length));

        return part;
    }

    /** Whether every sample of both channels from `from` on is finite. */
    inline bool finiteFrom (const AudioSignal& signal, std::size_t from)
    {
        for (const auto& channel : signal)
            for (auto i = from; i < channel.size(); ++i)
                if (! std::isfinite (channel[i]))
                    return false;

        return true;
    }

    inline double rms (const std::vector<float>& samples, std::size_t from, std::size_t to)
    {
        double sum = 0.0;

        for (auto i = from; i < to; ++i)
            sum += static_cast<double> (samples[i]) * samples[i];

        return std::sqrt (sum / static_cast<double> (to - from));
    }

    /** Correlation coefficient of x[i] and y[i + lag] over i in [from, to). */
    inline double correlation (const std::vector<float>& x, const std::vector<float>& y,
                               std::size_t lag, std::size_t from, std::size_t to)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;

        for (auto i = from; i < to; ++i)
        {
            xy += static_cast<double> (x[i]) * y[i + lag];
            xx += static_cast<double> (x[i]) * x[i];
            yy += static_cast<double> (y[i + lag]) * y[i + lag];
        }

        return xy / std::sqrt (xx * yy);
    }
}
