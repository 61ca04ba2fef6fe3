// The benchmarks' 1 M-triangle COLLADA document: a waved grid of 709 x 709 positions with
// normals and UVs, one "triangles" list with three inputs per corner (about 87 MB of text).
#pragma once

#include <string>

inline constexpr int kGridSide = 709;  // (709 - 1)^2 * 2 = 1,002,528 triangles

// Writes the document to `path`; false when it cannot be written.
bool WriteGridDocument(const std::string& path);
