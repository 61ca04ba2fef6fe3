// Small shared pieces of the demo world generator: vectors, 4 x 4 matrices in the layout the
// model files store (row by row, translation in the last column), a seeded random generator,
// number formatting and whole-file writing. Everything here is deterministic: the same inputs
// give the same bytes on every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace demo {

constexpr double kPi = 3.14159265358979323846;

struct V2 {
  double x = 0, y = 0;
};

struct V3 {
  double x = 0, y = 0, z = 0;
};

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(V3 a) { return std::sqrt(Dot(a, a)); }
// Unit vector of `a`; the zero vector stays zero.
inline V3 Normalize(V3 a) {
  double l = Length(a);
  return l > 0 ? a * (1.0 / l) : a;
}

struct V4 {
  double x = 0, y = 0, z = 0, w = 0;
};

// 4 x 4 matrix applied to column vectors (p' = M p): m[r][c], translation in m[0..2][3]. Written
// to files row by row, which is the order the model files and COLLADA documents use.
struct Mat4 {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Mat4 Translate(V3 t);
Mat4 RotateX(double radians);
Mat4 RotateY(double radians);
Mat4 RotateZ(double radians);
V3 TransformPoint(const Mat4& m, V3 p);
V3 TransformDir(const Mat4& m, V3 d);
// Inverse of a rigid transform (rotation and translation only).
Mat4 RigidInverse(const Mat4& m);

inline double Radians(double degrees) { return degrees * kPi / 180.0; }
inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double Mix(double a, double b, double t) { return a * (1.0 - t) + b * t; }
// Hermite step from 0 at e0 to 1 at e1 (e0 > e1 gives a falling step).
inline double SmoothStep(double e0, double e1, double v) {
  double t = Clamp((v - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// SplitMix64: a small, well-mixed generator whose sequence depends only on the seed.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

 private:
  std::uint64_t state_;
};

// One mixed 64-bit value from a seed and two lattice coordinates (for value noise).
std::uint64_t HashLattice(std::uint64_t seed, std::int64_t i, std::int64_t j);

// Appends `v` with at most `decimals` decimals, trailing zeros removed, "-0" written as "0".
void AppendNumber(std::string* out, double v, int decimals);
// Appends an integer.
void AppendInt(std::string* out, long long v);

// Writes `bytes` to the UTF-8 path, creating the parent folders; false on any failure.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
// Turns UTF-8 text into the CP932 bytes the game's files use (ASCII passes unchanged).
std::string ToCp932(std::string_view utf8);

}  // namespace demo
