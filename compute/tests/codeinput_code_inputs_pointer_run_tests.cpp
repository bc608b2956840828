// Tests of the editor panel's rate switch over real runs: raising a paused panel releases the
// phase every entry's run waits at, at once. Runs have threads of their own; the test thread
// polls with a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "codeinput_test_support.hpp"
#include "style/style_document.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::api;
using test_support::k_poll_gap;
using test_support::k_run_patience;
using test_support::Lines;

using robo_api::CodeableKind;

constexpr std::uint32_t k_width = 1920;
constexpr std::uint32_t k_height = 1080;

class CodeInputsPointerRunTest : public ::testing::Test {
 protected:
  CodeInputsPointerRunTest()
      : panel([] { return EditorClock::now(); },
              {std::make_unique<font::FixedPitchMeasurer>(3), &code_font}) {}

  void load(const Lines& robot, const Lines& probe) {
    progress::LevelProgress level;
    level.id = "a";
    level.solutions.emplace(CodeableKind::Robot, std::make_shared<const Lines>(robot));
    level.solutions.emplace(CodeableKind::Probe, std::make_shared<const Lines>(probe));
    const FunctionLists functions = {{CodeableKind::Robot, {api("robo_forward()")}},
                                     {CodeableKind::Probe, {api("probo_forward()")}}};
    panel.load_level({}, level, LevelsLookup{}, functions, std::nullopt, k_width, k_height,
                     translation::Language::En);
    panel.layout(style::style_document(), k_width, k_height, 1.0F,
                 common::ButtonStyle{0.03F, 0.2F, 0.2F, 1.0F});
  }

  // Polls every entry until `done` holds; false when it never does in time.
  bool poll_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + k_run_patience;
    while (std::chrono::steady_clock::now() < give_up) {
      for (auto& [kind, entry] : panel.entries) (void)entry.step_run({});
      if (done()) return true;
      std::this_thread::sleep_for(k_poll_gap);
    }
    return false;
  }

  [[nodiscard]] std::optional<std::uint64_t> phase_of(CodeableKind kind) const {
    const CodeEntry& entry = panel.entries.at(kind);
    if (!entry.phase) return std::nullopt;
    return entry.phase->phase_id;
  }

  font::FixedPitchMeasurer code_font;
  CodeInputs panel;
};

TEST_F(CodeInputsPointerRunTest, RaisingFromZeroReleasesEveryWaitingPhase) {
  load({"var a = 1", "var b = 2", "var c = 3"}, {"var d = 4", "var e = 5", "var f = 6"});
  panel.rate = k_paused_rate;
  for (auto& [kind, entry] : panel.entries) entry.set_rate(k_paused_rate);
  ASSERT_TRUE(panel.start_all_runs(Pacing::paced));
  ASSERT_TRUE(poll_until([&] {
    return phase_of(CodeableKind::Robot).has_value() && phase_of(CodeableKind::Probe).has_value();
  }));
  const std::uint64_t robot_held = *phase_of(CodeableKind::Robot);
  const std::uint64_t probe_held = *phase_of(CodeableKind::Probe);

  const common::GlRect& faster = panel.rate_switch.faster.rect;
  panel.click((faster.left + faster.right) / 2.0F, (faster.top + faster.bottom) / 2.0F, k_width,
              k_height, {});
  EXPECT_EQ(panel.rate, 1);

  // The entries still wait phase by phase (the next turn gives them the new rate), so each run
  // goes on by exactly the phase the click released.
  EXPECT_TRUE(poll_until([&] {
    return phase_of(CodeableKind::Robot) > robot_held && phase_of(CodeableKind::Probe) > probe_held;
  }));
  panel.reset_runs();
  EXPECT_FALSE(panel.any_run());
}

}  // namespace
}  // namespace tessarine::compute::codeinput
