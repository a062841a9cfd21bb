/*
 * Writes each chunk from StateChunks::seedChunks into FOLDER as seed-0, seed-1 and so on. It exits
 * with 2 on wrong usage and with 1 when a file cannot be written.
 */
#include "StateChunks.h"

#include <cstdio>
#include <fstream>
#include <string>

// Writes the fuzzer's seed corpus into the folder it is given, one chunk a file.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }

    const auto seeds = StateChunks::seedChunks (64 * 1024);

    for (std::size_t i = 0; i < seeds.size(); ++i)
    {
        // The folder must already exist, because std::ofstream does not create directories.
        std::ofstream file (std::string (argv[1]) + "/seed-" + std::to_string (i), std::ios::binary);
        file.write (reinterpret_cast<const char*> (seeds[i].data()), static_cast<std::streamsize> (seeds[i].size()));

        // Checking the stream once, after the write, catches both a failed open and a failed
        // write.
        if (! file)
        {
            std::fprintf (stderr, "cannot write into %s\n", argv[1]);
            return 1;
        }
    }

    std::printf ("%zu seeds in %s\n", seeds.size(), argv[1]);
    return 0;
}
