// The tool's log: one line per event worth keeping (what a reader skipped in a model the
// designer chose, say), written to the standard error stream, which the tool's start script
// and the desktop session keep. Safe to call from any thread; lines are never interleaved.
#pragma once

#include <string_view>

// Writes "merrowgate: " + line + a line end.
void LogLine(std::string_view line);
