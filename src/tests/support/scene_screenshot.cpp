// Drawing one frame of the real renderer offscreen for scene tests. Test thread.
#include "scene_screenshot.hpp"

#include <stb_image_write.h>

#include <memory>
#include <utility>

#include "draw/gfx_context.hpp"
#include "gl_harness.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/frame.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::test_support {
namespace {

// A scene's renderer with the targets and graphics context it draws into.
struct SceneRenderer {
  // Members are destroyed in reverse order, so the renderer goes before the graphics context it
  // was built on, and the context before the targets it draws into. Keep this order when adding
  // members.
  gpu::test_support::OffscreenTargets targets;
  std::unique_ptr<draw::GfxContext> graphics;
  std::unique_ptr<Renderer> renderer;
};

// The last scene's renderer, kept until the next one is built: the pictures they share stay on
// the GPU and are uploaded once per test process instead of once per scene.
std::unique_ptr<SceneRenderer>& last_scene() {
  static std::unique_ptr<SceneRenderer> scene;
  return scene;
}

}  // namespace

// Resetting an empty pointer does nothing, so this may be called when no scene was drawn, or
// twice.
void release_scene_renderer() {
  last_scene().reset();
}

compute::State scene_state(const SceneOptions& options) {
  compute::State state =
      compute::State::create(options.width, options.height, compute::Fullscreen::no);
  auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
  if (!levels) platform::fatal("The embedded levels do not parse");
  state.world->set_levels(std::move(*levels), options.width, options.height);
  if (!options.level.empty()) {
    // An unknown id stops the run here, so select_level is only given an id that find_level has
    // found among the levels set above.
    if (state.world->find_level(options.level) == nullptr) {
      platform::fatal("No level " + options.level);
    }
    state.world->select_level(options.level, options.width, options.height);
  }
  // Runs last, so the change sees the selected level and can override what was set before it. An
  // empty std::function is skipped, because calling one throws.
  if (options.adjust) options.adjust(state);
  return state;
}

RendererParts world_only_parts() {
  RendererParts parts = game_renderer_parts();
  parts[Slot::CodeInput] = nullptr;
  parts[Slot::Buttons] = nullptr;
  parts[Slot::Overlay] = nullptr;
  return parts;
}

gpu::test_support::RgbaImage scene_screenshot(gpu::Device& device, const SceneOptions& options,
                                              const std::filesystem::path& png) {
  // The live state is a temporary that ends with this statement; from here on the scene is drawn
  // from the snapshot alone.
  compute::State snapshot = scene_state(options).snapshot();
  if (options.adjust_snapshot) options.adjust_snapshot(snapshot);
  const compute::State& state = snapshot;
  auto scene = std::make_unique<SceneRenderer>();
  scene->targets = gpu::test_support::make_offscreen_targets(device, options.width, options.height);
  // The deleter does nothing because the caller owns the device. The kept scene therefore does not
  // keep the device alive.
  const std::shared_ptr<gpu::Device> handle(&device, [](gpu::Device*) {});
  scene->graphics =
      std::make_unique<draw::GfxContext>(handle, scene->targets.color, scene->targets.depth,
                                         draw::GraphicsSettings{.ui_scale = state.ui_scale});
  scene->renderer = std::make_unique<Renderer>(*scene->graphics, options.parts);
  // The previous scene is destroyed only here, after the new renderer exists. Releasing it earlier
  // would let go of the shared pictures before the new renderer could hold them.
  last_scene() = std::move(scene);
  const gpu::test_support::OffscreenTargets& targets = last_scene()->targets;
  draw::GfxContext& graphics = *last_scene()->graphics;
  Renderer& renderer = *last_scene()->renderer;
  const auto width = static_cast<float>(options.width);
  const auto height = static_cast<float>(options.height);
  if (options.previous) {
    // A second state is built from the same options, so what `previous` changes cannot leak into
    // the frame that is read back. `adjust_snapshot` is not applied to it.
    compute::State before = scene_state(options);
    options.previous(before);
    const compute::State earlier = before.snapshot();
    graphics.clear();
    renderer.draw(graphics, FrameContext{earlier,
                                         options.time - 1.0 / 256.0,
                                         options.gl_vendor,
                                         options.gl_renderer,
                                         earlier.view,
                                         world_projection(earlier.camera_x, earlier.camera_y,
                                                          earlier.zoom, width, height),
                                         {width, height},
                                         options.fps});
    graphics.quad_brush.flush(device);
  }
  // Wipes the earlier frame, if one was drawn; only what the components remember of it carries
  // over.
  graphics.clear();
  const FrameContext frame{
      state,
      options.time,
      options.gl_vendor,
      options.gl_renderer,
      state.view,
      world_projection(state.camera_x, state.camera_y, state.zoom, width, height),
      {width, height},
      options.fps};
  renderer.draw(graphics, frame);
  // Queued quads have to reach the target before read_pixels, or they would be missing from the
  // picture.
  graphics.quad_brush.flush(device);
  gpu::test_support::RgbaImage image{
      options.width, options.height,
      gpu::or_fatal(device.read_pixels(*targets.color, {0, 0, options.width, options.height}))};
  if (!png.empty()) {
    std::filesystem::create_directories(png.parent_path());
    // The stride is four bytes per pixel with no padding: a 1920 pixel wide picture has rows of
    // 7680 bytes.
    stbi_write_png(png.c_str(), static_cast<int>(image.width), static_cast<int>(image.height), 4,
                   image.rgba.data(), static_cast<int>(image.width * 4));
  }
  return image;
}

}  // namespace tessarine::views::test_support
