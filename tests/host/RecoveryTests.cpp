#include "HostedEffect.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using QuillonHost::AudioSignal;
using QuillonHost::finiteFrom;

// What a host sends when something upstream or in its own set-up goes wrong, and what the
// producer must hear afterwards: the track again, not silence or a growing roar.
namespace
{
    constexpr int blockSize = 512;

    double levelDb (const std::vector<float>& samples, std::size_t from)
    {
        return 20.0 * std::log10 (QuillonHost::rms (samples, from, samples.size()));
    }
}

TEST (HostRecovery, ANonFiniteInputSampleSpoilsAtMostTheRestOfItsBlock)
{
    // 44.1 kHz runs the 4x oversampler, 96 kHz the 2x one and 192 kHz none.
    for (const auto sampleRate : { 44100.0, 96000.0, 192000.0 })
    {
        const auto length = static_cast<std::size_t> (sampleRate * 2.0);
        const auto tone = QuillonHost::sine (440.0, 0.3, sampleRate, length);
        const AudioSignal clean { tone, tone };

        QuillonHost::HostedEffect reference;
        reference.activate (sampleRate, blockSize);
        const auto expected = reference.process (clean, blockSize);

        for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() })
        {
            // The last sample of a block is the one that only the up-sampler's state keeps.
            for (const auto& [channel, badSample] : { std::pair<std::size_t, std::size_t> { 0, 1000 }, { 1, 1000 }, { 0, 1023 } })
            {
                SCOPED_TRACE (std::to_string (static_cast<int> (sampleRate)) + " Hz, " + std::to_string (value)
                              + " in channel " + std::to_string (channel) + " at sample " + std::to_string (badSample));

                auto spoilt = clean;
                spoilt[channel][badSample] = value;

                QuillonHost::HostedEffect effect;
                effect.activate (sampleRate, blockSize);
                const auto output = effect.process (spoilt, blockSize);

                const auto nextBlock = (badSample / blockSize + 1) * blockSize;
                EXPECT_TRUE (finiteFrom (output, nextBlock));

                const auto aSecondLater = badSample + static_cast<std::size_t> (sampleRate);

                for (std::size_t c = 0; c < 2; ++c)
                    EXPECT_NEAR (levelDb (output[c], aSecondLater), levelDb (expected[c], aSecondLater), 0.1) << "channel " << c;
            }
        }
    }
}

TEST (HostRecovery, AnUnusableRateIsIgnoredAndTheNextUsableOneWorks)
{
    const auto input = QuillonHost::testProgramme (48000.0, 8192);

    QuillonHost::HostedEffect reference;
    reference.activate (48000.0, blockSize);
    const auto expected = reference.process (input, blockSize);

    for (const auto sampleRate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (sampleRate);

        QuillonHost::HostedEffect effect;
        effect.activate (sampleRate, blockSize);
        const auto output = effect.process (input, blockSize);

        ASSERT_TRUE (finiteFrom (output, 0));

        for (const auto& channel : output)
            for (const auto sample : channel)
                ASSERT_LE (std::abs (sample), 1.5f);

        // The circuit's slew limiters keep their last step through a preparation, so the output
        // after the earlier run differs from a fresh one's in its lowest bits, not in level.
        effect.activate (48000.0, blockSize);
        const auto prepared = effect.process (input, blockSize);
        ASSERT_TRUE (finiteFrom (prepared, 0));

        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_NEAR (levelDb (prepared[c], input[c].size() / 2), levelDb (expected[c], input[c].size() / 2), 0.1) << "channel " << c;
    }
}
