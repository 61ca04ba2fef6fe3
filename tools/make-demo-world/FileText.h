// Value text shared by the writers of the model, collider, animation and COLLADA files.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tools/make-demo-world/ModelFiles.h"

namespace demo::filetext {

constexpr int kMatrixDecimals = 6;
constexpr int kColorDecimals = 3;
constexpr int kNormalDecimals = 4;
constexpr int kUvDecimals = 4;

// `text` and a line feed.
void Line(std::string* out, std::string_view text);
// "TAG value" and a line feed.
void TagValue(std::string* out, std::string_view tag, std::string_view value);
void TagInt(std::string* out, std::string_view tag, long long value);
// The values separated by single spaces.
void Numbers(std::string* out, std::initializer_list<double> values, int decimals);
// The sixteen values of `m`, row by row, on one line (no line feed).
void MatrixText(std::string* out, const Mat4& m);
// The tag on its own line, then the colour's four values on the next.
void ColorLine(std::string* out, std::string_view tag, V4 c);
// Texture identifier of an image file: its name without the extension, plus "_tex".
std::string TextureId(const std::string& file);
// The image files the materials name, each once, in first-use order.
std::vector<std::string> DistinctTextures(const std::vector<Material>& materials);
std::string PositionValues(const std::vector<V3>& p, int decimals);
std::string ColorValues(const std::vector<V4>& c);
std::string UvValues(const std::vector<V2>& uv);
std::string IntValues(const std::vector<int>& v);

}  // namespace demo::filetext
