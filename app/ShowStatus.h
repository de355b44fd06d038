#pragma once

#include <windows.h>

// Writes the text into the main window's status line, replacing what it held; does nothing when
// the current thread has no main window.
void ShowStatus(LPCWSTR lpszText);
