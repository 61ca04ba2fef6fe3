// Matrices, hashing, number formatting and file writing for the demo world generator.
#include "tools/make-demo-world/Common.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "platform/TextEncoding.h"
#include "platform/WholeFileWriter.h"

namespace demo {

// Builds the shared matrices, hashes, number text and file output. Each matrix builder starts from
// the identity that Mat4 defaults to and overwrites just the entries that differ. Products follow
// the column-vector rule, so a * b applies b first and then a. AppendNumber and AppendInt add to a
// caller's string and put no separator of their own, which lets the writers build a file in memory
// and hand it to WriteWholeFile in one piece.
Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

Mat4 Translate(V3 t) {
  Mat4 r;
  r.m[0][3] = t.x;
  r.m[1][3] = t.y;
  r.m[2][3] = t.z;
  return r;
}

Mat4 RotateX(double a) {
  Mat4 r;
  double c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c;
  r.m[1][2] = -s;
  r.m[2][1] = s;
  r.m[2][2] = c;
  return r;
}

Mat4 RotateY(double a) {
  Mat4 r;
  double c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][2] = s;
  r.m[2][0] = -s;
  r.m[2][2] = c;
  return r;
}

Mat4 RotateZ(double a) {
  Mat4 r;
  double c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][1] = -s;
  r.m[1][0] = s;
  r.m[1][1] = c;
  return r;
}

V3 TransformPoint(const Mat4& m, V3 p) {
  return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
          m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
          m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

V3 TransformDir(const Mat4& m, V3 d) {
  // Leaves out column 3, so moving an object changes its points but not its directions. The length
  // is kept only when the matrix does not scale.
  return {m.m[0][0] * d.x + m.m[0][1] * d.y + m.m[0][2] * d.z,
          m.m[1][0] * d.x + m.m[1][1] * d.y + m.m[1][2] * d.z,
          m.m[2][0] * d.x + m.m[2][1] * d.y + m.m[2][2] * d.z};
}

// For p' = R p + t the inverse is p = R^T p' - R^T t. The transpose equals the inverse only for a
// pure rotation, so a matrix with scale gives a wrong result here.
Mat4 RigidInverse(const Mat4& m) {
  Mat4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
  }
  // Reads the rotation already transposed into r, so it must follow the loop above. With no
  // rotation and t = (5, 0, 0) the new translation is (-5, 0, 0).
  for (int i = 0; i < 3; ++i) {
    r.m[i][3] = -(r.m[i][0] * m.m[0][3] + r.m[i][1] * m.m[1][3] + r.m[i][2] * m.m[2][3]);
  }
  return r;
}

std::uint64_t HashLattice(std::uint64_t seed, std::int64_t i, std::int64_t j) {
  // The casts make negative coordinates wrap as unsigned values. Two different multipliers keep
  // (1, 2) and (2, 1) from cancelling to the same state.
  Rng rng(seed ^ (static_cast<std::uint64_t>(i) * 0x9E3779B185EBCA87ull) ^
          (static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4Full));
  return rng.Next();
}

void AppendNumber(std::string* out, double v, int decimals) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, decimals);
  char* end = res.ptr;
  char* dot = nullptr;
  for (char* p = buf; p < end; ++p) {
    if (*p == '.') dot = p;
  }
  // Zeros are stripped only after a decimal point, so "100" stays whole. With three decimals, 2.5
  // goes from "2.500" to "2.5", and 3 goes from "3.000" to "3." and then loses the point.
  if (dot != nullptr) {
    while (end > dot + 1 && end[-1] == '0') --end;
    if (end == dot + 1) end = dot;
  }
  // Small negatives round to this form: -0.0004 with three decimals is "-0.000", then "-0", and is
  // written as "0".
  if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
    out->push_back('0');
    return;
  }
  out->append(buf, end);
}

void AppendInt(std::string* out, long long v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof(buf), v);
  out->append(buf, res.ptr);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::path p(path);
  // A bare file name has no parent to create. The error code selects the overload that does not
  // throw; the result returned is that of the write alone.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  return WriteWholeFileAtomically(path, bytes);
}

std::string ToCp932(std::string_view utf8) {
  // The unsigned type matters: with a signed char, bytes from 0x80 up would compare as negative
  // and pass for ASCII. One such byte sends the whole text through UTF-16.
  for (unsigned char c : utf8) {
    if (c >= 0x80) return Utf16ToCp932(Utf8ToUtf16(utf8));
  }
  return std::string(utf8);
}

}  // namespace demo
