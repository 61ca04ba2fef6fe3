// validate-world's output: for people, the problems grouped by file with a closing count of
// errors and warnings; for programs, one JSON object per problem and line
// ({"file": ..., "line": ..., "severity": "error" or "warning", "message": ...}; "line" is left
// out for problems of a whole file).
#pragma once

#include <cstdio>

#include "tools/validate-world/WorldCheck.h"

void WriteHumanReport(std::FILE* out, const CheckSummary& summary);
void WriteJsonReport(std::FILE* out, const CheckSummary& summary);
