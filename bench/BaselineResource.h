// The baseline program's one dialog template.
#pragma once

#define IDD_BASELINE_DIALOG 102
