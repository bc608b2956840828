// The facility screen's numbers: the map band, the lid and fog around the eleventh revealed node,
// the strips, the snow, node unveiling, hover fades, label clamping and fonts. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <variant>

#include "views/screens/facility_layout.hpp"

namespace tessarine::views::screens {
namespace {

// Puts window and map numbers through the layout functions and compares the resulting rectangles,
// texture spans and alphas with values worked out by hand. The map tests start from inputs_1080p,
// change a few fields, call map_band and hand its band to the placement functions, whose optional
// result is empty when there is nothing to draw. The node and label tests call their functions
// directly with plain numbers. Placement rectangles are in device units, from -1 at the left and
// bottom to 1 at the right and top, so a pixel length is doubled and divided by the window's side.
constexpr float k_eps = 1e-5F;

// A 1920 x 1080 window with buttons of 0.05 of the shorter side and the map as shipped.
MapInputs inputs_1080p() {
  // Fields left unset, such as ground_y, scroll and the map picture's size, keep the defaults of
  // MapInputs; a test that depends on another ground or scroll sets it on the returned copy.
  MapInputs in;
  in.width = 1920.0F;
  in.height = 1080.0F;
  in.button_size = 0.05F;
  in.button_vpad = 0.5F;
  in.map_scale = 1.0F;
  in.map_ground_offset = 0.0F;
  return in;
}

TEST(FacilityMapBand, FollowsTheNodeHeightAndTheGround) {
  MapInputs in = inputs_1080p();
  in.ground_y = 0.2F;
  in.scroll = 0.3F;
  const MapBand band = map_band(in);
  // nh = 2 * round(1080 * 0.05) / 1080 = 0.1; band = 1 / (0.1 * 2) = 5.
  EXPECT_NEAR(band.band, 5.0F, k_eps);
  // The ground line is ground_y plus the scroll, 0.2 + 0.3, so scrolling moves whatever is placed
  // from it by the same amount.
  EXPECT_NEAR(band.ground, 0.5F, k_eps);
  // margin = 1 - 5 + ((0.5 + 1) * -0.5 + 1) * 5 = -4 + 1.25 = -2.75.
  EXPECT_NEAR(band.margin, -2.75F, k_eps);
  // The map keeps its picture's aspect of 2336 to 4288. One band is 1080 / 5 = 216 pixels of
  // height, which makes the map about 117.7 pixels wide. Half of that in device units is 117.7 /
  // 1920, about 0.061, because the doubling for device units and the halving cancel out.
  const float width = (2336.0F / 4288.0F) * 1080.0F / 5.0F;
  EXPECT_NEAR(band.width_px, width, 1e-3F);
  EXPECT_NEAR(band.half_width, width / 1920.0F, k_eps);
}

TEST(FacilityMapBand, TheLidGivesWayToFogAndMaskAtTheEleventhNode) {
  const MapBand band = map_band(inputs_1080p());
  // Fog also depends on where the next node lies, so these heights are chosen to keep it in view.
  // With the scroll of 1.0 passed below, the fade starts at 1.0 - 1.4 - 0.1 = -0.5. Without that
  // scroll it would start at -1.5, under the window, and the fog would be missing whatever the
  // count.
  const std::array<float, 2> next{-1.2F, -1.4F};
  const struct {
    std::uint64_t revealed;
    bool cover;
    bool fog;
    bool mask;
  } cases[] = {{1, true, false, false},
               {10, true, false, false},
               {11, false, true, true},
               {30, false, true, true}};
  // Counts 10 and 11 pin the switch from both sides: the lid goes at the same count at which fog
  // and mask appear, so the lid is never shown together with either of them in these rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revealed);
    EXPECT_EQ(cover_placement(band, c.revealed, {2336, 1072}, 0.1F, 1080.0F).has_value(), c.cover);
    EXPECT_EQ(fog_placement(c.revealed, 1.0F, next, 0.5F, 1.0F).has_value(), c.fog);
    EXPECT_EQ(snow_mask_placement(band, c.revealed, false, {2336, 520}, 0.0F, 1080.0F).has_value(),
              c.mask);
  }
}

TEST(FacilityMapBand, TheLidSitsOnTheGroundWithBlackBelowIt) {
  MapInputs in = inputs_1080p();
  in.ground_y = -0.25F;
  const MapBand band = map_band(in);
  const auto cover = cover_placement(band, 5, {4640.0F, 1072.0F}, 0.5F, 1080.0F);
  ASSERT_TRUE(cover);
  // The lid's pixels are the map's size on screen.
  const float ch = 1072.0F * band.scale / 1080.0F;
  // With a band of 5 the lid's half height ch is 1072 / (5 * 4288) = 0.05 device units. Its centre
  // lies half of that above the ground at -0.25, at -0.225, so the lid spans -0.175 down to
  // -0.275.
  const float cy = 0.5F * ch - 0.25F;
  EXPECT_EQ(cover->cover.rect.left, -1.0F);
  EXPECT_NEAR(cover->cover.rect.top, cy + ch, k_eps);
  EXPECT_EQ(cover->cover.rect.right, 1.0F);
  EXPECT_NEAR(cover->cover.rect.bottom, cy - ch, k_eps);
  // The black starts at -0.225 - 0.025 = -0.25, the ground line itself, and so overlaps the lowest
  // quarter of the lid instead of starting at its bottom edge. This leaves no gap between the two.
  EXPECT_NEAR(cover->black.top, cy - 0.5F * ch, k_eps);
  EXPECT_EQ(cover->black.bottom, -1.0F);
  EXPECT_EQ(cover->black.left, -1.0F);
  EXPECT_EQ(cover->black.right, 1.0F);
}

TEST(FacilityMapBand, StripsOnlyBesideANarrowerMap) {
  const struct {
    const char* name;
    float width;
    float height;
    bool strips;
  } cases[] = {{"wide window", 1920.0F, 1080.0F, true},
               {"tall window", 600.0F, 1080.0F, false},
               {"square", 1080.0F, 1080.0F, true}};
  // Strips depend on half_width being below 1, that is, on the map leaving room at its sides. The
  // 1920 window gives about 0.061 and the square one 117.7 / 1080, about 0.109. In the tall window
  // a button of 300 pixels gives a band of 0.9 and a map some 654 pixels wide, more than the
  // window's 600, so there is nothing to fill.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapInputs in = inputs_1080p();
    in.width = c.width;
    in.height = c.height;
    // Bigger buttons in the tall window: a band of one map height shows the full map width.
    if (c.width < c.height) in.button_size = 0.5F;
    const MapBand band = map_band(in);
    const auto strips = strip_placement(band);
    // This has to stop the test on a mismatch, since the lines after it read the strips. The half
    // width is printed because it decides the outcome.
    ASSERT_EQ(strips.has_value(), c.strips) << band.half_width;
    if (!strips) continue;
    const GlRect& left = strips->left.rect;
    const GlRect& right = strips->right.rect;
    EXPECT_EQ(left.left, -1.0F);
    EXPECT_NEAR(left.right, -band.half_width, k_eps);
    EXPECT_NEAR(right.left, band.half_width, k_eps);
    EXPECT_EQ(right.right, 1.0F);
    // They run the map's full height, 2 / band device units, from its top.
    EXPECT_NEAR(left.top - left.bottom, 2.0F / band.band, 1e-4F);
    EXPECT_NEAR(left.top, band.top, k_eps);
    // The fit mode names the side that touches the map: the left strip is held by its right side
    // and the right strip by its left, so cropping happens at the window's edges and the seam with
    // the map stays put.
    EXPECT_TRUE(std::holds_alternative<draw::ImageFit::Right>(strips->left.fit.mode));
    EXPECT_TRUE(std::holds_alternative<draw::ImageFit::Left>(strips->right.fit.mode));
  }
}

// A window as wide as two maps, the map scrolled so that its top shows.
MapInputs wide_window() {
  MapInputs in = inputs_1080p();
  in.width = 2.0F * (2336.0F / 4288.0F) * 1080.0F / 5.0F;
  in.ground_y = 0.2F;
  // Puts the ground at 0.2 - 5 = -4.8, well under the window's top edge at 1. The sky is placed
  // only while the map's top is below that edge, so the scene test needs a low scroll to get a sky
  // at all.
  in.scroll = -5.0F;
  return in;
}

// Window pixels per picture pixel across a placement, from the part of the picture it shows.
float shown_scale(const PicturePlacement& placement, PictureSize picture, float width,
                  float height) {
  // A device span of 2 covers the whole window, hence the factor of one half: a rectangle from -1
  // to 1 in a 1920 window is 1920 pixels wide. The absolute value makes the result independent of
  // which edge is larger.
  const float w = std::abs(placement.rect.right - placement.rect.left) * width * 0.5F;
  const float h = std::abs(placement.rect.top - placement.rect.bottom) * height * 0.5F;
  const std::array<float, 4> tex = placement.fit.tex_rect(
      w, h, static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height));
  // Texture coordinates count whole pictures, so their span times the picture's width is the
  // number of picture pixels shown. A span of 0.5 of a 4672 wide picture over 1168 pixels gives
  // 1168 / 2336 = 0.5. The span must not be zero.
  return w / ((tex[2] - tex[0]) * picture.width);
}

TEST(FacilityMapBand, TheSceneAroundTheMapSharesItsScaleAndCentre) {
  const MapInputs in = wide_window();
  const MapBand band = map_band(in);
  // Both conditions guard the table below, which reads the lid and the strips without checking
  // them: a half width of 1 or more would leave no strips. The lid is asked for with 5 revealed
  // nodes and the mask with 12, since no single count yields both.
  ASSERT_LT(band.half_width, 1.0F);
  ASSERT_LT(band.top, 1.0F);
  const PictureSize panorama{4672.0F, 1072.0F};
  const struct {
    const char* name;
    std::optional<PicturePlacement> placement;
    PictureSize picture;
  } cases[] = {
      {"map", map_placement(band), in.map},
      {"lid", cover_placement(band, 5, panorama, 0.5F, in.height)->cover, panorama},
      {"sky", sky_placement(band, {4672.0F, 700.0F}, in.height), {4672.0F, 700.0F}},
      {"mask",
       snow_mask_placement(band, 12, false, {2336.0F, 520.0F}, 0.0F, in.height),
       {2336.0F, 520.0F}},
      {"left strip", strip_placement(band)->left, {1168.0F, 4288.0F}},
      {"right strip", strip_placement(band)->right, {1168.0F, 4288.0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.placement);
    EXPECT_NEAR(shown_scale(*c.placement, c.picture, in.width, in.height), band.scale, 1e-4F);
  }
  // Those across the window are centred on the map: the panorama's middle column is the
  // window's.
  for (const auto& c : {cases[1], cases[2], cases[3]}) {
    SCOPED_TRACE(c.name);
    // Only the middle of the horizontal span is compared, and a centred fit keeps that at 0.5
    // however much it shows, so the height of 100 need not be the placement's own.
    const std::array<float, 4> tex =
        c.placement->fit.tex_rect(in.width, 100.0F, static_cast<std::uint32_t>(c.picture.width),
                                  static_cast<std::uint32_t>(c.picture.height));
    EXPECT_NEAR((tex[0] + tex[2]) * 0.5F, 0.5F, 1e-5F);
    EXPECT_EQ(c.placement->rect.left, -1.0F);
    EXPECT_EQ(c.placement->rect.right, 1.0F);
  }
}

TEST(FacilityMapBand, TheSkyRisesFromTheMapsTopToTheWindowsTop) {
  const PictureSize sky{4672.0F, 700.0F};
  // Without a ground offset the map's top is its ground line: 0.2 + the scroll.
  const struct {
    const char* name;
    float scroll;
    bool past_the_top;  // the picture's rows reach past the window's top
  } cases[] = {{"map top just below the window's", 0.79F, true},
               {"map top low in the window", -0.7F, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapInputs in = wide_window();
    in.scroll = c.scroll;
    const MapBand band = map_band(in);
    EXPECT_NEAR(band.top, 0.2F + c.scroll, k_eps);
    const auto placed = sky_placement(band, sky, in.height);
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->rect.bottom, band.top, k_eps);
    // The picture's full height in device units at the map's scale. The first row puts the map's
    // top at 0.99, where more than 0.01 of rows is enough to pass the window's edge; the second
    // puts it at -0.5, leaving 1.5 to fill. The assertion after this confirms that the rows really
    // fall into the two branches.
    const float rows = 2.0F * 700.0F * band.scale / in.height;
    ASSERT_EQ(band.top + rows > 1.0F, c.past_the_top);
    const auto& fit = std::get<draw::ImageFit::Band>(placed->fit.mode);
    EXPECT_EQ(fit.bottom_margin, 0.0F);
    if (c.past_the_top) {
      EXPECT_NEAR(placed->rect.top, band.top + rows, k_eps);
      EXPECT_EQ(fit.height, 1.0F);
    } else {
      // More shows than the picture holds: it reaches the top, its rows above it mirrored.
      EXPECT_EQ(placed->rect.top, 1.0F);
      EXPECT_NEAR(fit.height, (1.0F - band.top) / rows, 1e-4F);
    }
  }
  // Scrolled down until the map's top leaves the window: no sky.
  MapInputs in = wide_window();
  // The map's top is now 0.2 + 0.8 = 1.0, exactly on the window's edge, which already counts as
  // gone.
  in.scroll = 0.8F;
  EXPECT_FALSE(sky_placement(map_band(in), sky, in.height));
}

TEST(FacilityFog, FadesBelowTheLastRevealedNode) {
  const struct {
    const char* name;
    float scroll;
    std::array<float, 2> next;
    std::optional<float> top;  // none: no fog
    bool black;
  } cases[] = {
      {"in view", 0.0F, {0.1F, -0.1F}, -0.1F - 0.5F * 0.2F, true},
      {"fade reaches the bottom", 0.0F, {-0.6F, -0.8F}, -0.9F, false},
      {"below the window", 0.0F, {-1.0F, -1.2F}, std::nullopt, false},
      {"scrolled into view", 0.6F, {-1.0F, -1.2F}, 0.6F - 1.2F - 0.1F, true},
  };
  // The fade starts at the scroll plus the next node's lower height, less half of 0.2, and is 0.2
  // tall. In view that is -0.2 to -0.4 with black underneath. From -0.9 it ends at -1.1, past the
  // window, so no black is needed. A start at -1.3 is outside altogether and gives no fog.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fog = fog_placement(11, c.scroll, c.next, 0.5F, 1.0F);
    ASSERT_EQ(fog.has_value(), c.top.has_value());
    if (!fog) continue;
    EXPECT_NEAR(fog->fade.top, *c.top, k_eps);
    EXPECT_NEAR(fog->fade.bottom, *c.top - 0.2F, k_eps);
    EXPECT_EQ(fog->black.has_value(), c.black);
    if (fog->black) {
      EXPECT_EQ((*fog->black).bottom, -1.0F);
    }
  }
  EXPECT_FALSE(fog_placement(11, 0.0F, std::nullopt, 0.5F, 1.0F)) << "no next node, no fog";
}

TEST(FacilitySnow, OffHidesMaskAndSnowBackgroundOnlyKeepsThem) {
  const MapBand band = map_band(inputs_1080p());
  FacilitySnowStyle style;
  style.map_snow_offset = -0.1F;
  const struct {
    const char* name;
    bool off;
  } cases[] = {{"on", false}, {"background only", false}, {"off", true}};
  // The functions take a single off flag, so the background-only setting has to reach them as not
  // off, exactly like the full setting.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(facility_snow(band, c.off, style, 1.0F).has_value(), !c.off);
    EXPECT_EQ(snow_mask_placement(band, 12, c.off, {2336, 520}, 0.0F, 1080.0F).has_value(), !c.off);
  }
}

TEST(FacilitySnow, ParametersFollowTheStyleAndTheGround) {
  MapInputs in = inputs_1080p();
  in.ground_y = 0.1F;
  in.scroll = 0.2F;
  const MapBand band = map_band(in);
  FacilitySnowStyle style;
  style.map_snow_offset = -0.5F;
  const auto snow = facility_snow(band, false, style, 1.5F);
  ASSERT_TRUE(snow);
  // The style's offset is measured in bands: -0.5 / 5 = -0.1, added to the ground at 0.1 + 0.2 =
  // 0.3, puts the bottom at 0.2. The pan follows the ground too, so the flakes scroll with the
  // map.
  EXPECT_NEAR(snow->rect.bottom, -0.5F / 5.0F + 0.3F, k_eps);
  EXPECT_NEAR(snow->pan[1], 0.3F, k_eps);
  EXPECT_NEAR(snow->size, 0.15F, k_eps);
  EXPECT_NEAR(snow->spacing, 0.135F, k_eps);
  EXPECT_EQ(snow->layers, 3U);
  EXPECT_EQ(snow->blur_samples, 0U);
  EXPECT_EQ(snow->z, k_facility_snow_depth);
  // The bottom never leaves the window.
  style.map_snow_offset = -100.0F;
  // Unclamped, the bottom would be -100 / 5 + 0.3 = -19.7.
  EXPECT_EQ(facility_snow(band, false, style, 1.0F)->rect.bottom, -1.0F);
}

TEST(FacilityNodes, UnveilAlphaPerIndex) {
  const struct {
    float unveil;
    std::size_t index;
    float alpha;
  } cases[] = {{3.25F, 3, 0.25F}, {3.0F, 3, 0.0F}, {2.0F, 3, 0.0F},
               {4.0F, 3, 1.0F},   {9.0F, 3, 1.0F}, {0.5F, 0, 0.5F}};
  // The alpha is the unveil value minus the index, held between 0 and 1. At 3.25 node 3 stands at
  // 0.25 while lower indices are full and higher ones still hidden, so nodes appear one after
  // another.
  for (const auto& c : cases) {
    EXPECT_NEAR(node_unveil_alpha(c.unveil, c.index), c.alpha, k_eps) << c.unveil << " " << c.index;
  }
}

TEST(FacilityNodes, PictureSizeFollowsTheMapScale) {
  const MapBand band = map_band(inputs_1080p());
  const float k = node_pixel_scale(band, 1080.0F, 4288.0F, 1.0F);
  EXPECT_NEAR(k, 1080.0F / (5.0F * 4288.0F), k_eps);
  // The picture is centred on the given x but stands on the given y, so its height grows upwards.
  // Its 270 pixels at a scale of about 0.05 cover 13.6 window pixels.
  const GlRect rect = node_picture_rect({270.0F, 204.0F}, k, 0.25F, -0.5F, 1920.0F, 1080.0F);
  EXPECT_NEAR(rect.right - rect.left, 2.0F * 270.0F * k / 1920.0F, k_eps);
  EXPECT_NEAR(rect.top - rect.bottom, 204.0F * 2.0F * k / 1080.0F, k_eps);
  EXPECT_NEAR((rect.left + rect.right) * 0.5F, 0.25F, k_eps);
  EXPECT_EQ(rect.bottom, -0.5F);
}

TEST(FacilityNodes, HoverFadeReachesFullAfterAThirdOfASecond) {
  const struct {
    double now;
    float fade;
  } cases[] = {{10.0, 0.0F}, {9.0, 0.0F}, {10.333, 1.0F}, {11.0, 1.0F}, {10.1665, 0.875F}};
  // Half of 0.333 s gives 0.875 = 1 - 0.5 cubed, an ease-out that is fast at first. A time before
  // the hover began gives 0 instead of a negative fade.
  for (const auto& c : cases) EXPECT_NEAR(hover_fade(c.now, 10.0), c.fade, 1e-3F) << c.now;
}

TEST(FacilityNodes, MarkerPulsesBetweenHalfAndFull) {
  // A quarter turn, pi / 2, where the sine is 1; three quarters give -1. The marker swings by 0.25
  // around 0.75, hence 1.0 and 0.5, and the first argument scales the result: 0.5 * 0.75 = 0.375
  // at time 0. The hint swings over the full range from 0 to 1.
  const double quarter = std::acos(-1.0) / 2.0;
  EXPECT_NEAR(marker_alpha(1.0F, quarter, 0.75F, 1.0F), 1.0F, k_eps);
  EXPECT_NEAR(marker_alpha(1.0F, 3.0 * quarter, 0.75F, 1.0F), 0.5F, k_eps);
  EXPECT_NEAR(marker_alpha(0.5F, 0.0, 0.75F, 1.0F), 0.375F, k_eps);
  EXPECT_NEAR(hint_alpha(quarter), 1.0F, k_eps);
  EXPECT_NEAR(hint_alpha(3.0 * quarter), 0.0F, k_eps);
}

TEST(FacilityNodes, HintAndExclamationRules) {
  const struct {
    std::size_t count;
    bool first_hovered;
    bool second_locked;
    bool hint;
  } hints[] = {{1, false, true, false},
               {2, false, true, true},
               {2, true, true, false},
               {5, false, false, false}};
  // The first three rows show that the hint needs a second node, that this node must be locked,
  // and that hovering the first node removes it.
  for (const auto& c : hints) {
    EXPECT_EQ(shows_first_node_hint(c.count, c.first_hovered, c.second_locked), c.hint);
  }
  const struct {
    std::size_t a, at, b, bt;
    bool shows;
  } marks[] = {{0, 0, 0, 0, false}, {1, 2, 0, 0, true}, {2, 2, 3, 3, false}, {2, 2, 1, 3, true}};
  // The mark shows when either pair falls short of its total, as in 1 of 2 or 1 of 3. A pair of 0
  // and 0 counts as complete, so empty totals raise no mark.
  for (const auto& c : marks) EXPECT_EQ(shows_exclaim(c.a, c.at, c.b, c.bt), c.shows);
}

TEST(FacilityLabels, StayInsideTheWindowWhenTheyFit) {
  const struct {
    const char* name;
    float left;
    float right;
    float shift;
  } cases[] = {{"inside", 100.0F, 300.0F, 0.0F},
               {"past the left edge", -40.0F, 160.0F, 45.0F},
               {"past the right edge", 1800.0F, 1950.0F, -35.0F},
               {"as wide as the window less 10", -10.0F, 1900.0F, 0.0F},
               {"just narrower than that", -10.0F, 1899.0F, 15.0F},
               {"wider than the window", -100.0F, 2000.0F, 0.0F}};
  // Labels keep 5 pixels from either edge: -40 moves by 45 to reach 5, and 1950 moves by -35 to
  // reach 1915. A label of 1909 pixels still fits and shifts by 15, but one of 1910, the window
  // less both margins, is left where it is, as is a wider one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(label_shift(c.left, c.right, 1920.0F), c.shift, k_eps);
  }
}

TEST(FacilityLabels, RussianTakesTheSecondFaceAndSize) {
  const struct {
    const char* language;
    std::uint32_t font;
    bool alternative;
  } cases[] = {{"en", 3, false},
               {"ru", 4, true},
               {"zh-CN", 3, false},
               {"zh-TW", 3, false},
               {"de", 3, false}};
  // The Chinese rows guard against treating the second face as the one for non-Latin scripts in
  // general: they keep face 3 and the usual size like English and German.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const LabelFont face = label_font(c.language);
    EXPECT_EQ(face.font, c.font);
    EXPECT_EQ(face.alternative_size, c.alternative);
  }
}

}  // namespace
}  // namespace tessarine::views::screens
