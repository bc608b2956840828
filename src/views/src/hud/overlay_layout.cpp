// The tutorial overlays' placement. Pure; main thread.
#include "views/hud/overlay_layout.hpp"

#include <algorithm>
#include <cmath>

namespace tessarine::views::hud {
namespace {

// The exit arrow points at the top of the exit tile, just under its upper edge.
constexpr float k_exit_tip_rise = 0.498F;

// The dark stages' four messages, in the order of their kinds.
constexpr std::array<std::string_view, 4> k_dark_stage_texts{
    "Dark stages are similar to the others\nbut their details are hidden",
    "Ensure your solution is general enough\nto solve these hidden variants",
    "Your solution has a flaw uncovered by a hidden stage variant",
    "Future levels are unlocked as normal, but\ndark stage completion is required to score"};

// Whether a lesson is anchored in the robot's code, and so needs its text area.
bool anchored_in_code(TutorialOverlay kind) {
  switch (kind) {
    case TutorialOverlay::TypeHere:
    case TutorialOverlay::AddSomeLines:
    case TutorialOverlay::SolveFirstStage:
    case TutorialOverlay::SolveAllStages:
    case TutorialOverlay::TryRunningIt:
    case TutorialOverlay::StepThroughCode:
      return true;
    default:
      return false;
  }
}

// Builds a plan item by item, in drawing order.
class OverlayPlanner {
 public:
  OverlayPlanner(const OverlayAnchors& in, float alpha) : in_(in), alpha_(alpha) {}

  [[nodiscard]] float px(float x) const { return (x + 1) * 0.5F * in_.width; }
  [[nodiscard]] float py(float y) const { return (1 - (y + 1) * 0.5F) * in_.height; }
  [[nodiscard]] std::array<float, 2> top_centre(const compute::common::Rect& r) const {
    return {(px(r.left) + px(r.right)) / 2, py(r.top)};
  }
  [[nodiscard]] std::array<float, 2> bottom_centre(const compute::common::Rect& r) const {
    return {(px(r.left) + px(r.right)) / 2, py(r.bottom)};
  }
  [[nodiscard]] float row(int n) const { return code_row(*in_.code, n); }
  [[nodiscard]] float column(float k) const { return code_column(*in_.code, k); }
  // Portrait windows wrap these texts at the bounds only.
  [[nodiscard]] MessageWords unwrapped() const {
    return in_.width < in_.height ? MessageWords::joined_lines : MessageWords::plain;
  }

  OverlayPlanner& message(MessagePrimitive primitive, std::array<float, 2> at,
                          std::string_view english, MessageWords words = MessageWords::plain) {
    return add({.kind = OverlayItemKind::message,
                .primitive = primitive,
                .x = at[0],
                .y = at[1],
                .english = english,
                .words = words,
                .alpha = alpha_});
  }
  OverlayPlanner& drawing(OverlayItemKind kind) { return add({.kind = kind, .alpha = alpha_}); }
  OverlayPlanner& add(const OverlayItem& item) {
    plan_.items[plan_.count++] = item;
    return *this;
  }
  OverlayPlanner& at_alpha(float alpha) {
    alpha_ = alpha;
    return *this;
  }

  [[nodiscard]] OverlayPlan done() const { return plan_; }

 private:
  const OverlayAnchors& in_;
  float alpha_;
  OverlayPlan plan_;
};

}  // namespace

float code_row(const CodeAnchor& code, int n) {
  const float th = code.line_height;
  const float ls = code.row_gap;
  switch (n) {
    case 1:
      return std::round(code.code_top + ls + th);
    case 2:
      return std::round(code.code_top + ls + 2 * th);
    default:
      return std::round(code.code_top + 2 * ls + 3 * th);
  }
}

float code_column(const CodeAnchor& code, float k) {
  return std::round(k * code.advance);
}

std::array<float, 2> camera_window_point(const OverlayCamera& camera, float wx, float wy) {
  const float w = camera.width;
  const float h = camera.height;
  return {((wx - camera.x) / (w / h * camera.zoom) + 1) * w / 2,
          ((wy - camera.y) / camera.zoom - 1) * h * -0.5F};
}

OverlayPlan overlay_plan(TutorialOverlay kind, const OverlayAnchors& in, float alpha,
                         float second_alpha) {
  if (in.guidance_hidden) return {};
  // The lessons anchored in the robot's code show nothing on a level without its text area.
  if (anchored_in_code(kind) && !in.code) return {};
  OverlayPlanner p(in, alpha);
  const std::span<const compute::common::Button> stages = in.stages;
  using P = MessagePrimitive;
  switch (kind) {
    case TutorialOverlay::TypeHere:
      p.message(P::point_left, {p.column(23), p.row(1)}, "Type commands here");
      break;
    case TutorialOverlay::AddSomeLines: {
      OverlayItem lines{.kind = OverlayItemKind::message,
                        .primitive = P::point_left_runs,
                        .x = p.column(23),
                        .y = p.row(1),
                        .english = "Add the lines:",
                        .words = MessageWords::lines_to_add,
                        .lines_done = in.lines_done,
                        .alpha = alpha};
      p.add(lines);
      break;
    }
    case TutorialOverlay::PressPlay:
      p.message(P::point_down_text_left, p.top_centre(in.run_button), "Press play to run");
      break;
    case TutorialOverlay::GetToTheExit:
      if (!in.reference_open) p.drawing(OverlayItemKind::exit_path);
      break;
    case TutorialOverlay::ExitLevel:
      p.message(P::point_down_text_left, p.top_centre(in.exit_level_button), "Press to exit level");
      break;
    case TutorialOverlay::UsePips: {
      // One stage has no row of buttons to point along; none has nothing to point at.
      if (in.reference_open || stages.size() <= 1) break;
      const float x = (p.px(stages.front().rect.left) + p.px(stages.back().rect.right)) / 2;
      p.message(P::point_down_text_left, {x, p.py(stages.front().rect.top)},
                "Levels have multiple stages\nclick here to view each");
      break;
    }
    case TutorialOverlay::OneCodeManyPips:
      if (in.reference_open || stages.empty()) break;
      p.message(P::point_down_text_left, p.top_centre(stages.front().rect),
                "Your code will be re-run each stage,\nso a single solution must solve all.\n"
                "Return to the first stage",
                p.unwrapped());
      break;
    case TutorialOverlay::SolveFirstStage:
      p.message(P::point_left, {p.column(23), p.row(2)}, "Reach the first stage exit");
      break;
    case TutorialOverlay::SolveAllStages:
      p.message(P::point_left, {p.column(23), p.row(2)},
                "Rework to reach all exits, remember\n code is re-run from the top at each stage");
      break;
    case TutorialOverlay::CodeReference: {
      const auto [x, y] = p.bottom_centre(in.reference_button);
      p.message(P::point_up_text_right, {x, y + in.code_gap},
                "Click to open the Code Reference, it contains all\nthe primer sections and "
                "functions recovered so far");
      break;
    }
    case TutorialOverlay::CloseCodeReference: {
      if (in.reference_open) p.drawing(OverlayItemKind::scroll_help);
      const auto [x, y] = p.top_centre(in.reference_close);
      p.at_alpha(second_alpha)
          .message(P::point_down_text_left, {x, y - in.reference_gap}, "Click to close");
      break;
    }
    case TutorialOverlay::TryRunningIt:
      p.message(P::point_left, {p.column(25), p.row(2)},
                "There's some unfinished code found on this level, try\nrunning it and "
                "reworking... or just start from scratch");
      break;
    case TutorialOverlay::MessageArchive: {
      const auto [x, y] = p.bottom_centre(in.archive_button);
      p.message(P::point_up_text_right, {x, y + in.code_gap},
                "Click to view all recovered messages");
      break;
    }
    case TutorialOverlay::ChangeSpeed:
      if (!in.reference_open) p.drawing(OverlayItemKind::speed_switch);
      break;
    case TutorialOverlay::PauseButton:
      p.message(P::point_down_text_left, p.top_centre(in.step_button),
                "Press to run with execution paused");
      break;
    case TutorialOverlay::StepThroughCode: {
      const float limit = in.panel_edge * in.width;
      const float wide = 60 * in.code->advance;
      const float x = std::isnan(limit) ? wide : std::min(wide, limit);
      p.message(P::point_left, {x, p.row(3)}, "Notice the current evaluation is highlighted");
      p.message(P::point_down_text_right, p.top_centre(in.step_button),
                "Press, or use keyboard →, to step forward to the next evaluation",
                MessageWords::step_key);
      break;
    }
    case TutorialOverlay::StepThroughCodeAlt: {
      const float x = (p.px(in.run_button.right) + p.px(in.step_button.left)) / 2;
      p.message(P::point_down_text_right, {x, p.py(in.step_button.top)},
                "Hold alt to access more options while paused");
      break;
    }
    case TutorialOverlay::ReadComparison: {
      const auto [x, y] = p.bottom_centre(in.reference_button);
      p.message(P::point_up_text_right, {x, y + in.code_gap},
                "Read Comparison and Conditions III to see `>` and `else` usage",
                MessageWords::code_marks);
      break;
    }
    case TutorialOverlay::GetToTheHiddenExit:
      if (in.reference_open || !in.hidden_exit) break;
      p.message(P::point_down_text_right,
                camera_window_point(in.camera, (*in.hidden_exit)[0],
                                    (*in.hidden_exit)[1] + k_exit_tip_rise),
                "Reach the revealed location");
      break;
    case TutorialOverlay::BranchSelect:
    case TutorialOverlay::BranchSelect2: {
      const float x = (p.px(in.branch_bar.left) + p.px(in.branch_bar.right)) / 2;
      p.message(P::point_up_long, {x, p.py(in.branch_bottom) + in.menu_gap / 2},
                kind == TutorialOverlay::BranchSelect
                    ? "Level solutions can be\nsaved and loaded here"
                    : "The best scoring code in each\ncategory is automatically saved",
                p.unwrapped());
      break;
    }
    case TutorialOverlay::DarkStage:
    case TutorialOverlay::DarkStage2:
    case TutorialOverlay::FailDarkStage:
    case TutorialOverlay::FailDarkStage2: {
      if (in.reference_open || stages.empty()) break;
      const auto index =
          static_cast<std::size_t>(kind) - static_cast<std::size_t>(TutorialOverlay::DarkStage);
      p.message(P::point_down_text_left, p.top_centre(stages.back().rect),
                k_dark_stage_texts[index]);
      break;
    }
  }
  return p.done();
}

}  // namespace tessarine::views::hud
