// 4 x 4 matrix product and inverse: identities, a known inverse, singular matrices and the
// column-major layout. Test thread.
#include <gtest/gtest.h>

#include <cmath>

#include "tessarine_compute_common/matrix.hpp"

namespace tessarine::compute::common {
namespace {

// Translation by (2, 3, 4) after a scale by (2, 4, 8), column-major.
constexpr Mat4 k_transform{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 2, 3, 4, 1};

void expect_near(const Mat4& actual, const Mat4& expected) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6F) << "at " << i;
}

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

TEST(Matrix, InverseOfIdentityIsIdentity) {
  const auto inverse = mat4_inverse(k_mat4_identity);
  ASSERT_TRUE(inverse.has_value());
  EXPECT_EQ(*inverse, k_mat4_identity);
}

TEST(Matrix, InverseUndoesTheTransform) {
  const auto inverse = mat4_inverse(k_transform);
  ASSERT_TRUE(inverse.has_value());
  expect_near(*inverse, Mat4{0.5F, 0, 0, 0, 0, 0.25F, 0, 0, 0, 0, 0.125F, 0, -1, -0.75F, -0.5F, 1});
  expect_near(mat4_mul(*inverse, k_transform), k_mat4_identity);
}

TEST(Matrix, SingularMatricesHaveNoInverse) {
  Mat4 zero_column = k_transform;
  zero_column[4] = zero_column[5] = zero_column[6] = zero_column[7] = 0.0F;
  EXPECT_EQ(mat4_inverse(zero_column), std::nullopt);
  EXPECT_EQ(mat4_inverse(Mat4{}), std::nullopt);
}

TEST(Matrix, NaNDeterminantIsNotRefused) {
  Mat4 poisoned = k_transform;
  poisoned[0] = std::nanf("");
  const auto inverse = mat4_inverse(poisoned);
  ASSERT_TRUE(inverse.has_value());
  EXPECT_TRUE(std::isnan((*inverse)[5]));
}

}  // namespace
}  // namespace tessarine::compute::common
