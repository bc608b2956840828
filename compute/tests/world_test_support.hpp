// Building blocks for tests of levels and stages: stages from their text, game functions by
// signature, unlock lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/level_unlock.hpp"

namespace tessarine::compute::world {

// The stage of `text`; a text that does not parse fails the test and gives the default stage.
inline LevelStage stage_from_text(std::string_view text) {
  auto parsed = LevelStage::parse(text);
  if (!parsed) {
    ADD_FAILURE() << text << ": " << parsed.error().message;
    return LevelStage::default_stage();
  }
  return std::move(*parsed);
}

// The game function of `signature` ("robo_forward()"); an unknown one ends the test.
inline robo_api::Api api(std::string_view signature) {
  return robo_api::api_by_signature_text(signature).value();
}

// `count` message entries, as a level's scan or pre-scan list.
inline std::vector<LevelUnlock> message_unlocks(std::size_t count) {
  return std::vector<LevelUnlock>(count,
                                  LevelUnlock{unlock::Message{translation::ColonyId::Power}, ""});
}

// A fully read unlock list of `kinds`, as the reference pages take it.
inline UnlockListView read_view(std::vector<UnlockKind> kinds) {
  std::vector<LevelUnlock> entries;
  for (auto& kind : kinds) entries.push_back({std::move(kind), ""});
  const std::size_t n = entries.size();
  return {std::make_shared<const std::vector<LevelUnlock>>(std::move(entries)), n, n, true};
}

// A level's score summary as received at `parsed`, otherwise empty.
inline StatSummaryReceived stat_summary_received(UtcTime parsed) {
  return {std::make_shared<const world::LevelStatSummaries>(
      world::LevelStatSummaries{.parsed = parsed})};
}

// A completion whose robot has exactly the given scores; a time below one launch must be a
// multiple of a direction use's cost.
inline CompletedInfo completion(double when, std::uint64_t time, std::uint64_t solution,
                                std::uint64_t run) {
  std::vector<EnvironmentalDelay> delays;
  if (time >= k_launch_delay_cost) {
    delays.push_back(delay::Launch{time - k_launch_delay_cost});
  } else {
    EXPECT_EQ(time % k_use_direction_cost, 0u) << time;
    delays.assign(time / k_use_direction_cost, delay::UseDirection{});
  }
  return completed_info(when, {{robo_api::CodeableKind::Robot,
                                source_completed_info_from_counts(robo_api::CodeableKind::Robot, {},
                                                                  solution, run, delays)}});
}

// A shared code map holding one robot program of one line.
inline SharedCodeMap robot_code(std::string_view line) {
  return make_code_map({{robo_api::CodeableKind::Robot, {std::string(line)}}});
}

}  // namespace tessarine::compute::world
