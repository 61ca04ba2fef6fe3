// Text of the values the model files hold, shared by the text model, collider, animation and
// COLLADA writers: number lists on one line separated by single spaces, matrices row by row.
#include "tools/make-demo-world/FileText.h"

namespace demo::filetext {

// Builds the text of model files by appending to a string that the caller owns, or by returning a
// fresh string for long value lists. Every real number goes through Numbers or AppendNumber, so
// trimming of zeros is the same everywhere, and the decimals constants fix the precision for each
// kind of value. Separators are put before every value but the first, so a list has no space at
// either end and can be placed inside a tag or a line.
void Line(std::string* out, std::string_view text) {
  out->append(text);
  out->push_back('\n');
}

void TagValue(std::string* out, std::string_view tag, std::string_view value) {
  out->append(tag);
  out->push_back(' ');
  out->append(value);
  out->push_back('\n');
}

void TagInt(std::string* out, std::string_view tag, long long value) {
  out->append(tag);
  out->push_back(' ');
  AppendInt(out, value);
  out->push_back('\n');
}

// Writes no line feed, so the caller decides where the line ends. An empty list appends nothing.
void Numbers(std::string* out, std::initializer_list<double> values, int decimals) {
  bool first = true;
  for (double v : values) {
    if (!first) out->push_back(' ');
    first = false;
    AppendNumber(out, v, decimals);
  }
}

void MatrixText(std::string* out, const Mat4& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Skips the space only before the very first value, so rows run on without a break: sixteen
      // values and fifteen spaces.
      if (r != 0 || c != 0) out->push_back(' ');
      AppendNumber(out, m.m[r][c], kMatrixDecimals);
    }
  }
}

void ColorLine(std::string* out, std::string_view tag, V4 c) {
  Line(out, tag);
  Numbers(out, {c.x, c.y, c.z, c.w}, kColorDecimals);
  out->push_back('\n');
}

// Texture identifier of an image file name: the name without its extension, plus "_tex".
std::string TextureId(const std::string& file) {
  // Cuts at the last dot, so "wall.v2.png" gives "wall.v2_tex". Without a dot, rfind returns npos
  // and substr keeps the whole name.
  std::string stem = file.substr(0, file.rfind('.'));
  return stem + "_tex";
}

std::vector<std::string> DistinctTextures(const std::vector<Material>& materials) {
  std::vector<std::string> files;
  for (const auto& m : materials) {
    // Materials without an image contribute no entry.
    if (m.texture.empty()) continue;
    bool seen = false;
    // A linear search keeps first-use order without a second container. Names are compared
    // exactly, so a difference in case counts as another file.
    for (const auto& f : files) seen = seen || f == m.texture;
    if (!seen) files.push_back(m.texture);
  }
  return files;
}

std::string PositionValues(const std::vector<V3>& p, int decimals) {
  std::string s;
  // A guess of ten characters per number, separator included. It only saves reallocations; longer
  // numbers still fit because the string grows.
  s.reserve(p.size() * 3 * 10);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i) s.push_back(' ');
    Numbers(&s, {p[i].x, p[i].y, p[i].z}, decimals);
  }
  return s;
}

std::string ColorValues(const std::vector<V4>& c) {
  std::string s;
  // Six characters cover a value such as "0.125" and its space.
  s.reserve(c.size() * 4 * 6);
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i) s.push_back(' ');
    Numbers(&s, {c[i].x, c[i].y, c[i].z, c[i].w}, kColorDecimals);
  }
  return s;
}

std::string UvValues(const std::vector<V2>& uv) {
  std::string s;
  s.reserve(uv.size() * 2 * 8);
  for (std::size_t i = 0; i < uv.size(); ++i) {
    if (i) s.push_back(' ');
    Numbers(&s, {uv[i].x, uv[i].y}, kUvDecimals);
  }
  return s;
}

std::string IntValues(const std::vector<int>& v) {
  std::string s;
  // Counts on up to five digits and a space per integer; larger values just make the string grow.
  s.reserve(v.size() * 6);
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) s.push_back(' ');
    AppendInt(&s, v[i]);
  }
  return s;
}

}  // namespace demo::filetext
