// Tests of the editor panel starting real runs on the worker pool: every unit's run starts with
// a pending-call slot, and when one unit fails to compile no run is left waiting for it. Runs
// have threads of their own; the test thread polls with a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "codeinput_test_support.hpp"

namespace tessarine::compute::codeinput {
namespace {

using test_support::api;
using test_support::k_poll_gap;
using test_support::k_run_patience;

using robo_api::CodeableKind;

class CodeInputsRunTest : public ::testing::Test {
 protected:
  CodeInputsRunTest()
      : panel([] { return EditorClock::now(); },
              {std::make_unique<font::FixedPitchMeasurer>(3), &code_font}) {}

  void load(const std::vector<std::string>& robot, const std::vector<std::string>& probe) {
    progress::LevelProgress level;
    level.id = "a";
    level.solutions.emplace(CodeableKind::Robot,
                            std::make_shared<const std::vector<std::string>>(robot));
    level.solutions.emplace(CodeableKind::Probe,
                            std::make_shared<const std::vector<std::string>>(probe));
    const FunctionLists functions = {{CodeableKind::Robot, {api("robo_forward()")}},
                                     {CodeableKind::Probe, {api("probo_forward()")}}};
    panel.load_level({}, level, LevelsLookup{}, functions, std::nullopt, 1920, 1080,
                     translation::Language::En);
  }

  // Polls `kind` until its run has called the world; false when it never does in time.
  bool wait_for_call(CodeableKind kind) {
    const auto give_up = std::chrono::steady_clock::now() + k_run_patience;
    CodeEntry& entry = panel.entries.at(kind);
    while (std::chrono::steady_clock::now() < give_up) {
      for (const CodeEntryEvent& event : entry.step_run({})) {
        if (std::holds_alternative<CodeEntryEvent::Call>(event.data)) return true;
      }
      std::this_thread::sleep_for(k_poll_gap);
    }
    return false;
  }

  font::FixedPitchMeasurer code_font;
  CodeInputs panel;
};

TEST_F(CodeInputsRunTest, EveryUnitStartsWithAPendingCallSlot) {
  load({"robo_forward()"}, {"probo_forward()"});
  ASSERT_TRUE(panel.start_all_runs(Pacing::paced));
  EXPECT_EQ(panel.pending_calls->records().size(), 2U);
  EXPECT_TRUE(wait_for_call(CodeableKind::Robot));
  EXPECT_TRUE(wait_for_call(CodeableKind::Probe));
  EXPECT_TRUE(panel.any_run());
  panel.reset_runs();
  EXPECT_FALSE(panel.any_run());
  EXPECT_TRUE(panel.pending_calls->empty());
}

TEST_F(CodeInputsRunTest, ACompileFailureLeavesNoRunWaitingForTheFailedUnit) {
  // Whichever order the pool compiles in, the robot's run must not be left going: it would
  // block on its call for ever, since the barrier waits for the probe too.
  for (int attempt = 0; attempt < 20; ++attempt) {
    load({"robo_forward()"}, {"probo_forward("});
    ASSERT_FALSE(panel.start_all_runs(Pacing::paced));
    const CodeEntry& robot = panel.entries.at(CodeableKind::Robot);
    const CodeEntry& probe = panel.entries.at(CodeableKind::Probe);
    EXPECT_TRUE(robot.halted) << attempt;
    EXPECT_FALSE(robot.phase) << attempt;
    EXPECT_FALSE(robot.error) << attempt;
    ASSERT_TRUE(probe.error) << attempt;
    EXPECT_EQ(probe.code_hash, probe.error->code_hash);
    EXPECT_TRUE(panel.pending_calls->empty()) << attempt;
    EXPECT_FALSE(panel.any_run()) << attempt;
  }
}

TEST_F(CodeInputsRunTest, AFailedRobotStillShowsItsError) {
  load({"robo_forward("}, {"probo_forward()"});
  EXPECT_FALSE(panel.start_all_runs(Pacing::paced));
  EXPECT_TRUE(panel.entries.at(CodeableKind::Robot).error);
  EXPECT_TRUE(panel.entries.at(CodeableKind::Probe).halted);
}

}  // namespace
}  // namespace tessarine::compute::codeinput
