// Building blocks for tests of the world and its step: levels from stage texts and function
// lists, barriers of calls, and turns at a fixed number of time units each. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrel_lang/token.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world_codeable_test_support.hpp"

namespace tessarine::compute::world {

// A level of stage texts (normal, then dark) offering the functions of `apis`; its robot has
// already arrived.
inline Level test_level(std::string_view id, std::initializer_list<std::string_view> stages,
                        std::initializer_list<std::string_view> dark_stages,
                        std::initializer_list<std::string_view> apis) {
  LevelDefinition definition;
  definition.id = id;
  for (const std::string_view text : stages) definition.stages.push_back(stage_from_text(text));
  for (const std::string_view text : dark_stages) {
    definition.dark_stages.push_back(stage_from_text(text));
  }
  for (const std::string_view signature : apis) {
    const auto api = robo_api::api_by_signature_text(signature);
    EXPECT_TRUE(api) << signature;
    if (api) definition.apis.push_back(*api);
  }
  Level level = Level::create(std::move(definition));
  level.bot.teleport.reset();
  return level;
}

// A world playing `level` alone.
inline World world_with(Level level) {
  World world = World::create(1.0F);
  std::vector<Level> levels;
  levels.push_back(std::move(level));
  world.set_levels(std::move(levels), 1200, 800);
  return world;
}

// One unit's call as the editor hands it over.
inline SyncExternalCall sync_call(std::string_view signature, std::uint64_t partial = 0,
                                  std::vector<std::pair<std::int32_t, std::uint8_t>> args = {}) {
  return {1, kestrel::ExternalCall{kestrel::Token::id(signature), std::move(args)}, partial, true};
}

// The events of a world turn as a list.
inline std::vector<WorldEvent> listed(const WorldEvents& events) {
  return {events.begin(), events.end()};
}

// Seconds of real time that make one time unit at world speed 1.
inline constexpr double k_one_unit = 0.001;

// Plays turns of one time unit at speed 1 without barriers until `kind`'s call finishes; the
// number of turns it took and the finishing turn's events.
struct Finished {
  std::size_t turns = 0;
  std::vector<WorldEvent> events;
};
inline Finished play_until_finished(World& world, robo_api::CodeableKind kind,
                                    std::size_t limit = 100000) {
  Finished result;
  for (std::size_t i = 0; i < limit; ++i) {
    ++result.turns;
    const WorldEvents events = world.step(k_one_unit, std::nullopt, StopStage::No, ScanTick::No);
    for (const WorldEvent& event : events) {
      if (const auto* finished = std::get_if<world_event::CallFinished>(&event);
          finished != nullptr && finished->source == kind) {
        result.events = listed(events);
        return result;
      }
    }
  }
  ADD_FAILURE() << "the call did not finish";
  return result;
}

}  // namespace tessarine::compute::world
