/*
 * Prints the program and a changed build side by side, one row per figure, with the changed
 * build's figure divided by the program's in the last column. Start-up, full-run and read-spacing
 * rows are medians over each side's runs and appear only when a compared build was given. Alarm
 * rows take the combined rounds' figures and appear only when both sides have them.
 */
#include <cstdio>
#include <tuple>
#include <utility>

#include "bench/Comparison.h"
#include "support/Statistics.h"

namespace
{
// A figure of the full runs, as the comparison shows it.
struct Compared
{
    // A label starting with two spaces reads as a sub-row of the row above it.
    const char* label;
    // Takes one figure from a run; the captureless lambdas below convert to this pointer.
    double (*value)(const FullRun&);
    const char* unit;
};

// Working-set bytes are divided by 1048576 to show MB, so 52428800 bytes shows as 50.000 MB.
const Compared kComparedRuns[] = {
    {"start to window visible (full runs)", [](const FullRun& r) { return r.visibleMs; }, "ms"},
    {"start to first staged read", [](const FullRun& r) { return r.firstReadSeenMs; }, "ms"},
    {"start to \"System 1\" full", [](const FullRun& r) { return r.fullSeenMs; }, "ms"},
    {"slowest first choice of a tab", [](const FullRun& r) { return r.firstSwitchMs; }, "ms"},
    {"first to fifth staged read", [](const FullRun& r) { return r.stagedSpanMs; }, "ms"},
    {"idle CPU, \"System 1\" (ns counters)",
     [](const FullRun& r) { return r.idleSystem1.unixPercent; }, "%"},
    {"  UI thread", [](const FullRun& r) { return r.idleSystem1.mainPercent; }, "%"},
    {"  Wine server meanwhile", [](const FullRun& r) { return r.idleSystem1.serverPercent; }, "%"},
    {"idle CPU, \"I/O\" (ns counters)", [](const FullRun& r) { return r.idleIO.unixPercent; }, "%"},
    {"  UI thread", [](const FullRun& r) { return r.idleIO.mainPercent; }, "%"},
    {"  Wine server meanwhile", [](const FullRun& r) { return r.idleIO.serverPercent; }, "%"},
    {"idle CPU, \"Event\" (ns counters)", [](const FullRun& r) { return r.idleEvent.unixPercent; },
     "%"},
    {"  UI thread", [](const FullRun& r) { return r.idleEvent.mainPercent; }, "%"},
    {"peak working set, as Wine shows it",
     [](const FullRun& r) { return r.footprint.peakWorkingSet / 1048576.0; }, "MB"},
    {"working set as Windows would count it",
     [](const FullRun& r) { return r.footprint.resident.windowsVisible / 1048576.0; }, "MB"},
};

void CompareRow(const std::string& what, double ours, double other, const char* unit)
{
    // Both values print to three decimals with their unit. The ratio is other over ours, so 200 ms
    // against 250 ms shows 1.250, above 1 wherever the compared build's figure is the larger.
    std::printf("  %-46s %-20s %-20s %s\n", what.c_str(), Format("%.3f %s", ours, unit).c_str(),
                Format("%.3f %s", other, unit).c_str(), Format("%.3f", other / ours).c_str());
}

} // namespace

void PrintComparison(const Results& r)
{
    // With neither a compared program nor compared alarm rounds there is nothing to set side by
    // side, not even the header.
    if (r.compare.empty() && !r.otherAlarms)
        return;
    Section("Compared build, measured in turn with the program in this run");
    std::printf("  %ls\n  %ls\n", r.compare.c_str(), r.compareAlarms.c_str());
    std::printf("\n  %-46s %-20s %-20s %s\n", "measure", "program", "compared build",
                "compared / program");
    if (!r.compare.empty())
    {
        CompareRow("start to window visible", Median(r.ourStarts), Median(r.otherStarts), "ms");
        // Each side's start divided by the bare baseline's start in the same round, so load that
        // hits both rounds alike largely cancels.
        CompareRow("  ratio to the baseline", Median(r.startRatios), Median(r.otherRatios), "x");
        for (const Compared& compared : kComparedRuns)
            CompareRow(compared.label, Median(Collect(r.runs, compared.value)),
                       Median(Collect(r.otherRuns, compared.value)), compared.unit);
        // "System 1" is compared by both its staged and live-poll spacing, "I/O" by its live-poll
        // spacing alone.
        const std::pair<const char*, bool> spacings[] = {
            {"System 1", false}, {"System 1", true}, {"I/O", true}};
        for (const auto& [page, live] : spacings)
            CompareRow(Format("\"%s\" %s spacing, median", page, live ? "live-poll" : "staged"),
                       SpacingFigures(r.runs, page, live).median,
                       SpacingFigures(r.otherRuns, page, live).median, "ms");
    }
    // otherAlarms is set only when the compared harness ran, so the alarm rows need both sides'
    // combined rounds.
    if (!r.alarms || !r.otherAlarms)
        return;
    const std::tuple<const char*, const AlarmFigures::Series*, const AlarmFigures::Series*>
        series[] = {{"alarms, \"Event\" hidden", &r.alarms->hidden, &r.otherAlarms->hidden},
                    {"alarms, \"Event\" shown", &r.alarms->shown, &r.otherAlarms->shown},
                    {"alarms without pause", &r.alarms->sustained, &r.otherAlarms->sustained},
                    {"alarms to a bare window", &r.alarms->baseline, &r.otherAlarms->baseline}};
    for (const auto& [name, ours, other] : series)
    {
        const std::string what = name;
        CompareRow(what + ", lines per second", ours->rate, other->rate, "/s");
        CompareRow(what + ", answer median", ours->answerMedian, other->answerMedian, "ms");
        CompareRow(what + ", answer p95", ours->answerP95, other->answerP95, "ms");
    }
}
