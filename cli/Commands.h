// quorvexctl's commands by group, each file declaring its commands' options beside their code.
// A parse leaves the chosen command, with its options, in `chosen`; it runs once the session
// exists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/Session.h"

namespace CLI
{
class App;
class Validator;
} // namespace CLI

using Command = std::function<int(Session&)>;

// A number option's check: a whole number from min to max, written in decimal only (a script's
// "010" is ten, and "0x10" no number), checked in 64 bits before anything narrows it.
CLI::Validator Decimal(long long min, long long max);

void AddReadCommands(CLI::App& app, Command& chosen);    // info, get, watch, events
void AddWriteCommands(CLI::App& app, Command& chosen);   // set, defaults, save
void AddProfileCommands(CLI::App& app, Command& chosen); // export, apply, check

// The service's work: the administrator's settings policy applied as one change and saved to
// flash when the device differed; with bReportOnly only compared, the differences written to the
// event log.
int KeepPolicy(Session& session, bool bReportOnly);
