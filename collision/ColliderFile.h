// The collider file: a line-oriented text file of tagged blocks (shapes with their float arrays,
// polygon index lists and bone weights) read into a Collider.
//
// Cost: one pass over the file held in memory (files over 32 MB are refused). Counts announced in
// the file size the data lines that follow them; what the file makes the reader allocate
// (records, tuples, weight rows) comes out of a budget proportional to the file's size, so a
// damaged count or a flood of empty blocks cannot exhaust memory; what is cut is reported.
#pragma once

#include <string_view>

#include "collision/Collider.h"
#include "platform/Warnings.h"

// Reads the collider file at `path` into an initialised collider. Returns false when the file
// cannot be opened or is too large to hold (the collider is unchanged); otherwise true, whatever
// the file holds. Blocks still open at the end of the file are dropped. What a damaged file
// lacks or announces beyond what it can hold is reported to `warnings` when given.
bool ReadColliderFile(Collider* collider, std::u16string_view path, WarningSink* warnings = nullptr);

// The same over file contents already in memory (used by the file reader and the fuzz target).
void ReadColliderText(Collider* collider, std::string_view text, WarningSink* warnings = nullptr);
