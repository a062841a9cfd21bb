/*
 * Tests the hosted effect's audio path. Without oversampling, its output must match, bit for bit,
 * what a separate reference renderer produces by driving the processor directly. With
 * oversampling, a low tone must come out inverted and compressed. Bypass must pass the input
 * through untouched. The reference comparison goes through temporary files: the input is written
 * as raw floats, the renderer runs as a shell command, and its output file is read back.
 */
#include "HostedEffect.h"
#include "QuillonIds.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace Steinberg;
using QuillonHost::AudioSignal;

namespace
{
    // Writes all of channel 0 and then all of channel 1 as raw native floats with no header, so
    // the reader must assume two channels of equal length.
    void writeSignal (const std::string& path, const AudioSignal& signal)
    {
        std::ofstream file (path, std::ios::binary);

        for (const auto& channel : signal)
            file.write (reinterpret_cast<const char*> (channel.data()), static_cast<std::streamsize> (channel.size() * sizeof (float)));
    }

    // Each channel's length is the byte count divided by two floats. For example, 8000 bytes give
    // 1000 samples per channel, and channel 1 starts at byte 4000.
    AudioSignal readSignal (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);
        std::vector<char> bytes { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
        const auto length = bytes.size() / (2 * sizeof (float));
        AudioSignal signal;

        for (std::size_t c = 0; c < 2; ++c)
        {
            signal[c].resize (length);
            std::memcpy (signal[c].data(), bytes.data() + c * length * sizeof (float), length * sizeof (float));
        }

        return signal;
    }

    /** The processor's own answer for the input, from QuillonReferenceRenderer, which drives
        QuillonAudioProcessor without the VST 3 wrapper.
    */
    AudioSignal renderReference (const AudioSignal& input, double sampleRate, int blockSize)
    {
        // The process ID in the name keeps test runs that happen at the same time from sharing
        // files.
        const auto stem = ::testing::TempDir() + "quillon-reference-" + std::to_string (getpid());
        writeSignal (stem + ".in", input);

        // The arguments are sample rate, block size, input path and output path, with the paths
        // single-quoted for the shell.
        const auto command = std::string ("'") + QUILLON_REFERENCE_RENDERER + "' " + std::to_string (sampleRate) + " "
                              + std::to_string (blockSize) + " '" + stem + ".in' '" + stem + ".out'";
        const auto status = std::system (command.c_str());
        // The output is read before the status is checked, so both temporary files are removed
        // whatever the result.
        auto output = readSignal (stem + ".out");

        std::remove ((stem + ".in").c_str());
        std::remove ((stem + ".out").c_str());

        if (status != 0)
            throw std::runtime_error ("the reference renderer failed: " + command);

        return output;
    }
}

TEST (HostProcessing, WithoutOversamplingTheHostHearsExactlyTheProcessorsOwnOutput)
{
    constexpr double sampleRate = 192000.0;
    constexpr int blockSize = 480;
    // 48123 samples are 100 blocks of 480 plus 123, so the last block is a partial one.
    const auto input = QuillonHost::testProgramme (sampleRate, 48000 + 123);

    QuillonHost::HostedEffect effect;
    effect.activate (sampleRate, blockSize);
    const auto hosted = effect.process (input, blockSize);
    const auto reference = renderReference (input, sampleRate, blockSize);

    ASSERT_EQ (reference[0].size(), input[0].size());
    // Fails if the effect merely passed its input through.
    EXPECT_NE (hosted[0], input[0]) << "the effect passed its input through";

    for (std::size_t c = 0; c < 2; ++c)
    {
        // Reports the first sample at which the host and the processor differ on this channel.
        const auto mismatch = std::mismatch (hosted[c].begin(), hosted[c].end(), reference[c].begin());
        EXPECT_TRUE (mismatch.first == hosted[c].end())
            << "channel " << c << " first differs at sample " << (mismatch.first - hosted[c].begin())
            << ": " << *mismatch.first << " from the host, " << *mismatch.second << " from the processor";
    }
}

TEST (HostProcessing, OversampledOutputIsInvertedAndCompressed)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr std::size_t length = 48000;
    const auto tone = QuillonHost::sine (100.0, 0.2, sampleRate, length);
    const AudioSignal input { tone, tone };

    const auto render = [&] (double trimDb)
    {
        QuillonHost::HostedEffect effect;
        effect.activate (sampleRate, blockSize);
        const auto latency = effect.audioProcessor().getLatencySamples();
        // Trim is set by one change at offset 0 of the first block, so the whole render runs at
        // that drive.
        return std::make_pair (effect.process (input, blockSize, { { QuillonIds::trim, QuillonIds::normalisedDecibels (trimDb) } }),
                               static_cast<std::size_t> (latency));
    };

    const auto [plain, latency] = render (0.0);
    const auto [driven, drivenLatency] = render (24.0);

    // A latency of 4 samples is what the correlations below align the output by.
    ASSERT_EQ (latency, 4u);
    ASSERT_TRUE (QuillonHost::finiteFrom (plain, 0));
    ASSERT_TRUE (QuillonHost::finiteFrom (driven, 0));

    // Measured over the second half, after the compressor has settled.
    const auto from = length / 2, to = length - latency;

    for (std::size_t c = 0; c < 2; ++c)
    {
        // The output is compared with the tone, shifted by the latency; a correlation below -0.9
        // means an inverted copy of the tone.
        EXPECT_LT (QuillonHost::correlation (tone, plain[c], latency, from, to), -0.9) << "channel " << c;
        // The driven render only has to meet the looser bound of -0.5.
        EXPECT_LT (QuillonHost::correlation (tone, driven[c], latency, from, to), -0.5) << "channel " << c;

        // The RMS ratio in dB: 24 dB more drive must raise the output by more than 0 dB but less
        // than 12 dB.
        const auto growthDb = 20.0 * std::log10 (QuillonHost::rms (driven[c], from, to) / QuillonHost::rms (plain[c], from, to));
        EXPECT_GT (growthDb, 0.0) << "channel " << c;
        EXPECT_LT (growthDb, 12.0) << "channel " << c << ": 24 dB more drive, " << growthDb << " dB more output";
    }
}

TEST (HostProcessing, BypassPassesTheInputUnchangedAndUndelayed)
{
    for (const auto sampleRate : { 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const auto input = QuillonHost::testProgramme (sampleRate, 9000);

        QuillonHost::HostedEffect effect;
        effect.activate (sampleRate, 512);
        // Bypass is set at the first sample, so all 9000 samples are compared. 9000 is 17 blocks
        // of 512 plus 296, so a partial last block is covered too.
        const auto output = effect.process (input, 512, { { QuillonIds::bypass, 1.0 } });

        // Vector equality needs the same length and exactly equal floats, so any delay or change
        // in gain fails.
        EXPECT_EQ (output[0], input[0]);
        EXPECT_EQ (output[1], input[1]);
    }
}
