// The facility screen on Mesa's software rasterizer: the snow mask writes depth and no colour
// where its picture is dark, and frames of the real renderer with the facility in its slot (five
// and twelve revealed nodes, a hovered label) match their goldens, and so do the company screens
// over the map: the awaiting-mail intro, a mail arriving and revealed, the inbox, the ending.
// Each is compared as the whole frame shrunk and its nodes or text at full or half resolution.
// Over a still facility the mail and the inbox put their kept blurred backdrop back byte for
// byte. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/quad.hpp"
#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "golden.hpp"
#include "ktx_fixture.hpp"
#include "scene_screenshot.hpp"
#include "style/style_document.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/screens/company_view.hpp"
#include "views/screens/facility_view.hpp"
#include "views/screens/snow_mask.hpp"

namespace tessarine::views::screens {
namespace {

namespace cf = compute::facility;
using gpu::test_support::dxt1_block;
using gpu::test_support::gl_device;
using gpu::test_support::GoldenRegion;
using gpu::test_support::k_gl_dxt1;
using gpu::test_support::ktx_file;
using gpu::test_support::level_of;
using gpu::test_support::lz4_framed;
using gpu::test_support::matches_golden;
using gpu::test_support::near_bytes;
using gpu::test_support::Pixels;
using gpu::test_support::Rgb565;
using gpu::test_support::RgbaImage;
using gpu::test_support::stored;
using gpu::test_support::whole_frame;
using test_support::scene_screenshot;
using test_support::SceneOptions;

// Every company mail read, the inbox laid out in its English column and opened.
void open_inbox_of_read_mails(cf::Facility& f, compute::State& state) {
  for (auto& level : state.world->levels) {
    if (level.company) level.company->read = true;
  }
  f.inbox.column = cf::inbox_column(state.style, state.width, state.height, state.ui_scale,
                                    /*russian=*/false);
  f.inbox.lay_out(state.world->levels);
  f.inbox.toggle();
}

constexpr std::uint16_t k_size = 64;

class GlSnowMaskTest : public ::testing::Test {
 protected:
  GlSnowMaskTest()
      : device_(&gl_device(), [](gpu::Device*) {}),
        targets_(gpu::test_support::make_offscreen_targets(gl_device(), k_size, k_size)),
        graphics_(device_, targets_.color, targets_.depth, draw::GraphicsSettings{}) {
    gl_device().clear_color(*targets_.color, {0.2F, 0.3F, 0.4F, 1.0F});
    gl_device().clear_depth(*targets_.depth, 1.0F);
    gl_device().clear_stencil(*targets_.depth, 0);
  }

  std::shared_ptr<gpu::Device> device_;
  gpu::test_support::OffscreenTargets targets_;
  draw::GfxContext graphics_;
};

// A mask dark in its left half and white in its right half.
std::vector<std::byte> half_dark_mask() {
  return lz4_framed(ktx_file(8, 4, k_gl_dxt1, {level_of(2, 1, [](std::uint32_t bx, auto) {
                               return dxt1_block(bx == 0 ? Rgb565{0, 0, 0} : Rgb565{31, 63, 31});
                             })}));
}

TEST_F(GlSnowMaskTest, WritesDepthAndNoColourWhereDark) {
  screens::SnowMask mask(graphics_, half_dark_mask());
  EXPECT_EQ(mask.width(), 8U);
  EXPECT_EQ(mask.height(), 4U);
  draw::ImageDrawParams params;
  params.z = 0.5F;
  mask.draw(graphics_, params);
  {
    const Pixels pixels(*targets_.color);
    const auto clear = stored(0.2F, 0.3F, 0.4F, 1.0F);
    for (const std::uint32_t x : {4U, 28U, 36U, 60U}) {
      EXPECT_TRUE(near_bytes(pixels.at(x, 32), clear)) << "the mask left the colour, x " << x;
    }
  }
  // Snow behind the mask: kept out where it is dark, drawn where it is white.
  draw::Quad snow;
  snow.top_color = {1.0F, 0.0F, 0.0F, 1.0F};
  snow.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
  snow.z = 0.6F;
  snow.queue(graphics_.quad_brush);
  graphics_.quad_brush.flush(gl_device());
  const Pixels pixels(*targets_.color);
  EXPECT_TRUE(near_bytes(pixels.at(8, 32), stored(0.2F, 0.3F, 0.4F, 1.0F)));
  EXPECT_TRUE(near_bytes(pixels.at(56, 32), stored(1.0F, 0.0F, 0.0F, 1.0F)));
}

TEST_F(GlSnowMaskTest, TheFacilityMaskFitsItsPicture) {
  const screens::SnowMask mask(graphics_);
  EXPECT_EQ(mask.width(), 2336U);
  EXPECT_EQ(mask.height(), 520U);
}

// The frame of a facility or company scene.
GoldenRegion facility_frame_region() {
  return whole_frame({.channel = 3, .outliers = 8});
}

// Text or nodes at full resolution (scale 1) or, for whole mails, at half.
GoldenRegion detail(const char* name, gpu::test_support::PixelRect rect, std::uint32_t scale) {
  return {name, rect, scale, {.channel = 3, .outliers = 10}};
}

// Long after the snow brush was made, so the facility's snow starts from its initial pattern.
constexpr double k_frame_time = 1000.0;
constexpr auto k_on = compute::progress::Snowfall::On;

// Which company entry a scene draws: the renderer reaches the inbox pass by default, so the scene's
// company slot draws the wanted entry from there.
enum class CompanyEntry : std::uint8_t { None, Intro, Screen, Inbox, Ending };

class SceneCompany final : public CompanyComponent {
 public:
  SceneCompany(draw::GfxContext& graphics, screens::FacilityOf facility_of, CompanyEntry entry)
      : real_(graphics, facility_of), facility_of_(std::move(facility_of)), entry_(entry) {}
  void update_targets(draw::GfxContext& graphics) override { real_.update_targets(graphics); }
  void draw_inbox(draw::GfxContext& graphics, const FrameContext& frame) override {
    switch (entry_) {
      case CompanyEntry::None:
        break;
      case CompanyEntry::Intro:
        real_.draw_cutaway(graphics, frame);
        break;
      case CompanyEntry::Screen:
        real_.draw_screen(graphics, frame);
        break;
      case CompanyEntry::Inbox:
        real_.draw_inbox(graphics, frame);
        break;
      case CompanyEntry::Ending:
        if (const cf::Facility* facility = facility_of_(frame.state)) {
          real_.draw_vault(graphics, frame, facility->company, FirstLetter::yes);
        }
        break;
    }
  }

 private:
  screens::CompanyRenderer real_;
  screens::FacilityOf facility_of_;
  CompanyEntry entry_;
};

// One facility frame: `revealed` nodes shown and unveiled, those before the last done, the rest
// locked, the view scrolled to `scroll`, and node `hovered` under the pointer for a second.
struct FacilityFrame {
  std::uint64_t revealed = 5;
  float scroll = 0.0F;
  std::optional<std::size_t> hovered;
  compute::progress::Snowfall snowfall = compute::progress::Snowfall::On;
  CompanyEntry company = CompanyEntry::None;
  std::function<void(cf::Facility&, compute::State&)> adjust;
};

RgbaImage facility_frame(const FacilityFrame& frame) {
  auto facility = std::make_shared<std::optional<cf::Facility>>();
  SceneOptions options;
  options.time = k_frame_time;
  options.parts[Slot::Robots] = nullptr;
  options.parts[Slot::Probes] = nullptr;
  options.parts[Slot::Facility] = [facility](draw::GfxContext& graphics) {
    return std::make_unique<screens::FacilityComponent>(
        graphics, [facility](const compute::State&) -> const cf::Facility* {
          return facility->has_value() ? &facility->value() : nullptr;
        });
  };
  options.parts[Slot::Company] = [facility, entry = frame.company](draw::GfxContext& graphics) {
    return std::make_unique<SceneCompany>(
        graphics,
        [facility](const compute::State&) -> const cf::Facility* {
          return facility->has_value() ? &facility->value() : nullptr;
        },
        entry);
  };
  options.adjust = [facility, frame](compute::State& state) {
    state.apply_style();
    state.title->showing = false;
    state.menus.settings.snowfall = frame.snowfall;
    const auto& levels = state.world->levels;
    cf::Facility f = cf::Facility::create(levels, 0.0);
    f.apply_style(compute::style::style_document(), state.width, state.height, state.ui_scale,
                  state.menu_button_style, levels);
    f.viewing = true;
    f.unveiled = frame.revealed;
    f.unveil = cf::Tween::fixed(static_cast<float>(frame.revealed));
    f.scroll = cf::Tween::fixed(frame.scroll);
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
      f.nodes[i].hidden = i >= frame.revealed;
      f.nodes[i].done = i + 1 < frame.revealed;
    }
    if (frame.hovered) {
      f.nodes[*frame.hovered].hover = compute::common::PointerRest{k_frame_time - 1.0, 0, 0, 0};
      // A level played before shows its name.
      for (auto& level : state.world->levels) {
        if (level.id == f.node(*frame.hovered).id) level.solve = platform::Duration{90, 0};
      }
    }
    if (frame.adjust) frame.adjust(f, state);
    *facility = std::move(f);
  };
  return scene_screenshot(gl_device(), options);
}

TEST(GlFacilityScene, RevealedNodesOverTheMap) {
  const struct {
    const char* name;
    std::uint64_t revealed;
    float scroll;
    std::optional<std::size_t> hovered;
    GoldenRegion detail;
  } cases[] = {
      {"facility_5_revealed", 5, 0.0F, std::nullopt, detail("nodes", {840, 500, 240, 580}, 1)},
      {"facility_12_revealed", 12, 1.2F, std::nullopt, detail("nodes", {840, 0, 240, 1080}, 2)},
      {"facility_hovered_label", 5, 0.0F, 2, detail("label", {760, 780, 400, 80}, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaImage image =
        facility_frame({c.revealed, c.scroll, c.hovered, k_on, CompanyEntry::None, {}});
    EXPECT_TRUE(
        matches_golden(image, std::string("scene_") + c.name, {facility_frame_region(), c.detail}));
  }
}

TEST(GlCompanyScene, ScreensOverTheFacility) {
  using translation::CompanyId;
  const struct {
    const char* name;
    CompanyEntry entry;
    void (*adjust)(cf::Facility&, compute::State&);
    std::vector<GoldenRegion> regions;
  } cases[] = {
      {"company_intro_4s",
       CompanyEntry::Intro,
       [](cf::Facility& f, compute::State&) { f.intro_started_at = k_frame_time - 4.0; },
       {facility_frame_region(), detail("text", {380, 400, 1160, 200}, 1)}},
      {"company_arrive_receiving",
       CompanyEntry::Screen,
       [](cf::Facility& f, compute::State&) {
         f.company.open(CompanyId::Arrive, k_frame_time - 1.0);
       },
       {facility_frame_region(), detail("text", {720, 370, 480, 130}, 1)}},
      {"company_arrive_revealed",
       CompanyEntry::Screen,
       [](cf::Facility& f, compute::State&) {
         f.company.open(CompanyId::Arrive, k_frame_time - 30.0);
         const std::size_t pieces = f.company.piece_count();
         for (std::size_t i = 0; i < pieces; ++i) {
           f.company.message->revealed.push_back(k_frame_time - 20.0 + static_cast<double>(i));
         }
       },
       {facility_frame_region(), detail("mail", {560, 240, 800, 480}, 2),
        detail("heading", {560, 250, 720, 60}, 1)}},
      {"company_inbox_open",
       CompanyEntry::Inbox,
       [](cf::Facility& f, compute::State& state) { open_inbox_of_read_mails(f, state); },
       {facility_frame_region(), detail("first_mail", {560, 40, 800, 360}, 2),
        detail("heading", {560, 40, 720, 60}, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaImage image = facility_frame({5, 0.0F, std::nullopt, k_on, c.entry, c.adjust});
    EXPECT_TRUE(matches_golden(image, std::string("scene_") + c.name, c.regions));
  }
}

// The first ending mail over the ending picture: at a fifth of its fade-in the veil is near
// black and the picture not yet shown; fully faded in, the picture and the shadowed text.
TEST(GlCompanyScene, EndingFaceVeilAndPicture) {
  using translation::CompanyId;
  constexpr double k_fade_in = 3.0;
  const struct {
    const char* name;
    double since;  // seconds since the mail arrived
    bool near_black;
    std::vector<GoldenRegion> regions;
  } cases[] = {{"company_ending_veil", k_fade_in * std::cbrt(0.2), true, {facility_frame_region()}},
               {"company_ending_shown",
                40.0,
                false,
                {facility_frame_region(), detail("mail", {560, 310, 800, 340}, 2),
                 detail("heading", {560, 310, 720, 60}, 1)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FacilityFrame frame{5,
                        0.0F,
                        std::nullopt,
                        k_on,
                        CompanyEntry::Ending,
                        [since = c.since](cf::Facility& f, compute::State&) {
                          f.company.fade_in_s = k_fade_in;
                          f.company.open(CompanyId::Final, k_frame_time - since);
                          const std::size_t pieces = f.company.piece_count();
                          // One piece a second from a second after the arrival, up to now.
                          for (std::size_t i = 0; i < pieces; ++i) {
                            const double at = k_frame_time - since + 1.0 + static_cast<double>(i);
                            if (at > k_frame_time) break;
                            f.company.message->revealed.push_back(at);
                          }
                        }};
    const RgbaImage image = facility_frame(frame);
    if (c.near_black) {
      const std::size_t corner = (std::size_t{20} * image.width + 20) * 4;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        EXPECT_LT(image.rgba[corner + channel], 24) << "channel " << channel;
      }
    }
    EXPECT_TRUE(matches_golden(image, std::string("scene_") + c.name, c.regions));
  }
}

// The facility component of the game, counting the frames it drew.
class CountedFacility final : public Component {
 public:
  CountedFacility(draw::GfxContext& graphics, int& draws)
      : real_(graphics, facility_of_state), draws_(draws) {}
  void update_targets(draw::GfxContext& graphics) override { real_.update_targets(graphics); }
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override {
    ++draws_;
    real_.draw(graphics, frame);
  }

 private:
  FacilityComponent real_;
  int& draws_;
};

// Frames of the real renderer over the game's own facility record with the mail or the inbox
// in front: the second frame of a still scene keeps the blurred backdrop, the third puts it back
// without drawing the facility, and every frame is the same to the byte.
TEST(GlCompanyScene, AScreenOverAStillFacilityPutsBackItsBlurredBackdropByteForByte) {
  using translation::CompanyId;
  const struct {
    const char* name;
    std::function<void(cf::Facility&, compute::State&)> open;
  } cases[] = {
      {"a mail read",
       [](cf::Facility& f, compute::State&) {
         f.company.open(CompanyId::Arrive, k_frame_time - 30.0);
         for (std::size_t i = 0; i < f.company.piece_count(); ++i) {
           f.company.message->revealed.push_back(k_frame_time - 20.0 + static_cast<double>(i));
         }
       }},
      {"the inbox open",
       [](cf::Facility& f, compute::State& state) {
         open_inbox_of_read_mails(f, state);
         f.inbox.button.click_time = k_frame_time - 10.0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions options;
    options.time = k_frame_time;
    options.adjust = [&c](compute::State& state) {
      state.apply_style();
      state.title->showing = false;
      state.menus.settings.snowfall = compute::progress::Snowfall::Off;
      cf::Facility& f = *state.facility;
      f.viewing = true;
      f.unveiled = 5;
      f.unveil = cf::Tween::fixed(5.0F);
      c.open(f, state);
    };
    const compute::State state = test_support::scene_state(options).snapshot();
    const auto targets = gpu::test_support::make_offscreen_targets(gl_device(), 1920, 1080);
    const std::shared_ptr<gpu::Device> device(&gl_device(), [](gpu::Device*) {});
    draw::GfxContext graphics(device, targets.color, targets.depth, draw::GraphicsSettings{});
    int facility_draws = 0;
    RendererParts parts = game_renderer_parts();
    parts[Slot::Facility] = [&facility_draws](draw::GfxContext& g) {
      return std::make_unique<CountedFacility>(g, facility_draws);
    };
    Renderer renderer(graphics, parts);
    const FrameContext frame{
        state,
        k_frame_time,
        "Mesa",
        "llvmpipe",
        state.view,
        world_projection(state.camera_x, state.camera_y, state.zoom, 1920.0F, 1080.0F),
        {1920.0F, 1080.0F},
        256};
    std::vector<std::vector<std::uint8_t>> shown;
    for (int i = 0; i < 3; ++i) {
      graphics.clear();
      renderer.draw(graphics, frame);
      graphics.quad_brush.flush(gl_device());
      shown.push_back(gpu::or_fatal(gl_device().read_pixels(*targets.color, {0, 0, 1920, 1080})));
    }
    EXPECT_EQ(facility_draws, 2) << "the third frame puts the kept backdrop back";
    EXPECT_TRUE(shown[1] == shown[0]);
    EXPECT_TRUE(shown[2] == shown[0]) << "the kept backdrop shows what blurring again would";
  }
}

}  // namespace
}  // namespace tessarine::views::screens
