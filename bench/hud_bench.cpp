// The editor and the world screen's controls: one frame of the code editor, the function
// summaries, the buttons and the tutorial overlay for a probe level whose two text areas hold 50
// lines each with a completion list open, on a recording device (CPU only; target: at most
// 1.5 ms a frame), and the whole frame of the world with the editor through the real renderer on
// Mesa's software rasterizer at 1920 x 1080 on a private Xvfb display (target: at most 30 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "draw/gfx_context.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "platform/clock.hpp"
#include "recording_device.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "views/frame.hpp"
#include "views/hud/api_summary_view.hpp"
#include "views/hud/buttons_view.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/overlay_view.hpp"
#include "views/renderer.hpp"

namespace {

namespace ts = tessarine;
namespace ci = ts::compute::codeinput;
namespace ct = ts::compute::codetext;
using ts::compute::robo_api::CodeableKind;

constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;
constexpr std::size_t k_lines = 50;

// 50 lines of a program of the usual shape: loops, calls, comments and a long wrapped line.
std::vector<std::string> fifty_lines(std::string_view unit) {
  std::vector<std::string> lines;
  lines.emplace_back("# " + std::string(unit) +
                     ": walk the corridor, scan each door and report back what was found there");
  for (std::size_t i = 1; i < k_lines; ++i) {
    switch (i % 5) {
      case 0:
        lines.emplace_back("loop");
        break;
      case 1:
        lines.emplace_back("    var d = " + std::to_string(i) + " + robo_scan()");
        break;
      case 2:
        lines.emplace_back("    if d > 3 robo_forward() # far enough");
        break;
      case 3:
        lines.emplace_back("    robo_left()");
        break;
      default:
        lines.emplace_back("");
        break;
    }
  }
  return lines;
}

// The probe level in play for a fresh profile: both text areas full, the robot's focused with a
// completion list open, and the first lesson on screen.
ts::compute::State editor_state() {
  ts::views::test_support::SceneOptions options;
  options.level = "def4";
  options.adjust = [](ts::compute::State& state) {
    state.apply_style();
    state.profiles->profiles.push_back(ts::compute::progress::Progress::create());
    state.load_editor_level();
    auto& inputs = state.code_inputs();
    inputs.focus = CodeableKind::Robot;
    for (auto& [kind, entry] : inputs.entries) {
      entry.text.set_lines(
          ct::SharedLines(fifty_lines(kind == CodeableKind::Robot ? "robot" : "probe")));
    }
    ci::CodeEntry& robot = inputs.entries.at(CodeableKind::Robot);
    robot.text.cursor = {12, 3};
    robot.text.suggestions = {"robo_left()", "robo_location()", "robo_listen()"};
    robot.text.suggestion_anchor = {4, 3};
    robot.text.last_action = ts::platform::start_instant() + std::chrono::milliseconds(9900);
  };
  return ts::views::test_support::scene_state(options).snapshot();
}

void BM_EditorAndControlsCpu(benchmark::State& state) {
  const auto device = std::make_shared<ts::gpu::test_support::RecordingDevice>();
  const ts::gpu::WindowTargets targets = device->window_targets(k_width, k_height);
  ts::draw::GfxContext graphics(device, targets.color, targets.depth, {});
  ts::views::hud::CodeInputView editor(graphics);
  ts::views::hud::ApiSummaryView summaries(graphics);
  ts::views::hud::ButtonsView buttons(graphics);
  ts::views::hud::OverlayView overlay(graphics);
  const ts::compute::State snapshot = editor_state();
  double time = 10.0;
  for (auto _ : state) {
    const ts::views::FrameContext frame{
        snapshot, time, "", "", {}, {}, {k_width * 1.0F, k_height * 1.0F}, 256};
    editor.draw(graphics, frame);
    summaries.draw(graphics, frame);
    buttons.draw(graphics, frame);
    overlay.draw(graphics, frame);
    time += 1.0 / 256.0;
  }
}
BENCHMARK(BM_EditorAndControlsCpu)->Unit(benchmark::kMicrosecond);

void BM_WorldAndEditorLlvmpipe(benchmark::State& state) {
  ts::gpu::GlDevice* const gl_device = ts::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  const std::shared_ptr<ts::gpu::Device> device(gl_device, [](ts::gpu::Device*) {});
  const auto targets = ts::gpu::test_support::make_offscreen_targets(*device, k_width, k_height);
  ts::draw::GfxContext graphics(device, targets.color, targets.depth, {});
  ts::views::Renderer renderer(graphics);
  const ts::compute::State snapshot = editor_state();
  const auto projection = ts::views::world_projection(
      snapshot.camera_x, snapshot.camera_y, snapshot.zoom, k_width * 1.0F, k_height * 1.0F);
  double time = 10.0;
  for (auto _ : state) {
    graphics.clear();
    renderer.draw(graphics, ts::views::FrameContext{snapshot,
                                                    time,
                                                    "",
                                                    "",
                                                    snapshot.view,
                                                    projection,
                                                    {k_width * 1.0F, k_height * 1.0F},
                                                    256});
    graphics.quad_brush.flush(*device);
    device->finish();
    time += 1.0 / 256.0;
  }
}
BENCHMARK(BM_WorldAndEditorLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
