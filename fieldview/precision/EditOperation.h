// The three operations of an edit in progress, numbered as the editing modes number them.
#pragma once

#include <cstdint>

enum class EditOperation : int32_t { kMove = 0, kScale = 1, kRotate = 2 };
