// The editor and the world screen's controls: one frame of the code editor, the function
// summaries, the buttons and the tutorial overlay for a probe level whose two text areas hold 50
// lines each with a completion list open, on a recording device (CPU only; target: at most
// 1.5 ms a frame), and the whole frame of the world with the editor through the real renderer on
// Mesa's software rasterizer at 1920 x 1080 on a private Xvfb display (target: at most 30 ms).
// Beside them, what placing a tutorial hint costs a frame, the overlay's own work: where its
// texts and arrows go among what the player reads and watches, for a lesson that finds a free
// place at once and for crowded ones that try every wrap, place and smaller size (target: at most
// 1 ms a frame for the lesson that finds a free place, 4 ms for the crowded ones), and a frame as
// the overlay draws it, the placement kept while nothing comes into it (target: at most 0.5 ms).
#include <benchmark/benchmark.h>

#include <array>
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
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "views/frame.hpp"
#include "views/hud/api_summary_view.hpp"
#include "views/hud/buttons_view.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_keeper.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/overlay_rules.hpp"
#include "views/hud/overlay_view.hpp"
#include "views/hud/stats_texts.hpp"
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

// A lesson on screen in a level as a new player meets it, the levels before it solved.
struct HintScene {
  const char* level;
  ts::compute::overlay::TutorialOverlay kind;
  float ui_scale;
  bool reference_open;
};
// The first level's opening lesson, which finds its place at once; the second level's stage
// lesson, whose text finds no place off the floor at that scale; the close lesson over the open
// reference at the largest scale, whose text finds room only far off its arrow.
constexpr std::array<HintScene, 3> k_hint_scenes{{
    {"9ea0", ts::compute::overlay::TutorialOverlay::TypeHere, 1.0F, false},
    {"24ee", ts::compute::overlay::TutorialOverlay::OneCodeManyPips, 1.15F, false},
    {"c434", ts::compute::overlay::TutorialOverlay::CloseCodeReference, 1.5F, true},
}};

ts::compute::State hint_state(const HintScene& scene) {
  ts::views::test_support::SceneOptions options;
  options.level = scene.level;
  options.adjust = [&scene](ts::compute::State& state) {
    state.ui_scale = scene.ui_scale;
    state.profiles->profiles.push_back(ts::compute::progress::Progress::create());
    for (ts::compute::world::Level& level : state.world->levels) {
      level.pre_scans_read = level.total_pre_scans;
      if (level.id.view() == scene.level) break;
      level.succeeded = true;
      level.scans_read = level.total_scans;
    }
    state.apply_style();
    state.load_editor_level();
    state.rebuild_reference();
    state.title->showing = false;
    if (scene.reference_open) state.reference->toggle(ts::compute::ReferenceTab::CodeReference);
    state.overlay = ts::compute::overlay::CurrentOverlay{
        .kind = scene.kind, .since = 1.0, .level_id = std::string(scene.level)};
    state.follow_bar_lane(1.0);
  };
  return ts::views::test_support::scene_state(options).snapshot();
}

// The measurers of a hint's placement, over the game's fonts.
struct HintFonts {
  ts::compute::font::GlyphCalculator overlay{ts::views::hud::overlay_fonts()};
  ts::compute::font::GlyphCalculator stats{ts::views::hud::stats_fonts()};
  ts::compute::font::GlyphCalculator summary{ts::compute::font::markup_text_fonts()};
  ts::compute::font::GlyphCalculator page{ts::compute::font::reference_fonts()};
  ts::views::hud::KeepClearMeasurers measurers{stats, summary, page};
};

// Places the lesson of scene `state.range(0)` afresh once an iteration.
void BM_HintPlacementCpu(benchmark::State& state) {
  const HintScene& scene = k_hint_scenes.at(static_cast<std::size_t>(state.range(0)));
  const ts::compute::State snapshot = hint_state(scene);
  HintFonts fonts;
  const ts::views::hud::MessageLook look = ts::views::hud::message_look(
      snapshot, k_width, k_height, scene.ui_scale, fonts.overlay.font_metrics(0));
  std::size_t shown = 0;
  for (auto _ : state) {
    const ts::views::hud::OverlayPlan plan = ts::views::hud::guidance_plan(
        snapshot, k_width, k_height, scene.ui_scale, 10.0, look, fonts.overlay, fonts.measurers);
    shown = plan.shown().size();
    benchmark::DoNotOptimize(plan);
  }
  if (shown == 0) state.SkipWithError("the lesson shows nothing");
  state.SetLabel(scene.level);
}
BENCHMARK(BM_HintPlacementCpu)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The same lesson a frame as the overlay draws it: its anchors and what it keeps clear of
// measured, the placement kept while nothing comes into it.
void BM_HintKeptPlanCpu(benchmark::State& state) {
  const HintScene& scene = k_hint_scenes.at(static_cast<std::size_t>(state.range(0)));
  const ts::compute::State snapshot = hint_state(scene);
  HintFonts fonts;
  const ts::views::hud::MessageLook look = ts::views::hud::message_look(
      snapshot, k_width, k_height, scene.ui_scale, fonts.overlay.font_metrics(0));
  ts::views::hud::GuidanceKeeper keeper;
  double time = 10.0;
  for (auto _ : state) {
    keeper.update(snapshot, k_width, k_height, scene.ui_scale, time, look, fonts.overlay,
                  fonts.measurers);
    benchmark::DoNotOptimize(keeper.current());
    time += 1.0 / 256.0;
  }
  if (keeper.current().shown().empty()) state.SkipWithError("the lesson shows nothing");
  state.SetLabel(scene.level);
}
BENCHMARK(BM_HintKeptPlanCpu)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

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
