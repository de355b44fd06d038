// quorvexctl: the device from a command line, for scripts. Everything but the process entry lives
// here, so that tests run the commands against a fake device and a clock that does not wait.
#pragma once

#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/ExitCodes.h"

// args without the program name, as UTF-8.
int RunQuorvexctl(const std::vector<std::string>& args, Console& console);
