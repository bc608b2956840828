// The robot or probe a demo scene of a markup page shows: which unit it is, where its start
// steps leave it on the scene's stage and the call it is caught in. Pure functions over the
// laid-out demo element; any thread (the render thread builds these records every frame).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/world/codeable/probe.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"

namespace tessarine::compute::reference {

// What a demo scene shows on its tiles.
enum class DemoKind : std::uint8_t { TilesOnly, Robot, Probe };

// A probe scene has start steps and a probe call; a robot scene has start steps; any other
// scene is tiles alone.
[[nodiscard]] DemoKind demo_kind(const markup::MarkupParts<markup::OwnedForm>::Demo& demo);

// Where a unit stands: its grid tile and the side it faces.
struct DemoPose {
  world::GridPos tile;
  world::Facing facing = world::Facing::North;

  friend bool operator==(const DemoPose&, const DemoPose&) = default;
};

// The pose after replaying `steps` from `start`: "f" crosses the side faced onto the next tile,
// "l" turns to the next side counter-clockwise; other characters do nothing.
[[nodiscard]] DemoPose replay_demo_steps(const world::BotStart& start, std::span<const char> steps);

// The robot of a robot scene at its pose, mid-call when the scene names a call; none for other
// scenes. A pose off the stage or a call without a robot price is a broken invariant.
[[nodiscard]] std::optional<world::Bot> demo_robot(
    const markup::MarkupParts<markup::OwnedForm>::Demo& demo);

// The probe of a probe scene at its pose, mid-call; none for other scenes. A pose off the stage
// or a call without a probe price is a broken invariant.
[[nodiscard]] std::optional<world::Probe> demo_probe(
    const markup::MarkupParts<markup::OwnedForm>::Demo& demo);

}  // namespace tessarine::compute::reference
