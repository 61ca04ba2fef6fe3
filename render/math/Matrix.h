// 4 x 4 float matrices stored row by row and used with row vectors: p' = p × M, and a product
// A × B applies A first. Angles of the rotation helpers are in radians; stored angles are
// degrees, turned into radians by DegreesToRadians. Everything here is plain arithmetic on the
// caller's values (no allocation, no state).
#pragma once

#include <cstring>

struct Float4 {
  float x, y, z, w;
};

struct Matrix4 {
  float m[16];  // row r, column c at m[r * 4 + c]

  float& At(int row, int column) { return m[row * 4 + column]; }
  float At(int row, int column) const { return m[row * 4 + column]; }
};

inline constexpr Matrix4 kIdentityMatrix4 = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// The matrix whose rows are the sixteen floats at `values`, in order.
inline Matrix4 MatrixFromFloats(const float* values) {
  Matrix4 result;
  std::memcpy(result.m, values, sizeof(result.m));
  return result;
}

// Degrees to radians as the tool has always computed them: degrees ÷ 360 × 2 × 3.14159.
constexpr float DegreesToRadians(float degrees) { return degrees / 360.0f * 2.0f * 3.14159f; }

// a × b.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);

// The inverse by cofactors and determinant; the determinant is stored in `determinant` when
// given. A singular matrix (determinant 0), or one whose inverse does not fit in floats, gives
// the identity.
Matrix4 Inverse(const Matrix4& matrix, float* determinant = nullptr);

// (x, y, z, w) × m, all four components.
Float4 TransformPoint(const Float4& point, const Matrix4& matrix);

// Rotations about the x, y and z axis by `radians`.
Matrix4 RotationX(float radians);
Matrix4 RotationY(float radians);
Matrix4 RotationZ(float radians);

// diag(s.x, s.y, s.z, 1).
Matrix4 Scaling(const Float4& scale);

// The identity with the last row (t.x, t.y, t.z, 1).
Matrix4 Translation(const Float4& offset);

// Rows become columns (constant buffers take matrices transposed).
Matrix4 Transpose(const Matrix4& matrix);
