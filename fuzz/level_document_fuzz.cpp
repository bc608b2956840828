// Fuzz target for the level document parser: parses arbitrary bytes as a whole document and as
// one level's chunk. A parse ends in levels or an error text; broken document ids and retired
// directives end in the platform's fatal failure, which counts as an expected outcome here.
// Parsed levels are then walked through their stages, reset and copied, which must hold for
// every level the parser accepts.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fatal.hpp"
#include "world/level_document.hpp"

namespace {

using namespace tessarine::compute::world;

void check(bool holds, std::string_view what) {
  if (!holds) {
    // Not a FatalError: a broken check must reach libFuzzer as a crash.
    fmt::print(stderr, "level document invariant broken: {}\n", what);
    __builtin_trap();
  }
}

void exercise(Level& level) {
  check(!level.stages.empty(), "a level without normal stages");
  check(level.design_hash.view().size() == 64, "a design hash that is not 64 digits");
  check(level.total_scans <= level.unlocks->size(), "more scans than scan entries");
  check(level.probe.has_value() ==
            level.apis->contains(tessarine::compute::robo_api::CodeableKind::Probe),
        "a probe without probe functions");
  const std::size_t stage_count = level.stages.size() + level.dark_stages.size();
  for (std::size_t index = 0; index < stage_count; ++index) {
    level.stage_run(index);
    level.set_stage_outcome(StageOutcome::Success);
    level.toggle_power_switch(U'a');
  }
  const Level published = level;
  level.reset_stage_runs();
  check(level.bot.level == level.stages.front(),
        "the robot is not on the first stage after a reset");
  check(published.stages.front()->outcome == StageOutcome::Success, "a published stage changed");
  (void)level.visible_unlocks();
  (void)level.visible_pre_scan_unlocks();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    if (auto levels = parse_levels(text)) {
      check(!levels->empty(), "a document parsed into no levels");
      for (Level& level : *levels) {
        exercise(level);
      }
    } else {
      check(!levels.error().message.empty(), "an empty error text");
    }
  } catch (const tessarine::platform::FatalError&) {
    // Broken embedded content: the expected end of such a document.
  }
  try {
    if (auto level = parse_level(text)) {
      exercise(*level);
    }
  } catch (const tessarine::platform::FatalError&) {
  }
  return 0;
}
