// 4 x 4 matrix product. Any thread.
#include "tessarine_compute_common/matrix.hpp"

#include <cstddef>

namespace tessarine::compute::common {

// Multiplies two column-major matrices: row r of column c is at 4 * c + r. Applied to a column
// vector, the product applies b first, then a.
Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
  Mat4 result{};
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t r = 0; r < 4; ++r) {
      result[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] +
                          a[12 + r] * b[4 * c + 3];
    }
  }
  return result;
}

}  // namespace tessarine::compute::common
