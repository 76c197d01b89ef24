// Tolerant comparisons of vector-math values for tests, with the values printed on failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "platform/vectormath/vectormath.h"

namespace test {

// An absolute bound per component. From 128 upwards neighbouring floats lie about 1.5e-5 apart, so
// with this default only equal values pass there; larger values need their own tolerance.
inline constexpr float kMathTolerance = 1e-5f;

// Prints with the stream's default six significant digits, so 10.00002 and 10 both read as 10
// although they differ by more than kMathTolerance.
inline std::string ToText(const float* values, int count) {
  std::ostringstream out;
  out << "(";
  for (int i = 0; i < count; ++i) out << (i ? ", " : "") << values[i];
  out << ")";
  return out.str();
}

inline testing::AssertionResult NearValues(const float* a, const float* b, int count,
                                           float tolerance) {
  for (int i = 0; i < count; ++i) {
    // The negated <= makes a NaN difference fail, because a comparison with NaN is false; writing
    // > instead would let NaN pass. Two equal infinities fail too, as their difference is NaN.
    if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
      return testing::AssertionFailure()
             << ToText(a, count) << " differs from " << ToText(b, count);
    }
  }
  return testing::AssertionSuccess();
}

inline testing::AssertionResult Near(const vmath::Vector3& a, const vmath::Vector3& b,
                                     float tolerance = kMathTolerance) {
  const float va[] = {a.x, a.y, a.z}, vb[] = {b.x, b.y, b.z};
  return NearValues(va, vb, 3, tolerance);
}
inline testing::AssertionResult Near(const vmath::Point3& a, const vmath::Point3& b,
                                     float tolerance = kMathTolerance) {
  return Near(vmath::Vector3(a), vmath::Vector3(b), tolerance);
}
inline testing::AssertionResult Near(const vmath::Vector4& a, const vmath::Vector4& b,
                                     float tolerance = kMathTolerance) {
  const float va[] = {a.x, a.y, a.z, a.w}, vb[] = {b.x, b.y, b.z, b.w};
  return NearValues(va, vb, 4, tolerance);
}
inline testing::AssertionResult Near(const vmath::Quat& a, const vmath::Quat& b,
                                     float tolerance = kMathTolerance) {
  // Compares components as they stand, so q and -q count as different here; tests that care about
  // the sign rely on this.
  return Near(vmath::Vector4(a.x, a.y, a.z, a.w), vmath::Vector4(b.x, b.y, b.z, b.w), tolerance);
}
// Matrices compare column by column.
template <typename Matrix>
testing::AssertionResult NearColumns(const Matrix& a, const Matrix& b, float tolerance) {
  // Steps through b in parallel with a's columns. The column type picks the Near overload, and the
  // first column out of tolerance ends the comparison and is named by its zero-based index.
  int i = 0;
  for (const auto& column : a.col) {
    const testing::AssertionResult result = Near(column, b.col[i], tolerance);
    if (!result) return testing::AssertionFailure() << "column " << i << ": " << result.message();
    ++i;
  }
  return testing::AssertionSuccess();
}
inline testing::AssertionResult Near(const vmath::Matrix3& a, const vmath::Matrix3& b,
                                     float tolerance = kMathTolerance) {
  return NearColumns(a, b, tolerance);
}
inline testing::AssertionResult Near(const vmath::Matrix4& a, const vmath::Matrix4& b,
                                     float tolerance = kMathTolerance) {
  return NearColumns(a, b, tolerance);
}

// q and -q are the same rotation.
inline testing::AssertionResult SameRotation(const vmath::Quat& a, const vmath::Quat& b,
                                             float tolerance = kMathTolerance) {
  if (Near(a, b, tolerance) || Near(a, -b, tolerance)) return testing::AssertionSuccess();
  // The message shows a against b itself, not against -b.
  return testing::AssertionFailure() << Near(a, b, tolerance).message() << " (nor its negation)";
}

}  // namespace test
