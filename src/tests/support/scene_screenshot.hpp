// Scene screenshots for tests of anything the renderer draws. How to use it: make a
// SceneOptions (the level by id, the window size, the frame's time and rates, any change to the
// snapshot in `adjust`, and stand-ins or real components in `parts`), call scene_screenshot
// with the GL test session's device, and compare the returned picture with a golden
// (golden.hpp) or look at the PNG it wrote. The real Renderer draws one frame, cleared as the
// frame loop clears it, over a snapshot of compute::State::create laid out for the window with
// the embedded levels loaded and the given level current, into offscreen targets of the window
// size. Test thread (the thread of the GL session).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "golden.hpp"
#include "gpu/device.hpp"
#include "tessarine_compute/state.hpp"
#include "views/renderer.hpp"

namespace tessarine::views::test_support {

// What one scene screenshot draws.
struct SceneOptions {
  std::string level;  // a level id of the embedded levels; empty: the first level
  std::uint16_t width = 1920;
  std::uint16_t height = 1080;
  double time = 10.0;  // the frame's time, seconds since the start instant
  std::uint32_t fps = 256;
  // Fixed GPU names, so that text showing them does not depend on the machine.
  std::string gl_vendor = "Mesa";
  std::string gl_renderer = "llvmpipe";
  // Changes to the state before its snapshot is drawn (UI scale, flags, screens ...).
  std::function<void(compute::State&)> adjust;
  // Changes to the snapshot itself, for what only a snapshot holds (the editor panel's drawing
  // copy: a run's stack analysis ...).
  std::function<void(compute::State&)> adjust_snapshot;
  // When set, the renderer first draws the frame before (1/256 s earlier) from the state with this
  // change applied after `adjust`, so that components keeping state from frame to frame (a
  // launcher's charge) have seen it.
  std::function<void(compute::State&)> previous;
  // The renderer's components; the game's by default.
  RendererParts parts = game_renderer_parts();
};

// The game's components without the heads-up display (the code editor, the buttons and the
// overlay), for scenes about the world alone.
[[nodiscard]] RendererParts world_only_parts();

// The frame the real renderer draws for `options`: stored RGBA bytes, rows from the top. When
// `png` is not empty the picture is also written there.
[[nodiscard]] gpu::test_support::RgbaImage scene_screenshot(gpu::Device& device,
                                                            const SceneOptions& options,
                                                            const std::filesystem::path& png = {});

// Lets go of the last scene's renderer, which scene_screenshot keeps until the next scene so
// that the pictures they share are uploaded once; call it before the device goes.
void release_scene_renderer();

// The state a scene is drawn from, before its snapshot: created for the window, the embedded
// levels loaded, the level of `options` current, `options.adjust` applied.
[[nodiscard]] compute::State scene_state(const SceneOptions& options);

}  // namespace tessarine::views::test_support
