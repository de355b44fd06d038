// The benchmark's table: every figure with what it is compared with, its goal and whether it was
// met; and, given a changed build, the two side by side.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/Runs.h"

// Everything one benchmark measured.
struct Results
{
    Paths paths;
    double idleSeconds = 0;
    std::wstring compare;       // a changed build measured beside the program, if any
    std::wstring compareAlarms; // and its alarm harness
    std::string loadBefore, loadAfter;
    std::vector<double> perCall; // each "System 1" read in the driver's process
    double deviceCallsMs = NAN, laterCallsMs = NAN, earlierCallsMs = NAN;
    std::vector<double> ourStarts, baselineStarts, startRatios, otherStarts, otherRatios;
    // The whole-process floor's starts, and the program's to them, from the same rotations.
    std::vector<double> floorStarts, floorRatios;
    // quorvexctl's whole process against a bare console program's, in turn.
    std::vector<double> consoleStarts, getStarts, helpStarts, getRatios, helpRatios;
    std::vector<FullRun> runs, otherRuns;
    std::vector<BaselineRun> baselineRuns, tickingBaselineRuns, twoTimerBaselineRuns;
    std::map<std::string, double> parts; // the start-up probe's medians
    std::optional<AlarmFigures> alarms, otherAlarms;
    std::vector<std::string> problems;
};

// The table of the program's figures; an alarm harness's problem joins results.problems.
void PrintReport(Results& results);

void Section(const char* title);
struct SeriesFigures
{
    double median = NAN;
    double p95 = NAN;
    size_t count = 0;
};
// Each run's median and 95th percentile, then the median of those over the runs.
SeriesFigures SpacingFigures(const std::vector<FullRun>& runs, const char* page, bool live);

std::string Format(const char* format, ...);

template <class Run, class Field> std::vector<double> Collect(const std::vector<Run>& runs, Field f)
{
    std::vector<double> values;
    for (const Run& run : runs)
    {
        const double value = f(run);
        if (!std::isnan(value))
            values.push_back(value);
    }
    return values;
}
