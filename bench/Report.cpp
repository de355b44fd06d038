/*
 * Prints the benchmark's results as a text table: each section writes rows of measure, figure,
 * comparison, goal and verdict, and most figures are medians over the runs held in Results.
 * PrintReport calls the sections in a fixed order, heading first and alarms last. Each goal is a
 * Goal constant that supplies both its printed text and its verdict, so the threshold that is
 * checked is the one that is shown. NaN marks a missing figure throughout: the formatters print
 * "n/a" and verdicts print "?". Only PrintAlarms writes to Results, appending the harness's
 * problems, which is why the report takes it non-const.
 */
#include "bench/Report.h"

#include "bench/StartupKeys.h"

#include <tuple>

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "support/Statistics.h"

std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut off; vsnprintf still ends the buffer with a
    // terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

void Section(const char* title)
{
    // The blank line before each title separates sections in the printed table.
    std::printf("\n%s\n", title);
}

// Each run's median and 95th percentile, then the median of those over the runs.
SeriesFigures SpacingFigures(const std::vector<FullRun>& runs, const char* page, bool live)
{
    // Runs that lack the page, or whose chosen series is empty, are skipped, so they add nothing
    // to the medians. count sums every gap of every run that is used.
    std::vector<double> medians, p95s;
    SeriesFigures figures;
    for (const FullRun& run : runs)
    {
        const auto found = run.spacings.find(page);
        if (found == run.spacings.end())
            continue;
        const std::vector<double>& gaps = live ? found->second.live : found->second.staged;
        if (gaps.empty())
            continue;
        medians.push_back(Median(gaps));
        p95s.push_back(Percentile(gaps, 95));
        figures.count += gaps.size();
    }
    // Taking the median of the per-run medians keeps one slow run from moving the figure: run
    // medians of 201, 203 and 230 ms give 203 ms.
    figures.median = Median(medians);
    figures.p95 = Median(p95s);
    return figures;
}

namespace
{
std::string Ms(double value)
{
    // NaN prints "n/a"; anything else prints with one decimal.
    return std::isnan(value) ? "n/a" : Format("%.1f ms", value);
}

std::string Mb(double bytes)
{
    // A negative byte count also prints "n/a". 8388608 bytes prints "8.00 MB".
    return std::isnan(bytes) || bytes < 0 ? "n/a" : Format("%.2f MB", bytes / (1024.0 * 1024.0));
}

std::string Percent(double value)
{
    // %% gives a literal percent sign; three decimals keep small idle figures such as 0.012 %
    // visible.
    return std::isnan(value) ? "n/a" : Format("%.3f %%", value);
}

const char* Verdict(bool known, bool met)
{
    // An unknown figure gives "?" whatever met says.
    return !known ? "?" : met ? "met" : "MISSED";
}

// A goal, written once: the number a figure is held to and the text that shows it.
struct Goal
{
    // True means the figure must not exceed the limit; false means it must reach it.
    bool atMost;
    double limit;
    const char* unit;

    // %g drops trailing zeros, so kStartRatio prints as "<= 1.1 x".
    std::string Text() const { return Format("%s %g %s", atMost ? "<=" : ">=", limit, unit); }
    const char* Verdict(double figure) const
    {
        // Every comparison with NaN is false, so without the known check a missing figure would
        // print "MISSED" instead of "?".
        return ::Verdict(!std::isnan(figure), atMost ? figure <= limit : figure >= limit);
    }
};

constexpr Goal kStartRatio{true, 1.10, "x"};         // the window's start, to the baseline's
constexpr Goal kOwnSteps{true, 1.05, "x templates"}; // the window's steps beyond its templates
// The window's whole start, to a program that only shows its templates and opens the device.
constexpr Goal kFloorRatio{true, 1.05, "x floor"};
constexpr Goal kOverSchedule{true, 16, "ms"};       // "System 1" full, past its schedule
constexpr Goal kConsoleRatio{true, 1.20, "x"};      // quorvexctl, to a bare console program
// This is a plain number rather than a Goal because pacing is judged as a range, from a page's
// interval up to the interval plus this slack, built per page in PrintPacing.
constexpr double kPacingSlackMs = 16;               // a read's spacing, past its interval
constexpr Goal kIdleCpu{true, 0.2, "%"};            // of one core, at rest
// The figure is bytes divided by kMB before it is checked against this limit.
constexpr Goal kExeSize{true, 1, "MB"};             // Quorvex_Utility.exe
constexpr Goal kWorkingSet{true, 8, "MB"};          // as Windows would count it
// atMost is false here, so the rate must be at least the limit.
constexpr Goal kAlarmRate{false, 20000, "lines/s"}; // alarms listed
constexpr Goal kAlarmAnswer{true, 50, "ms (p95)"};  // the window's answer during alarms
constexpr double kMB = 1024.0 * 1024.0;

void Row(const std::string& measure, const std::string& figure, const std::string& compared,
         const std::string& goal, const char* verdict)
{
    // The column widths match the heading's. %-Ns pads but never cuts, so a longer text pushes the
    // later columns to the right.
    std::printf("  %-46s %-20s %-36s %-20s %s\n", measure.c_str(), figure.c_str(), compared.c_str(),
                goal.c_str(), verdict);
}

double Part(const Results& r, const std::string& key)
{
    const auto found = r.parts.find(key);
    // A key that is missing gives NaN, so its row prints "n/a".
    return found == r.parts.end() ? NAN : found->second;
}

// What the machine was doing, and the columns.
void PrintHeading(const Results& r)
{
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    std::printf("\nQuorvex Utility benchmark: %s, null graphics driver, %lu CPUs, load average %s "
                "before and %s after\n",
                WineVersion().c_str(), system.dwNumberOfProcessors, r.loadBefore.c_str(),
                r.loadAfter.c_str());
    // When the alarm harness did not run, the round count prints as "no".
    std::printf("Figures are medians over runs: %zu start-up pairs, %zu full runs of the program, "
                "%zu of the baseline, %s alarm rounds.\n",
                r.ourStarts.size(), r.runs.size(), r.baselineRuns.size(),
                r.alarms ? std::to_string(r.alarms->rounds).c_str() : "no");
    std::printf("\n  %-46s %-20s %-36s %-20s %s\n", "measure", "figure", "compared with", "goal",
                "result");
}

// From the process start to a full first page, against the baseline program.
void PrintStartup(const Results& r)
{
    Section("Start-up");
    {
        // ours and baseline are medians of separate series. The judged ratio is instead the median
        // of the per-pair ratios in startRatios, not ours / baseline.
        const double ours = Median(r.ourStarts), baseline = Median(r.baselineStarts);
        const double ratio = Median(r.startRatios);
        // This row carries no verdict; the goal is judged on the ratio row below it.
        Row("process start to main window visible", Ms(ours), "baseline " + Ms(baseline),
            kStartRatio.Text() + " baseline", "");
        // Percentiles 0 and 100 are the smallest and largest pair ratios.
        Row("  ratio to the baseline (median of pairs)", Format("%.3f x", ratio),
            Format("ratios %.3f..%.3f", Percentile(r.startRatios, 0),
                   Percentile(r.startRatios, 100)),
            kStartRatio.Text(), kStartRatio.Verdict(ratio));
        const double floorRatio = Median(r.floorRatios);
        // The fastest figure divides the minimum of each series, and the two minima need not come
        // from the same pair.
        Row("  ratio to the whole-process floor (median of pairs)", Format("%.3f x", floorRatio),
            "floor " + Ms(Median(r.floorStarts)) +
                Format(", fastest %.3f x",
                       Percentile(r.ourStarts, 0) / Percentile(r.floorStarts, 0)),
            kFloorRatio.Text(), kFloorRatio.Verdict(floorRatio));
        const double visible =
            Median(Collect(r.runs, [](const FullRun& r) { return r.visibleMs; }));
        const double firstRead =
            Median(Collect(r.runs, [](const FullRun& r) { return r.firstReadSeenMs; }));
        const double full = Median(Collect(r.runs, [](const FullRun& r) { return r.fullSeenMs; }));
        const double span =
            Median(Collect(r.runs, [](const FullRun& r) { return r.stagedSpanMs; }));
        // Five staged reads are four intervals apart. Example: a first read at 300 ms, an interval
        // of 100 ms and laterCallsMs of 2 give a floor of 702 ms.
        const double scheduleFloor = firstRead + 4 * Schedules().system1.interval + r.laterCallsMs;
        // Example: a span of 410 ms, an interval of 100 ms and earlierCallsMs of 3 give +7 ms past
        // the schedule, which is within the 16 ms goal.
        const double over = span - 4 * Schedules().system1.interval - r.earlierCallsMs;
        Row("process start to first staged read (seen)", Ms(firstRead),
            "window visible at " + Ms(visible), "", "");
        Row("process start to \"System 1\" full (seen)", Ms(full),
            "schedule floor " + Ms(scheduleFloor), "floor + over the schedule", "");
        // %+ always prints the sign; a negative value means the reads finished ahead of the
        // schedule.
        Row("  over the schedule (call log, exact)", Format("%+.2f ms", over),
            Format("5 reads take %.3f ms", r.deviceCallsMs), kOverSchedule.Text(),
            kOverSchedule.Verdict(over));
    }
    const double console = Median(r.consoleStarts);
    // The tuples hold pointers to the vectors, so nothing is copied. Both commands are compared
    // with the same bare console median, and each verdict is on the median of its own pair ratios.
    for (const auto& [command, starts, ratios] :
         {std::tuple{"quorvexctl get gps, whole process", &r.getStarts, &r.getRatios},
          std::tuple{"quorvexctl help, whole process", &r.helpStarts, &r.helpRatios}})
    {
        const double ratio = Median(*ratios);
        Row(command, Ms(Median(*starts)) + Format(", %.2f x", ratio),
            "bare console program " + Ms(console), kConsoleRatio.Text(),
            kConsoleRatio.Verdict(ratio));
    }
}

// Where start-up goes, from the in-process probe.
void PrintParts(const Results& r)
{
    Section("Where start-up goes (in-process probe, each kind of run in a process of its own; "
            "resident memory added)");
    // Keys have the form run name, a dot, the key and "_ms"; partRow pairs each time with the
    // matching "_mb" key, printed as a signed memory change.
    const auto ms = [&](const ProbeRun& run, const char* key)
    { return Part(r, std::string(run.name) + "." + key + "_ms"); };
    const auto partRow = [&](const std::string& what, const ProbeRun& run, const char* key)
    {
        Row(what, Ms(ms(run, key)),
            Format("%+.2f MB", Part(r, std::string(run.name) + "." + key + "_mb")), "", "");
    };
    Row("process start to the entry point", Ms(ms(kProbeWindow, StartupKey::kEntry)),
        "the baseline's whole start " + Ms(Median(r.baselineStarts)), "", "");
    partRow("common controls initialised", kProbeWindow, StartupKey::kControls);
    partRow("simulator Quorvex.dll loaded as the program does", kProbeWindow, StartupKey::kLibrary);
    // Templates and window come from different probe runs, each measured in a process of its own,
    // so the window's own steps are compared against a start that only builds the templates.
    partRow("templates alone: main window and five pages", kProbeTemplates, StartupKey::kTemplates);
    partRow("the window's own start-up (OnInitDialog)", kProbeWindow, StartupKey::kWindow);
    const double templates = ms(kProbeTemplates, StartupKey::kTemplates);
    const double window = ms(kProbeWindow, StartupKey::kWindow);
    // Example: templates 40 ms and window 41 ms give 1.025 x, which meets 1.05, and 1.0 ms beyond
    // the templates. If either part is missing, the ratio is NaN and the verdict is "?".
    const double ratio = window / templates;
    Row("  the window's start-up, to its templates", Format("%.3f x", ratio),
        Format("%s beyond the templates", Ms(window - templates).c_str()), kOwnSteps.Text(),
        kOwnSteps.Verdict(ratio));
    // These three rows come from the session probe and break down part of the window's start-up.
    partRow("  of it: device lock taken", kProbeSession, StartupKey::kLock);
    partRow("  of it: connected, cut-off changes looked for", kProbeSession, StartupKey::kConnect);
    partRow("  of it: administrator's policies read", kProbeSession, StartupKey::kPolicy);
    partRow("first paint, templates alone", kProbeTemplates, StartupKey::kFirstPaint);
    partRow("first paint, the window", kProbeWindow, StartupKey::kFirstPaint);
    // The four per-control times share one row, with no comparison and no goal.
    Row("one control: combo box, edit, label, button",
        Format("%.2f, %.2f, %.2f, %.2f ms", ms(kProbeTemplates, StartupKey::kCombo),
               ms(kProbeTemplates, StartupKey::kEdit), ms(kProbeTemplates, StartupKey::kLabel),
               ms(kProbeTemplates, StartupKey::kButton)),
        "", "", "");
}

// The spacing of the reads against the pages' schedules.
void PrintPacing(const Results& r)
{
    Section("Pacing (call log; spacing from one read's start to the next)");
    for (const Page* page : Schedules().Visited())
    {
        const SeriesFigures staged = SpacingFigures(r.runs, page->name, false);
        // A median below the interval also misses. With a 250 ms interval only 250..266 ms is met.
        const bool met =
            staged.median >= page->interval && staged.median <= page->interval + kPacingSlackMs;
        Row(Format("\"%s\" staged reads, %.0f ms", page->name, page->interval),
            Format("%.2f / %.2f ms", staged.median, staged.p95),
            Format("median / p95 of %zu spacings", staged.count),
            Format("%.0f..%.0f ms median", page->interval, page->interval + kPacingSlackMs),
            Verdict(!std::isnan(staged.median), met));
    }
    for (const Page* page : Schedules().Visited())
    {
        // Pages without live reads have no live poll to judge, so they get no live row.
        if (page->live.empty())
            continue;
        const SeriesFigures live = SpacingFigures(r.runs, page->name, true);
        // Every live poll is held to the one shared kLivePollInterval, not to the page's own
        // interval.
        const bool met =
            live.median >= kLivePollInterval && live.median <= kLivePollInterval + kPacingSlackMs;
        Row(Format("\"%s\" live poll, %.0f ms", page->name, kLivePollInterval),
            Format("%.2f / %.2f ms", live.median, live.p95),
            Format("median / p95 of %zu spacings", live.count),
            Format("%.0f..%.0f ms median", kLivePollInterval, kLivePollInterval + kPacingSlackMs),
            Verdict(!std::isnan(live.median), met));
    }
}

// CPU at rest, against the baseline program.
void PrintIdle(const Results& r)
{
    // The string returned by Format lives until the end of the full expression, so c_str stays
    // valid while Section prints it.
    Section(
        Format("Idle cost: CPU over %.0f s in %% of one core: GetProcessTimes, then the kernel's "
               "ns counters of the same threads, which judge (GetProcessTimes counts 10 ms ticks "
               "under Wine)",
               r.idleSeconds)
            .c_str());
    {
        // field picks one IdleCost out of a FullRun. Each of the four percentages is a separate
        // median over the runs, so they may come from different runs. The verdict uses
        // unixPercent, the nanosecond counters, not GetProcessTimes.
        const auto idleRow = [&](const char* what, auto field, bool judged)
        {
            const double process =
                Median(Collect(r.runs, [&](const FullRun& r) { return field(r).processPercent; }));
            const double unix =
                Median(Collect(r.runs, [&](const FullRun& r) { return field(r).unixPercent; }));
            const double server =
                Median(Collect(r.runs, [&](const FullRun& r) { return field(r).serverPercent; }));
            const double main =
                Median(Collect(r.runs, [&](const FullRun& r) { return field(r).mainPercent; }));
            Row(what, Percent(process) + ", " + Percent(unix),
                "UI thread " + Percent(main) + ", Wine server " + Percent(server),
                judged ? kIdleCpu.Text() : "", judged ? kIdleCpu.Verdict(unix) : "");
        };
        // A page's live-poll timer ticks on while the page is hidden, so after "System 1" and
        // "I/O" have been shown two timers run.
        idleRow(
            "\"System 1\" after start: one live poll",
            [](const FullRun& r) { return r.idleSystem1; }, true);
        idleRow(
            "\"I/O\" after every page: two timers", [](const FullRun& r) { return r.idleIO; },
            true);
        idleRow(
            "\"Event\": two timers, no reads (reference)",
            [](const FullRun& r) { return r.idleEvent; }, false);
        // The baseline rows show the same four figures for each kind of baseline run. They are
        // never judged.
        const auto baselineRow = [&](const char* what, const std::vector<BaselineRun>& baselines)
        {
            const auto figure = [&](auto field)
            {
                return Percent(Median(
                    Collect(baselines, [&](const BaselineRun& r) { return field(r.idle); })));
            };
            Row(what,
                figure([](const IdleCost& c) { return c.processPercent; }) + ", " +
                    figure([](const IdleCost& c) { return c.unixPercent; }),
                "UI thread " + figure([](const IdleCost& c) { return c.mainPercent; }) +
                    ", Wine server " + figure([](const IdleCost& c) { return c.serverPercent; }),
                "", "");
        };
        baselineRow("baseline program at rest (reference)", r.baselineRuns);
        baselineRow("baseline with a 200 ms timer re-armed (reference)", r.tickingBaselineRuns);
        baselineRow("baseline with two such timers (reference)", r.twoTimerBaselineRuns);
    }
}

// Memory and size, against the baseline program.
void PrintFootprint(const Results& r)
{
    Section("Footprint (at the end of each run, after every page was shown)");
    {
        const double exe = double(FileSize(r.paths.program));
        Row("Quorvex_Utility.exe size", Format("%.0f bytes", exe),
            Format("baseline exe %lld bytes", FileSize(r.paths.baseline)), kExeSize.Text(),
            kExeSize.Verdict(exe > 0 ? exe / kMB : NAN));
        // Ours and the baseline go through the same field selector. The results come back through
        // references, so the last row can reuse them and add a verdict.
        const auto figures = [&](auto field, double& ours, double& baseline)
        {
            ours = Median(Collect(r.runs, [&](const FullRun& r) { return field(r.footprint); }));
            baseline = Median(
                Collect(r.baselineRuns, [&](const BaselineRun& r) { return field(r.footprint); }));
        };
        const auto memoryRow = [&](const char* what, auto field)
        {
            double ours, baseline;
            figures(field, ours, baseline);
            Row(what, Mb(ours),
                "baseline " + Mb(baseline) +
                    Format(", %+.2f MB", (ours - baseline) / (1024.0 * 1024.0)),
                "", "");
        };
        memoryRow("peak working set, as Wine shows it",
                  [](const Footprint& f) { return f.peakWorkingSet; });
        memoryRow("  working set now", [](const Footprint& f) { return f.workingSet; });
        // A run whose resident split is not valid gives NaN for that run.
        memoryRow("    Wine's Linux-side libraries", [](const Footprint& f)
                  { return f.resident.valid ? f.resident.unixLibraries : NAN; });
        memoryRow("    modules (PE images)",
                  [](const Footprint& f) { return f.resident.valid ? f.resident.images : NAN; });
        memoryRow("    anonymous (heaps, stacks, Wine's own)",
                  [](const Footprint& f) { return f.resident.valid ? f.resident.anonymous : NAN; });
        memoryRow("private bytes: PrivateUsage, as Wine shows it",
                  [](const Footprint& f) { return f.privateUsage; });
        memoryRow("  PagefileUsage", [](const Footprint& f) { return f.pagefileUsage; });
        memoryRow("  committed private regions (VirtualQueryEx)",
                  [](const Footprint& f) { return f.committedPrivate; });
        double ours, baseline;
        figures([](const Footprint& f)
                { return f.resident.valid ? f.resident.windowsVisible : NAN; },
                ours, baseline);
        // This estimate is the only memory figure judged, against 8 MB.
        Row("working set as Windows would count it (est.)", Mb(ours),
            "baseline " + Mb(baseline) +
                Format(", %+.2f MB", (ours - baseline) / (1024.0 * 1024.0)),
            kWorkingSet.Text(), kWorkingSet.Verdict(ours / kMB));
    }
}

// The alarm path, from the harness; its problems join the others.
void PrintAlarms(Results& r)
{
    // With no harness results, the title shows 0 alarms.
    Section(Format("Alarm path (in-process harness, %.0f alarms from a foreign thread)",
                   r.alarms ? r.alarms->lines : 0.0)
                .c_str());
    // The function returns early here, so no harness problems are added to results.problems.
    if (!r.alarms)
    {
        Row("the harness did not run", "", "", "", "?");
        return;
    }
    const AlarmFigures& alarms = *r.alarms;
    // Each series prints a title row, then a rate row and an answer row. Goals and verdicts appear
    // only when judged is true.
    const auto alarmRows =
        [&](const std::string& what, const AlarmFigures::Series& series, bool judged)
    {
        Row(what, "", "", "", "");
        Row("  alarms per second, until the last is listed", Format("%.0f", series.rate),
            Format("slowest round %.0f", series.slowestRate), judged ? kAlarmRate.Text() : "",
            judged ? kAlarmRate.Verdict(series.rate) : "");
        Row("  answer to a sent message, median / p95",
            Format("%.2f / %.2f ms", series.answerMedian, series.answerP95),
            Format("worst round's p95 %.2f ms, %.0f answers", series.worstAnswerP95,
                   series.answers),
            judged ? kAlarmAnswer.Text() : "",
            judged ? kAlarmAnswer.Verdict(series.answerP95) : "");
    };
    alarmRows("\"Event\" hidden (\"System 1\" shown)", alarms.hidden, true);
    // The title notes cut bursts when a round listed fewer lines than were sent. For example,
    // 100000 alarms with fewest 60000 prints "60000 alarms or more".
    alarmRows(alarms.shown.fewestLines < alarms.lines
                  ? Format("\"Event\" shown (bursts cut at 10 s: %.0f alarms or more)",
                           alarms.shown.fewestLines)
                  : "\"Event\" shown",
              alarms.shown, true);
    alarmRows("\"Event\" shown, alarms without pause for 2 s", alarms.sustained, true);
    alarmRows("baseline: one sent message per alarm to a bare window", alarms.baseline, false);
    Row("at rest: answer, median / p95",
        Format("%.2f / %.2f ms", alarms.idleAnswerMedian, alarms.idleAnswerP95), "", "", "");
    // Each harness problem is prefixed so it can be told apart once it joins the others in
    // results.problems.
    for (const std::string& problem : alarms.problems)
        r.problems.push_back("alarm harness: " + problem);
}

} // namespace

void PrintReport(Results& results)
{
    // Sections print in this order, heading first. PrintAlarms comes last and is the only one that
    // changes results.
    PrintHeading(results);
    PrintStartup(results);
    PrintParts(results);
    PrintPacing(results);
    PrintIdle(results);
    PrintFootprint(results);
    PrintAlarms(results);
}
