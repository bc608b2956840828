// Levels as the game lays them out, for the tests of where hints, arrows, tooltips and the
// results' cog go: a level at a window size and UI scale with what a player has read on the way
// there, its code, its results with or without the score service's summaries, its reference open
// and scrolled by wheel notches, or played through the turn update (solved, or a run paused on
// its first evaluation). Beside them, what the player reads and the controls on screen, each
// from the layout the game draws it with, which the tests hold every placement against. Test
// thread, with the programs' runtime threads of the played scenes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "loop/editor_runs.hpp"
#include "loop/state_update.hpp"
#include "picture_catalog.hpp"
#include "platform/unicode_text.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/demo_scene.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/score_summary.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "test_support.hpp"
#include "views/demo_camera.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/editor_layout.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/screen_flags.hpp"
#include "views/hud/stats_texts.hpp"
#include "views/screens/info_view.hpp"
#include "views/world/sprite_frames.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::placement_scenes {

namespace font = compute::font;
namespace cw = compute::world;
using compute::common::PixelRect;
using compute::robo_api::CodeableKind;
using hud::TutorialOverlay;

// The world time of one played turn and the real pause after it, which lets the programs answer;
// how long a play may take before the test gives up, only a guard against a hang.
inline constexpr double k_turn_seconds = 0.01;
inline constexpr auto k_turn_gap = std::chrono::microseconds(200);
inline constexpr auto k_play_patience = std::chrono::seconds(120);

// The embedded levels, read once.
inline const std::vector<cw::Level>& embedded_levels() {
  static const std::vector<cw::Level> levels = [] {
    auto parsed = cw::parse_levels(cw::embedded_level_document());
    EXPECT_TRUE(parsed.has_value());
    return parsed ? std::move(*parsed) : std::vector<cw::Level>{};
  }();
  return levels;
}

// The kept reference program of a level's robot.
inline std::vector<std::string> kept_program(std::string_view level) {
  std::ifstream file(std::string(TESSARINE_SOLUTIONS_DIR) + "/" + std::string(level) + "/robot.k");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  EXPECT_FALSE(lines.empty()) << level;
  return lines;
}

// What the robot's code holds when the hint shows.
enum class Program : std::uint8_t { starting, kept, first_line, three_lines, fall };
// Which face of the statistics the level shows: the live title, the results, the retry message.
enum class Face : std::uint8_t { live, results, retry };
// What was played through the turn update: nothing, the kept program to the level's solution,
// or a run of it started paused, which stops on its first evaluation.
enum class Play : std::uint8_t { none, solved, paused, fell };

struct Scene {
  const char* name;
  TutorialOverlay kind;
  std::string_view level;
  Program program = Program::starting;
  Face face = Face::live;
  bool reference_open = false;
  int notches = 0;         // wheel notches the open reference was scrolled down by
  bool summaries = false;  // the score service's summaries arrived: the results draw graphs
  Play play = Play::none;
  bool five_four = false;  // held in the 5:4 windows only
  std::size_t stage = 0;   // the stage the camera shows, as a click on its button focuses it
  // The levels before it solved within their requirements, which unlocks what each holds back
  // until then: the reference shows those sections too.
  bool requirements_met = false;
};

// The game's fonts, measured as the views measure them.
struct GameFonts {
  font::GlyphCalculator overlay{hud::overlay_fonts()};
  font::GlyphCalculator stats{hud::stats_fonts()};
  font::GlyphCalculator summary{font::markup_text_fonts()};
  font::GlyphCalculator page{font::reference_fonts()};

  [[nodiscard]] hud::KeepClearMeasurers measurers() {
    return {.stats = stats, .summary = summary, .page = page};
  }
};

inline GameFonts& game_fonts() {
  static GameFonts fonts;
  return fonts;
}

// A histogram of twelve buckets of `step` from `first`, as the score service sends one.
inline cw::LevelStatSummary histogram(std::uint32_t first, std::uint32_t step) {
  cw::LevelStatSummary summary;
  summary.step = step;
  for (std::uint32_t i = 0; i < 12; ++i) {
    summary.score_counts.push_back({first + i * step, 5 + std::min(i, 11 - i) * 4});
  }
  summary.lowest = first;
  return summary;
}

// A level entered by a player who solved and read everything before it, laid out for a
// `width` x `height` window at `ui_scale`.
inline compute::State entered_level(const Scene& scene, std::uint32_t width, std::uint32_t height,
                                    float ui_scale) {
  compute::State state = compute::State::create(width, height, compute::Fullscreen::no);
  state.world->set_levels(embedded_levels(), width, height);
  state.world->select_level(scene.level, width, height);
  state.ui_scale = ui_scale;
  state.profiles->profiles.push_back(compute::progress::Progress::create());
  // Everything before the level solved, and every notice on the way read: the reference holds
  // what a player who got here has read.
  for (cw::Level& level : state.world->levels) {
    const bool current = level.id.view() == scene.level;
    level.pre_scans_read = level.total_pre_scans;
    if (current) break;
    level.succeeded = true;
    level.scans_read = level.total_scans;
    if (scene.requirements_met) {
      level.requirement.reset();
      level.scans_read = level.unlocks->size();
    }
  }
  state.apply_style();
  state.load_editor_level();
  state.rebuild_reference();
  state.set_camera(cw::initial_camera(state.camera_view(), state.level()));
  state.title->showing = false;
  std::vector<std::string> lines;
  switch (scene.program) {
    case Program::starting:
      break;
    case Program::kept:
      lines = kept_program(scene.level);
      break;
    case Program::first_line:
      lines = {"robo_forward()"};
      break;
    case Program::three_lines:
      lines = {"robo_forward()", "robo_forward()", "robo_left()"};
      break;
    case Program::fall:
      lines = {"robo_left()", "robo_forward()", "robo_forward()", "robo_forward()"};
      break;
  }
  if (!lines.empty()) {
    state.code_inputs()
        .entries.at(CodeableKind::Robot)
        .text.set_lines(compute::codetext::SharedLines(std::move(lines)));
  }
  return state;
}

// What a scene adds once its level is entered (and played): the hint on screen, its results,
// its summaries, its reference.
inline void finish_scene(compute::State& state, const Scene& scene) {
  cw::Level& level = state.world->current();
  if (scene.play == Play::none && scene.face != Face::live) {
    level.succeeded = true;
    level.completed_info = cw::CompletedInfo{.completed = 1.0,
                                             .stats = std::make_shared<const cw::CompletedStats>(
                                                 cw::CompletedStats{{CodeableKind::Robot, {}}})};
    if (scene.face == Face::results) level.requirement.reset();
    if (scene.face == Face::retry && !level.requirement) level.requirement = false;
  }
  if (scene.summaries) {
    auto summaries = std::make_shared<cw::LevelStatSummaries>();
    summaries->level_id = level.id;
    summaries->tu = histogram(2000, 1000);
    summaries->solution = histogram(6, 2);
    summaries->run = histogram(20, 10);
    state.world->set_stat_summary(level.id.view(), cw::StatSummaryReceived{summaries});
  }
  if (scene.stage != 0) {
    state.set_camera(cw::focus_view(state.camera_view(), level, scene.stage));
  }
  if (scene.reference_open) {
    state.reference->toggle(compute::ReferenceTab::CodeReference);
    // Each notch of the wheel over the page scrolls it a line.
    for (int notch = 0; notch < scene.notches; ++notch) state.reference->scroll_down();
  }
  state.overlay = compute::overlay::CurrentOverlay{
      .kind = scene.kind, .since = 1.0, .level_id = std::string(scene.level)};
  // As the turn that brought the hint up lays the editor out for it.
  state.follow_bar_lane(1.0);
}

// A scene's level played through the turn update, kept to be looked at in other windows.
class PlayedScene {
 public:
  explicit PlayedScene(const Scene& scene) : scene_(scene) {
    state_ = entered_level(scene, 1920, 1080, 1.0F);
    state_.profiles->profiles.back().preferred_world_speed = cw::k_max_world_speed;
    state_.world->set_preferred_speed(cw::k_max_world_speed);
    state_.menus.choices.autocomplete_while_typing = false;
    runs_ = std::make_unique<compute::loop::PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
    turn();
    compute::codeinput::CodeInputs& panel = state_.code_inputs();
    if (scene.program == Program::kept) {
      panel.entries.at(CodeableKind::Robot)
          .text.set_lines(compute::codetext::SharedLines(kept_program(scene.level)));
    }
    if (scene.play == Play::solved) {
      // A click on Run, as the pointer handler leaves it for the editor's turn.
      panel.run_button.mark_clicked(0);
      played_ = turn_until([this] { return state_.level().succeeded; });
    } else if (scene.play == Play::fell) {
      // A click on Run; the robot walks off the floor, and the run ends with its scores shown.
      panel.run_button.mark_clicked(0);
      played_ = turn_until([this] {
        return state_.level().bot.fallen && state_.live_stats_flag &&
               std::ranges::none_of(state_.code_inputs().entries, [](const auto& entry) {
                 return entry.second.phase.has_value();
               });
      });
    } else {
      // Ctrl+T: a run that starts paused, on its first evaluation.
      panel.touch();
      played_ = turn_until([this] {
        const auto& robot = state_.code_inputs().entries.at(CodeableKind::Robot);
        return robot.phase.has_value();
      });
    }
    played_ = played_ && state_.level().id.view() == scene.level;
    read_notices();
    finish_scene(state_, scene_);
  }
  ~PlayedScene() { runs_->reset_runs(); }
  PlayedScene(const PlayedScene&) = delete;
  PlayedScene& operator=(const PlayedScene&) = delete;

  [[nodiscard]] bool played() const { return played_; }

  // The played level in a `width` x `height` window at `ui_scale`, as a resize lays it out.
  [[nodiscard]] compute::State at(std::uint32_t width, std::uint32_t height, float ui_scale) {
    state_.width = width;
    state_.height = height;
    state_.ui_scale = ui_scale;
    state_.apply_style();
    return state_.snapshot();
  }

 private:
  void turn(double dt = k_turn_seconds) {
    now_.seconds_since_start += dt;
    compute::loop::update_state(state_, dt, links_, now_);
  }

  // Reads every unlock notice the play revealed, each with Return once it has been seen.
  void read_notices() {
    for (int guard = 0; guard < 50 && state_.screens_in_front().unread_notices; ++guard) {
      turn(state_.style.unlock_scanning_duration + 0.1);
      (void)state_.info_panel->acknowledge_key(now_.seconds_since_start,
                                               state_.style.unlock_scanning_duration);
      turn();
    }
    EXPECT_FALSE(state_.screens_in_front().unread_notices) << "the notices were all read";
  }

  template <typename Done>
  bool turn_until(Done done) {
    return platform::test_support::step_until([this] { turn(); }, done, k_play_patience,
                                              k_turn_gap);
  }

  Scene scene_;
  compute::State state_ = compute::State::create(1920, 1080, compute::Fullscreen::no);
  std::unique_ptr<compute::loop::PanelRuns> runs_;
  compute::loop::TurnLinks links_;
  cw::Now now_{100.0, cw::UtcTime{std::chrono::seconds(1'700'000'000)}};
  bool played_ = false;
};

// The played scenes, each played once.
inline PlayedScene& played_scene(const Scene& scene) {
  static std::map<std::string, std::unique_ptr<PlayedScene>> played;
  std::unique_ptr<PlayedScene>& slot = played[scene.name];
  if (!slot) slot = std::make_unique<PlayedScene>(scene);
  return *slot;
}

// The game's state of `scene`, which is not played, in a `width` x `height` window at
// `ui_scale`, before it is published.
inline compute::State unplayed_scene(const Scene& scene, std::uint32_t width, std::uint32_t height,
                                     float ui_scale) {
  compute::State state = entered_level(scene, width, height, ui_scale);
  finish_scene(state, scene);
  return state;
}

// The snapshot of `scene` in a `width` x `height` window at `ui_scale`.
inline compute::State scene_state(const Scene& scene, std::uint32_t width, std::uint32_t height,
                                  float ui_scale) {
  if (scene.play != Play::none) {
    PlayedScene& played = played_scene(scene);
    EXPECT_TRUE(played.played()) << scene.name << " was played to its end";
    return played.at(width, height, ui_scale);
  }
  return unplayed_scene(scene, width, height, ui_scale).snapshot();
}

// One thing on screen that a placement keeps clear of: a box, what it is, and for a control,
// which one (a message pointing at it may lie over it).
struct Seen {
  PixelRect rect;
  std::string what;
  hud::Control control = hud::Control::none;
};

inline PixelRect window_pixels(const compute::common::GlRect& r, float width, float height) {
  return compute::common::to_pixels(r, width, height);
}

// The robots and probes of the demo scenes on the open reference page, each cell they draw where
// the scene's camera puts it: the unit where its start steps leave it and its call, a scan's
// light on the tile it faces among them.
inline std::vector<PixelRect> demo_unit_boxes(const compute::State& state, float width,
                                              float height) {
  std::vector<PixelRect> boxes;
  if (state.screens_in_front().reference_tab == compute::ReferenceTab::Closed) return boxes;
  const compute::reference::Reference& reference = *state.reference;
  const compute::reference::ReferencePage& shown = reference.shown_page();
  const compute::style::Style& style = state.style;
  // The button bar's mask hides what the page draws below its top.
  const float bar = (1 - screens::button_bar_top(reference.style().button_size,
                                                 reference.style().button_vpad, width, height)) *
                    height / 2;
  for (const compute::markup::MarkupElement& element : *shown.elements) {
    const auto* demo = std::get_if<compute::markup::MarkupElement::Parts::Demo>(&element.value);
    if (demo == nullptr || !demo->stage || !views::demo_visible(demo->rect, shown.scroll, height)) {
      continue;
    }
    const views::DemoCamera camera =
        views::demo_camera(demo->rect, shown.scroll, cw::stage_bounds(*demo->stage), width, height,
                           style.demo_tile_thickness, state.code_panel_edge);
    const auto add = [&](const world::SpriteList& draws) {
      for (const world::SpriteDraw& draw : draws) {
        const pictures::SheetGeometry& g = pictures::picture_info(draw.sheet).geometry;
        PixelRect box{width, height, 0, 0};
        for (const float x : {g.x_offset - g.width * 0.5F, g.x_offset + g.width * 0.5F}) {
          for (const float y : {g.y_offset, g.y_offset + g.height}) {
            const float wx = draw.model[0] * x + draw.model[4] * y + draw.model[12];
            const float wy = draw.model[1] * x + draw.model[5] * y + draw.model[13];
            const float px = ((wx - camera.centre_x) / camera.half_width + 1) * width / 2;
            const float py = (1 - (wy - camera.eye_y) / camera.zoom) * height / 2;
            box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px),
                   std::max(box.bottom, py)};
          }
        }
        box.bottom = std::min(box.bottom, bar);
        if (box.bottom > box.top) boxes.push_back(box);
      }
    };
    if (const auto robot = compute::reference::demo_robot(*demo)) {
      add(world::robot_draws(style, world::LevelArea::Shallow, *robot, 0.0F));
      add(world::robot_call_draws(style, *robot, 0.0F));
    }
    if (const auto probe = compute::reference::demo_probe(*demo)) {
      add(world::probe_draws(style, *probe, 0.0F, 0.0F, true, std::nullopt, false, 0.0));
      add(world::probe_call_draws(style, *probe, 0.0F));
    }
  }
  return boxes;
}

// What the player reads on the world screen of `state` and its controls, each where its own
// view lays it out: the title and results, the score graphs, the code rows, the function
// summaries, the open branch list, the open reference page's text; the run and step buttons,
// the world's reset icon or cog and the editor's edge.
inline std::vector<Seen> what_is_on_screen(const compute::State& state, float width, float height,
                                           GameFonts& fonts) {
  std::vector<Seen> seen;
  for (const PixelRect& r : hud::stats_text_boxes(state, width, height, fonts.stats)) {
    seen.push_back({r, "title or result"});
  }
  if (const auto graphs = hud::score_graph_area(state, width, height, fonts.stats)) {
    for (const PixelRect& r : graphs->graphs) seen.push_back({r, "score graph"});
  }
  const auto& inputs = *state.code_input;
  for (const auto& [kind, entry] : inputs.entries) {
    const hud::CodeMetrics m = hud::entry_metrics(entry.text, height, entry.bottom_y);
    const auto lines = compute::codetext::constrain_lines(
        *entry.text.lines, *entry.text.annotations, entry.text.columns);
    for (const PixelRect& r : hud::row_text_boxes(lines, m, 0.0F)) seen.push_back({r, "code row"});
  }
  for (const PixelRect& r : hud::summary_line_boxes(state, fonts.summary)) {
    seen.push_back({r, "function summary"});
  }
  if (inputs.branch_select.open) {
    for (const auto& entry : inputs.branch_select.entries) {
      seen.push_back({window_pixels(entry.button.rect, width, height), "branch list"});
    }
  }
  for (const PixelRect& r : hud::reference_page_boxes(state, width, height, fonts.page)) {
    seen.push_back({r, "reference page"});
  }
  for (const PixelRect& r : demo_unit_boxes(state, width, height)) {
    seen.push_back({r, "a demo's robot"});
  }
  seen.push_back({window_pixels(inputs.run_button.rect, width, height), "run button",
                  hud::Control::run_button});
  if (!inputs.step_button.hidden) {
    seen.push_back({window_pixels(inputs.step_button.rect, width, height), "step button",
                    hud::Control::step_button});
  }
  if (state.screens_in_front().reference_tab == compute::ReferenceTab::Closed) {
    switch (hud::middle_icon(state)) {
      case hud::MiddleIcon::reset:
        seen.push_back({window_pixels(state.world->stopped_reset_button.rect, width, height),
                        "reset icon", hud::Control::reset_icon});
        break;
      case hud::MiddleIcon::cog:
        seen.push_back(
            {window_pixels(hud::cog_rect(state, width, height, fonts.stats), width, height), "cog",
             hud::Control::reset_icon});
        break;
      case hud::MiddleIcon::none:
        break;
    }
  }
  // The editor's top bar, each button as the buttons view draws it.
  seen.push_back({window_pixels(state.menu_button.rect, width, height), "menu button",
                  hud::Control::menu_button});
  seen.push_back({window_pixels(inputs.reference_button.rect, width, height), "reference button",
                  hud::Control::reference_button});
  if (hud::archive_button_shown(state)) {
    seen.push_back({window_pixels(inputs.archive_button.rect, width, height), "archive button",
                    hud::Control::archive_button});
  }
  if (!inputs.branch_select.bar.hidden && !inputs.branch_select.entries.empty()) {
    seen.push_back({window_pixels(inputs.branch_select.bar.rect, width, height),
                    "saved solutions' bar", hud::Control::branch_bar});
  }
  if (state.show_rate_switch) {
    for (const auto& r : {inputs.rate_switch.slower.rect, inputs.rate_switch.faster.rect,
                          inputs.rate_switch.icon}) {
      seen.push_back({window_pixels(r, width, height), "rate switch", hud::Control::rate_switch});
    }
  }
  // The world's own controls, while the level shows.
  if (!state.screens_in_front().level_hidden()) {
    const cw::World& world = *state.world;
    seen.push_back({window_pixels(world.exit_level_button.rect, width, height), "exit button",
                    hud::Control::exit_level_button});
    for (const compute::common::Button& stage : world.variant_select.buttons) {
      seen.push_back(
          {window_pixels(stage.rect, width, height), "stage button", hud::Control::stage_buttons});
    }
    for (const auto& r : {world.speed_switch.slower.rect, world.speed_switch.faster.rect,
                          world.speed_switch.icon}) {
      seen.push_back({window_pixels(r, width, height), "speed switch", hud::Control::speed_switch});
    }
  }
  const float edge = inputs.panel_edge * width;
  seen.push_back({{edge - 1, 0, edge + 1, height}, "editor edge", hud::Control::divider});
  return seen;
}

inline bool overlaps(const PixelRect& a, const PixelRect& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

inline std::string describe(const PixelRect& r) {
  std::string text("(");
  for (const auto& [value, after] : {std::pair{r.left, ", "}, std::pair{r.top, ")-("},
                                     std::pair{r.right, ", "}, std::pair{r.bottom, ")"}}) {
    text += std::to_string(value);
    text += after;
  }
  return text;
}

// Each paragraph of `item`'s text as drawn that ends with a short word alone on its line, the
// rest of its words on the line before, the word less than half as wide as that line: that word
// and the line before.
inline std::vector<std::string> lone_words(const hud::OverlayItem& item,
                                           const hud::MessageLook& look,
                                           font::TextMeasurer& measurer) {
  std::string scratch;
  const auto layout =
      measurer.lay_out(hud::message_section(item, hud::message_runs(item, look, scratch)));
  const auto text = [&](std::size_t line) {
    std::u32string glyphs;
    const font::LineBox& box = layout->lines[line];
    for (std::uint32_t g = box.first_glyph; g < box.first_glyph + box.glyph_count; ++g) {
      glyphs += layout->glyphs[g].character;
    }
    return glyphs;
  };
  const auto blank = [](char32_t c) { return c == U' ' || c == U'\n' || c == U'\t'; };
  const auto words = [&](const std::u32string& glyphs) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      if (!blank(glyphs[i]) && (i == 0 || blank(glyphs[i - 1]))) ++count;
    }
    return count;
  };
  const auto width = [&](std::size_t line) {
    return layout->lines[line].box.right - layout->lines[line].box.left;
  };
  std::vector<std::string> lone;
  for (std::size_t line = 1; line < layout->lines.size(); ++line) {
    const std::u32string before = text(line - 1);
    const std::u32string glyphs = text(line);
    const bool ends_paragraph =
        line + 1 == layout->lines.size() || glyphs.find(U'\n') != std::u32string::npos;
    if (before.find(U'\n') != std::u32string::npos || !ends_paragraph) continue;
    if (words(glyphs) == 1 && words(before) > 1 && 2 * width(line) <= width(line - 1)) {
      // Appended piece by piece: GCC 12 takes a literal plus a string for an overflow.
      std::string found = "\"";
      found += platform::encode_utf8(glyphs);
      found += "\" alone after \"";
      found += platform::encode_utf8(before);
      found += '"';
      lone.push_back(std::move(found));
    }
  }
  return lone;
}

struct WindowCase {
  std::uint32_t width;
  std::uint32_t height;
  float ui_scale;
};

// The windows every placement is held in: three sizes of 16:9 at three UI scales, a wide one at
// the smallest and the largest, and a 5:4 one at the UI scale a new player starts with and the
// largest.
inline constexpr std::array<WindowCase, 13> k_windows{{
    {1280, 720, 0.8F},
    {1280, 720, 1.15F},
    {1280, 720, 1.5F},
    {1920, 1080, 0.8F},
    {1920, 1080, 1.15F},
    {1920, 1080, 1.5F},
    {3840, 2160, 0.8F},
    {3840, 2160, 1.15F},
    {3840, 2160, 1.5F},
    {2560, 1080, 0.8F},
    {2560, 1080, 1.5F},
    {1280, 1024, 1.0F},
    {1280, 1024, 1.5F},
}};

// The 5:4 window, where the results' graphs take the world area's whole width, up to the UI
// scale a new player starts with: larger, the results' texts and graphs fill the world area.
inline constexpr std::array<WindowCase, 2> k_five_four_windows{{
    {1280, 1024, 0.8F},
    {1280, 1024, 1.0F},
}};

}  // namespace tessarine::views::placement_scenes
