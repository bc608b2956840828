// Building blocks for tests of levels and stages: stages from their text, unlock lists.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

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

// `count` message entries, as a level's scan or pre-scan list.
inline std::vector<LevelUnlock> message_unlocks(std::size_t count) {
  return std::vector<LevelUnlock>(count,
                                  LevelUnlock{unlock::Message{translation::ColonyId::Power}, ""});
}

}  // namespace tessarine::compute::world
