// The host program's script run: the lines run with the window actions, a modal window that no
// remaining line can answer is reported and closed, and a script stopped by a line (a widget
// that is not there, a button that is disabled, ...) fails the program.
#pragma once

#include <vector>

#include "zhost.h"

// Runs the script and gives the program's exit status: 0, or 1 when a line stopped the script
// (its message is also written to standard error) or a line left objects open, a document
// locked or ledger faults (reported on the command line after the line).
int runHostScript(const std::vector<zhost::ScriptLine>& lines);
