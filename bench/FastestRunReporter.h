#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

/** Shows the usual console table and keeps each benchmark's CPU time per iteration for a summary.
    With repetitions the fastest one counts: other load on the machine only adds time.
*/
class FastestRunReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;

            const auto seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier (run.time_unit);
            const auto [entry, isNew] = secondsPerIteration.emplace (run.benchmark_name(), seconds);

            if (! isNew)
                entry->second = std::min (entry->second, seconds);
        }
    }

    /** The fastest CPU seconds per iteration of the benchmark, or 0 if it did not run. */
    double fastest (const std::string& name) const
    {
        const auto it = secondsPerIteration.find (name);
        return it == secondsPerIteration.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> secondsPerIteration;
};
