// The company and facility screens on a recording device: which face the company screen shows
// as a mail arrives, stays and leaves, and a facility node whose level is unknown left out rather
// than stopping the game. Test thread.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "draw/gfx_context.hpp"
#include "recording_device.hpp"
#include "style/style_document.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "views/frame.hpp"
#include "views/screens/company_view.hpp"
#include "views/screens/facility_view.hpp"

namespace tessarine::views::screens {
namespace {

namespace cf = compute::facility;
using gpu::test_support::RecordedCall;
using gpu::test_support::RecordingDevice;

// Draws the company and facility views into a recording device and judges each frame by the face
// and mode the renderer reports or by how many draw calls were recorded. The fixture holds the
// device, its targets, the graphics context, the state and a two-level facility; a test changes
// the state or the mail and then draws at a chosen time. The two mail tests take one renderer
// through a series of times, so each step builds on what the earlier draws left in it.
constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

// Two levels, the second requiring the first.
std::vector<compute::world::Level> two_levels() {
  std::vector<compute::world::Level> levels(2);
  levels[0].id = "A";
  levels[1].id = "B";
  // The set is shared and const, so it is built complete here. It names level A by id; A itself is
  // given no requirements.
  levels[1].required_ids =
      std::make_shared<const compute::world::LevelIdSet>(compute::world::LevelIdSet{"A"});
  return levels;
}

class ScreensOnRecordingDevice : public ::testing::Test {
 protected:
  ScreensOnRecordingDevice()
      : device_(std::make_shared<RecordingDevice>()),
        targets_(device_->window_targets(k_width, k_height)),
        graphics_(device_, targets_.color, targets_.depth, {}),
        state_(compute::State::create(k_width, k_height, compute::Fullscreen::no)) {
    device_->keep_bytes = false;
    state_.apply_style();
    state_.title->showing = false;
    const auto levels = two_levels();
    facility_.emplace(cf::Facility::create(levels, 0.0));
    facility_->apply_style(compute::style::style_document(), k_width, k_height, 1.0F,
                           state_.menu_button_style, levels);
  }

  FrameContext frame(double time) const {
    return FrameContext{state_, time, {}, {}, {}, {}, {k_width, k_height}, 256};
  }

  // Members are initialised in this order: the targets and the context are both made from the
  // device, and the context also takes the targets, so device_ must come first and targets_ before
  // graphics_.
  std::shared_ptr<RecordingDevice> device_;
  gpu::WindowTargets targets_;
  draw::GfxContext graphics_;
  compute::State state_;
  // Separate from the facility inside state_; company renderers reach it through the lookup they
  // are built with. It is filled in the constructor's body, once the levels exist.
  std::optional<cf::Facility> facility_;
};

TEST_F(ScreensOnRecordingDevice, CompanyFaceFollowsTheMailAndFadesOutAfterIt) {
  CompanyRenderer company(
      graphics_, [this](const compute::State&) -> const cf::Facility* { return &*facility_; });
  // A reference, not a copy: resetting the message below must reach the facility that the renderer
  // looks up.
  cf::CompanyScreen& screen = facility_->company;
  screen.open(translation::CompanyId::Arrive, 10.0);
  // Taken from the applied style, so the steps fall on either side of the fade's end at whatever
  // length it has. The last step, at 20.0, follows the others only while the fade is shorter than
  // 5.99 s.
  const double fade_out = state_.style.company_fade_out;
  const struct {
    const char* name;
    double time;
    bool mail_present;
    CompanyFace face;
  } steps[] = {
      {"before it arrives", 9.0, true, CompanyFace::None},
      {"fading in", 10.3, true, CompanyFace::Facility},
      {"receiving", 11.0, true, CompanyFace::Facility},
      {"shown", 14.0, true, CompanyFace::Facility},
      {"left the state, fading out", 14.0 + fade_out * 0.5, false, CompanyFace::Facility},
      {"faded out", 14.0 + fade_out + 0.01, false, CompanyFace::None},
      {"stays gone", 20.0, false, CompanyFace::None},
  };
  // The fade out counts from the last frame drawn with the mail, at 14.0, not from its arrival at
  // 10.0, so the steps must run in order on the same renderer.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (!step.mail_present) screen.message.reset();
    company.draw_screen(graphics_, frame(step.time));
    EXPECT_EQ(company.shown(), step.face);
    // The mode follows the face, not the mail: halfway through the fade out the message is gone
    // but the mode is still MailScreen.
    EXPECT_EQ(company.mode(),
              step.face == CompanyFace::Facility ? CompanyMode::MailScreen : CompanyMode::None);
  }
}

TEST_F(ScreensOnRecordingDevice, EndingMailIsHeldAfterItLeavesThenGoesAtOnce) {
  // The lookup finds no facility, because this mail's screen is handed straight to draw_vault.
  CompanyRenderer company(graphics_,
                          [](const compute::State&) -> const cf::Facility* { return nullptr; });
  cf::CompanyScreen screen;
  // Opened at 10.0, the mail fades in until 13.0, so 11.0 is a third of the way in and 14.0 is
  // past the end.
  screen.fade_in_s = 3.0;
  screen.open(translation::CompanyId::Final, 10.0);
  // The hold lasts twice the style's credits background time from the last frame with the mail, at
  // 14.0; the last two steps lie 0.01 s before and after its end.
  const double hold = 2.0 * state_.style.credits_background_s;
  const struct {
    const char* name;
    double time;
    bool mail_present;
    CompanyFace face;
  } steps[] = {
      {"at its arrival", 10.0, true, CompanyFace::None},
      {"fading in", 11.0, true, CompanyFace::Ending},
      {"shown", 14.0, true, CompanyFace::Ending},
      {"held after it left", 14.0 + hold - 0.01, false, CompanyFace::Ending},
      {"gone once the hold is over", 14.0 + hold + 0.01, false, CompanyFace::None},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (!step.mail_present) screen.message.reset();
    company.draw_vault(graphics_, frame(step.time), screen, FirstLetter::yes);
    EXPECT_EQ(company.shown(), step.face);
  }
  EXPECT_TRUE(company.holds_vault_picture());
  // The picture outlives the face: it is still held once nothing is shown, and goes only with this
  // call.
  company.drop_vault_picture();
  EXPECT_FALSE(company.holds_vault_picture());
}

TEST_F(ScreensOnRecordingDevice, IntroDrawsOnlyWhileItRuns) {
  CompanyRenderer company(
      graphics_, [this](const compute::State&) -> const cf::Facility* { return &*facility_; });
  // The count covers the device's whole life, so each check takes a fresh `before` just ahead of
  // its draw.
  const auto draws = [&] { return device_->of_kind(RecordedCall::Kind::Draw).size(); };
  std::size_t before = draws();
  company.draw_cutaway(graphics_, frame(5.0));
  EXPECT_EQ(draws(), before) << "no intro, nothing drawn";
  facility_->intro_started_at = 4.0;
  before = draws();
  company.draw_cutaway(graphics_, frame(5.0));
  EXPECT_GT(draws(), before) << "the backdrop at least";
}

TEST_F(ScreensOnRecordingDevice, NodesOfUnknownLevelsAreLeftOut) {
  FacilityView view(graphics_);
  // Both nodes count as unveiled and the fixed offset of 2.0 has them fully in, so the missing
  // levels are what keeps them out.
  facility_->unveiled = 2;
  facility_->unveil = cf::Tween::fixed(2.0F);
  const std::vector<compute::world::Level> none;
  FacilityScene scene = facility_scene(state_, *facility_);
  scene.levels = none;  // neither node's level is known
  const auto draws = [&] { return device_->of_kind(RecordedCall::Kind::Draw).size(); };
  const std::size_t before = draws();
  view.draw(graphics_, scene, frame(10.0));
  EXPECT_GT(draws(), before) << "the map is still drawn";
  facility_->viewing = false;
  const std::size_t closed = draws();
  view.draw(graphics_, facility_scene(state_, *facility_), frame(10.0));
  EXPECT_EQ(draws(), closed) << "nothing while the facility is not viewed";
}

}  // namespace
}  // namespace tessarine::views::screens
