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
}

using Command = std::function<int(Session&)>;

void AddReadCommands(CLI::App& app, Command& chosen);    // info, get, watch, events
void AddWriteCommands(CLI::App& app, Command& chosen);   // set, defaults, save
void AddProfileCommands(CLI::App& app, Command& chosen); // export, apply, check
