// The layout pass: the menu button's rectangle from the shipped style, the user-camera flags of
// a document, and the camera's horizontal centre, which moves only when the editor panel's edge
// does.
#include <gtest/gtest.h>

#include <cmath>

#include "style/style_document.hpp"
#include "style_test_support.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute {
namespace {

TEST(LayoutPass, TheMenuButtonIsTwentyFourPixelsSquareInTheTopLeftCorner) {
  State state = State::create(1920, 1080, Fullscreen::yes);
  state.apply_style();
  const common::GlRect& rect = state.menu_button.rect;
  // 1080 x 0.022 = 23.76, rounded to 24 pixels.
  const float w = 2.0F * 24.0F / 1920.0F;
  const float h = 2.0F * 24.0F / 1080.0F;
  EXPECT_NEAR(rect.right - rect.left, w, 1e-6F);
  EXPECT_NEAR(rect.top - rect.bottom, h, 1e-6F);
  EXPECT_NEAR(rect.left, 0.2F * w - 1.0F, 1e-6F);
  EXPECT_NEAR(rect.top, 1.0F - 0.18F * h, 1e-6F);
}

TEST(LayoutPass, ADocumentWithoutTheCameraFlagsClearsThem) {
  State state = State::create(1920, 1080, Fullscreen::yes);
  state.apply_style(style::parse("enable_user_zoom: true\nenable_user_pan: true\n"));
  EXPECT_TRUE(state.enable_user_zoom);
  EXPECT_TRUE(state.enable_user_pan);
  state.apply_style(style::parse("other: 1\n"));
  EXPECT_FALSE(state.enable_user_zoom);
  EXPECT_FALSE(state.enable_user_pan);
}

TEST(LayoutPass, TheCameraMovesAcrossOnlyWhenThePanelEdgeMoved) {
  State state = State::create(1920, 1080, Fullscreen::yes);
  state.apply_style();
  state.camera_x = 123.0F;
  state.apply_style();
  EXPECT_EQ(state.camera_x, 123.0F) << "the same layout leaves the camera";
  state.ui_scale = 1.5F;
  state.apply_style();
  EXPECT_NE(state.camera_x, 123.0F) << "a wider panel moves the world's centre";
  const float centred = state.camera_x;
  state.camera_x = centred + 1.0F;
  state.apply_style();
  EXPECT_EQ(state.camera_x, centred + 1.0F);
}

TEST(LayoutPass, EdgesWithinRoundingAreTheSame) {
  EXPECT_FALSE(edge_moved(0.3F, 0.3F));
  EXPECT_FALSE(edge_moved(0.3F, std::nextafter(0.3F, 1.0F)));
  EXPECT_TRUE(edge_moved(0.3F, 0.31F));
  EXPECT_FALSE(edge_moved(0.0F, 1e-9F));
}

}  // namespace
}  // namespace tessarine::compute
