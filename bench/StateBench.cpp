/*
 * Builds a set of stored-state blocks in memory, registers one restore-and-save benchmark per
 * block, runs them through FastestRunReporter and prints each block's fastest time against the
 * first block's. The first block comes from a real processor's save. The others are hand-made
 * documents passed through StateChunks, each padded by filled() or by one long attribute to just
 * under longestDocument. RegisterBenchmark and printSummary both build their names through
 * benchmarkName, so the names stay the keys the summary looks up.
 */
#include "processor/PluginProcessor.h"
#include "processor/StoredState.h"
#include "tests/SetParameter.h"
#include "FastestRunReporter.h"
#include "StateChunks.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A restore of a stored state followed by the save that a host asks for next, for the plug-in's
// own state and for the costliest shapes that are still read, each filling the text up to the
// limit. The summary divides each by the plug-in's own state.
namespace
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // Every document carries these values, so OUT reads -3.5 after any restore that succeeds;
    // restoreAndSaveBench relies on that to tell a block that was read from one that was not.
    const std::string params = "<PARAM id=\"OUT\" value=\"-3.5\"/><PARAM id=\"SERIAL\" value=\"4242.0\"/>"
                               "<PARAM id=\"TRIM\" value=\"5.0\"/>";

    // What the save adds to the text: the parameters' values at their widest.
    constexpr size_t longestDocument = (size_t) (StoredState::longestText - 3 * StoredState::widestValueText);

    std::string document (const std::string& inner)
    {
        return declaration + "<Parameters>" + params + inner + "</Parameters>";
    }

    // Appends i's base-36 digits, lowest first, after a letter, so each i gives a distinct name
    // that starts with a letter: 0 gives a0, 36 gives a01, 37 gives a11.
    std::string nameFor (int i)
    {
        std::string name = "a";

        do
        {
            name += "0123456789abcdefghijklmnopqrstuvwxyz"[i % 36];
            i /= 36;
        }
        while (i > 0);

        return name;
    }

    /** As many pieces as fit between the start and the end. */
    std::string filled (const std::function<std::string (int)>& piece, const std::string& start, const std::string& end)
    {
        const auto frame = document (start + end).size();
        std::string pieces;

        // The loop ends only when a piece no longer fits, so piece must never return empty text;
        // if the first piece already overflows, the document holds start and end alone.
        for (int i = 0;; ++i)
        {
            const auto next = piece (i);

            if (frame + pieces.size() + next.size() > longestDocument)
                return document (start + pieces + end);

            pieces += next;
        }
    }

    juce::MemoryBlock blockFor (const std::string& text)
    {
        const auto block = StateChunks::processorBlock (text);
        return { block.data(), block.size() };
    }

    struct Shape
    {
        std::string name;
        juce::MemoryBlock block;
    };

    std::vector<Shape> shapes()
    {
        juce::MemoryBlock own;
        QuillonAudioProcessor processor;
        setParameter (processor, "OUT", -3.5f);
        setParameter (processor, "TRIM", 5.0f);
        processor.getStateInformation (own);

        // Sized so that the long-text document comes to exactly longestDocument bytes.
        const auto longText = longestDocument - document ("<Extra note=\"\"/>").size();

        return {
            { "own state", own },
            { "attributes of one element", blockFor (filled ([] (int i) { return " " + nameFor (i) + "=\"\""; }, "<Extra", "/>")) },
            { "elements", blockFor (filled ([] (int) { return std::string ("<e/>"); }, "", "")) },
            { "elements of distinct names", blockFor (filled ([] (int i) { return "<" + nameFor (i) + "/>"; }, "", "")) },
            { "one long text", blockFor (document ("<Extra note=\"" + std::string (longText, 'x') + "\"/>")) },
        };
    }

    void restoreAndSaveBench (benchmark::State& state, const juce::MemoryBlock& block)
    {
        QuillonAudioProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());

        // If OUT does not hold the -3.5 that every document sets, the block was not read, and
        // timing it would not measure a restore.
        if (processor.parameters.getRawParameterValue ("OUT")->load() != -3.5f)
        {
            state.SkipWithError ("the state is not read");
            return;
        }

        juce::MemoryBlock saved;

        // One processor serves every iteration, so each restore replaces the state that the
        // previous save was taken from.
        for (auto _ : state)
        {
            processor.setStateInformation (block.getData(), (int) block.getSize());
            processor.getStateInformation (saved);
            benchmark::DoNotOptimize (saved.getData());
        }

        state.counters["text_bytes"] = (double) block.getSize() - 9.0;
    }

    std::string benchmarkName (const Shape& shape)      { return "restoreAndSave/" + shape.name; }

    void printSummary (const FastestRunReporter& reporter, const std::vector<Shape>& measured)
    {
        // The first shape is the own state; when it did not run or failed, there is nothing to
        // divide by and no table is printed.
        const auto own = reporter.fastest (benchmarkName (measured.front()));

        if (own <= 0.0)
            return;

        std::printf ("\n%-28s %12s %16s %14s\n", "restore and save", "text bytes", "milliseconds", "x own state");

        for (const auto& shape : measured)
            if (const auto seconds = reporter.fastest (benchmarkName (shape)); seconds > 0.0)
                std::printf ("%-28s %12d %16.3f %14.1f\n", shape.name.c_str(), (int) shape.block.getSize() - 9,
                             seconds * 1000.0, seconds / own);
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto measured = shapes();

    for (const auto& shape : measured)
        benchmark::RegisterBenchmark (benchmarkName (shape).c_str(), restoreAndSaveBench, shape.block);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printSummary (reporter, measured);
    benchmark::Shutdown();
    return 0;
}
