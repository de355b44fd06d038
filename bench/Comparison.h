// The program and a changed build side by side, as measured in turn in one run.
#pragma once

#include "bench/Report.h"

void PrintComparison(const Results& results);
