// One round of the alarm harness as it reaches the driver: the harness (its own process) measures
// one round and prints it, the driver reads each round back and combines them. Every figure is
// named once, here, and is a number on both sides.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

// One burst of alarms.
struct AlarmBurst
{
    double rate = NAN;         // alarms per second, until the last one's line is in the list
    double answerMedian = NAN; // how soon a message sent meanwhile is answered, ms
    double answerP95 = NAN;
    double answers = NAN; // how many such answers
    double lines = NAN;   // how many alarms were sent
};

struct AlarmRound
{
    AlarmBurst hidden;    // "Event" hidden, "System 1" shown
    AlarmBurst shown;     // "Event" shown
    AlarmBurst sustained; // "Event" shown, alarms without pause
    AlarmBurst baseline;  // one sent message per alarm to a bare window
    double idleAnswerMedian = NAN;
    double idleAnswerP95 = NAN;
    std::string problem; // empty: none
};

// Every figure of a round with the name it is printed under.
template <class Round, class Visit> void ForEachFigure(Round& round, Visit visit)
{
    const std::pair<const char*, decltype(&round.hidden)> bursts[] = {
        {"hidden", &round.hidden},
        {"shown", &round.shown},
        {"sustained", &round.sustained},
        {"baseline", &round.baseline}};
    for (const auto& [name, burst] : bursts)
    {
        const std::string prefix = std::string("alarm.") + name + ".";
        visit(prefix + "rate", burst->rate);
        visit(prefix + "answer_median", burst->answerMedian);
        visit(prefix + "answer_p95", burst->answerP95);
        visit(prefix + "answers", burst->answers);
        visit(prefix + "lines", burst->lines);
    }
    visit("alarm.idle.answer_median", round.idleAnswerMedian);
    visit("alarm.idle.answer_p95", round.idleAnswerP95);
}

inline void PrintRound(const AlarmRound& round)
{
    ForEachFigure(round, [](const std::string& name, double value)
                  { std::printf("%s=%.17g\n", name.c_str(), value); });
    std::printf("alarm.problem=%s\n", round.problem.empty() ? "none" : round.problem.c_str());
}

// The round from the harness's "name=value" lines.
inline AlarmRound ReadRound(const std::map<std::string, std::string>& printed)
{
    AlarmRound round;
    ForEachFigure(round,
                  [&](const std::string& name, double& value)
                  {
                      const auto found = printed.find(name);
                      value = found == printed.end() ? NAN
                                                     : std::strtod(found->second.c_str(), nullptr);
                  });
    const auto problem = printed.find("alarm.problem");
    round.problem = problem == printed.end()    ? "the harness printed no round"
                    : problem->second == "none" ? ""
                                                : problem->second;
    return round;
}
