#pragma once
// The Windows host's entry and its helpers.

#include "host_helpers.h"

#include <string>
#include <vector>

// The program's entry: 0 after a normal end or when another copy already runs (its window is
// brought to the front), 1 when the main window cannot be created.
int hostMain();
// Opens a console for the diagnostic output of a program started under a debugger.
void attachDebugConsole();
// The command-line arguments after the program's own path, as UTF-8, in order.
std::vector<std::string> hostArguments();
// One UTF-16 text as UTF-8; empty when absent, empty or not valid UTF-16.
std::string toUtf8(const wchar_t* text);
