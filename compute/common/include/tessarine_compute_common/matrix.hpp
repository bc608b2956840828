// 4 x 4 matrices as the drawing code and GLSL `mat4` uniforms take them. Pure functions; any
// thread.
#pragma once

#include <array>

namespace tessarine::compute::common {

// Sixteen floats stored column by column: the element of row r and column c is at 4 * c + r.
// Vectors are columns, and a transform applies as matrix x vector.
using Mat4 = std::array<float, 16>;

// The matrix that leaves every vector unchanged.
inline constexpr Mat4 k_mat4_identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The product a x b: applying it applies b first, then a.
[[nodiscard]] Mat4 mat4_mul(const Mat4& a, const Mat4& b);

}  // namespace tessarine::compute::common
