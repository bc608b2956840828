// 4 x 4 matrix product: identities and the column-major layout. Test thread.
#include <gtest/gtest.h>

#include "tessarine_compute_common/matrix.hpp"

namespace tessarine::compute::common {
namespace {

// Translation by (2, 3, 4) after a scale by (2, 4, 8), column-major.
constexpr Mat4 k_transform{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 2, 3, 4, 1};

TEST(Matrix, IdentityOnEitherSideLeavesAMatrixUnchanged) {
  EXPECT_EQ(mat4_mul(k_transform, k_mat4_identity), k_transform);
  EXPECT_EQ(mat4_mul(k_mat4_identity, k_transform), k_transform);
}

TEST(Matrix, ProductAppliesTheRightFactorFirst) {
  const Mat4 translate{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
  const Mat4 scale{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  // scale, then translate: x' = 2x + 5; translate, then scale: x' = 2x + 10.
  EXPECT_EQ(mat4_mul(translate, scale)[12], 5.0F);
  EXPECT_EQ(mat4_mul(scale, translate)[12], 10.0F);
}

}  // namespace
}  // namespace tessarine::compute::common
