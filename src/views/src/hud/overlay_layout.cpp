// The tutorial overlays' placement. Pure; main thread.
#include "views/hud/overlay_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

#include "tessarine_translation/language.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/editor_rules.hpp"

namespace tessarine::views::hud {
namespace {

namespace font = compute::font;
using compute::overlay::HintMessage;
using compute::overlay::HintTarget;
using compute::overlay::TutorialHint;

constexpr float k_unbounded = std::numeric_limits<float>::infinity();
// The hidden exit's arrow points at the top of the exit tile, just under its upper edge.
constexpr float k_exit_tip_rise = 0.498F;
// The exit lesson's arrow is this many pixels wide per texel of its picture and pixel of climb.
constexpr float k_exit_arrow_scale = 0.002F;
// The step of the evaluation lesson's anchor: this many columns into the code.
constexpr float k_evaluation_column = 60.0F;
// The scroll help points this share of the window width into the open reference, a quarter down.
constexpr float k_scroll_help_x = 0.07F;
constexpr float k_scroll_help_y = 0.25F;
// The room a message leaves around what it keeps clear of, a share of the handwriting size.
constexpr float k_clear_gap = 0.15F;
// The narrower wraps a text in the way tries, as shares of its first wrap's width.
constexpr std::array<float, 5> k_narrower{0.8F, 0.65F, 0.5F, 0.4F, 0.3F};
// Halvings that find the narrowest width keeping a wrap's count of lines, so its lines come out
// even instead of one long line over a short one.
constexpr int k_balance_steps = 6;
// What a change costs, to choose among the placements that keep clear: a pixel of moving the
// text from its arrow counts one, a pixel of sliding the whole message along what it points at
// a half, and each line wrapping adds costs half a line.
constexpr float k_slide_cost = 0.5F;
constexpr float k_wrap_cost = 0.5F;
// How many steps a text or arrow is moved past what is in its way before it gives up.
constexpr int k_sweep_limit = 64;
// How many places along a wide button an arrow may point at besides its middle.
constexpr int k_slide_samples = 12;
// The coding hint points at this cell of the code, and wraps at half the window from there.
constexpr std::array<float, 2> k_coding_hint_cell{30, 2};
constexpr float k_coding_hint_least_width = 200.0F;
// The key arrows of the messages that name keys, and the icon font's glyphs drawn for them.
constexpr std::string_view k_up_key = "↑";
constexpr std::string_view k_down_key = "↓";
constexpr std::string_view k_step_key = "→";
constexpr std::string_view k_icon_up = "\uf062";
constexpr std::string_view k_icon_down = "\uf063";
constexpr std::string_view k_icon_right = "\uf061";
constexpr std::array<std::string_view, 3> k_lines_to_add{"\n robo_forward()", "\n robo_forward()",
                                                         "\n robo_left()"};

// Whether a message of `target` needs the robot's text area.
bool anchored_in_code(HintTarget target) {
  return target == HintTarget::code_cell || target == HintTarget::code_evaluation;
}

// Whether a message of `target` points into the open reference, so may lie over it.
bool points_into_reference(HintTarget target) {
  return target == HintTarget::reference_close || target == HintTarget::reference_page;
}

float width_of(const compute::common::PixelRect& r) {
  return r.right - r.left;
}

compute::common::PixelRect moved(const compute::common::PixelRect& r, float dx, float dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool overlaps(const compute::common::PixelRect& a, const compute::common::PixelRect& b, float gap) {
  return a.left < b.right + gap && a.right > b.left - gap && a.top < b.bottom + gap &&
         a.bottom > b.top - gap;
}

float overlap_area(const compute::common::PixelRect& a, const compute::common::PixelRect& b) {
  const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0.0F;
}

// The part of `r` outside the window.
float outside_area(const compute::common::PixelRect& r, float width, float height) {
  const float area = std::max(0.0F, width_of(r)) * std::max(0.0F, r.bottom - r.top);
  return area - overlap_area(r, {0, 0, width, height});
}

// The lengths a primitive's arrow may take, as shares of its own: only the long arrow up to a
// wide button shortens, to end above what lies under the button.
std::span<const float> arrow_shares(MessagePrimitive primitive) {
  static constexpr std::array<float, 1> k_whole{1.0F};
  static constexpr std::array<float, 4> k_shorter{1.0F, 0.8F, 0.6F, 0.4F};
  return primitive == MessagePrimitive::point_up_long ? std::span<const float>(k_shorter)
                                                      : std::span<const float>(k_whole);
}

// Which way a text may move off its arrow, along the side it lies on.
enum class Away : std::uint8_t { left, right, up, down };

std::span<const Away> text_moves(MessagePrimitive primitive) {
  using P = MessagePrimitive;
  static constexpr std::array<Away, 1> k_down{Away::down};
  static constexpr std::array<Away, 2> k_right_down{Away::right, Away::down};
  static constexpr std::array<Away, 2> k_left_down{Away::left, Away::down};
  static constexpr std::array<Away, 2> k_up_right{Away::up, Away::right};
  static constexpr std::array<Away, 2> k_up_left{Away::up, Away::left};
  switch (primitive) {
    case P::point_up_text_right:
      return k_right_down;
    case P::point_up_text_left:
    case P::point_right:
    case P::point_up_from_below:
      return k_left_down;
    case P::point_down_text_right:
      return k_up_right;
    case P::point_down_text_left:
      return k_up_left;
    case P::point_up_long:
      // The long arrow's tail lies to the lower right, where its text may follow it.
      return k_right_down;
    default:
      return k_down;
  }
}

// How far `r` must move `away` to pass every one of `obstacles` it meets on the way, staying in
// the window; none when it would leave the window first.
std::optional<std::array<float, 2>> sweep(const compute::common::PixelRect& r, Away away,
                                          std::span<const compute::common::PixelRect> obstacles,
                                          float gap, float width, float height) {
  float distance = 0;
  for (int step = 0; step < k_sweep_limit; ++step) {
    const float dx = away == Away::right ? distance : away == Away::left ? -distance : 0.0F;
    const float dy = away == Away::down ? distance : away == Away::up ? -distance : 0.0F;
    const compute::common::PixelRect at = moved(r, dx, dy);
    const bool left_window =
        (away == Away::down && at.bottom > height) || (away == Away::up && at.top < 0) ||
        (away == Away::right && at.right > width) || (away == Away::left && at.left < 0);
    if (distance > 0 && left_window) return std::nullopt;
    float need = distance;
    bool hit = false;
    for (const compute::common::PixelRect& o : obstacles) {
      if (!overlaps(at, o, gap)) continue;
      hit = true;
      switch (away) {
        case Away::down:
          need = std::max(need, o.bottom + gap - r.top);
          break;
        case Away::up:
          need = std::max(need, r.bottom - (o.top - gap));
          break;
        case Away::right:
          need = std::max(need, o.right + gap - r.left);
          break;
        case Away::left:
          need = std::max(need, r.right - (o.left - gap));
          break;
      }
    }
    if (!hit) return std::array<float, 2>{dx, dy};
    distance = std::max(need, distance + 1.0F);
  }
  return std::nullopt;
}

// A wrap of a message's text: whether its own line breaks are joined, the width it wraps at
// (unbounded for none), and where its glyphs land around the text position.
struct TextShape {
  bool join = false;
  float wrap = k_unbounded;
  compute::common::PixelRect box{};
  std::size_t lines = 0;
  std::size_t shown = 0;  // glyphs that are not blank: a word wider than the wrap loses some
};

// The glyphs of `layout` that are not blank.
std::size_t shown_glyphs(const font::SectionLayout& layout) {
  return static_cast<std::size_t>(
      std::ranges::count_if(layout.glyphs, [](const font::PositionedGlyph& glyph) {
        return glyph.character != U' ' && glyph.character != U'\n';
      }));
}

// Where one message may go: the primitive's anchor, how far it may slide, and the limits of its
// text.
struct Anchor {
  float x = 0;
  float y = 0;
  float slide_from = 0;  // the range the anchor's x may take; equal ends for none
  float slide_to = 0;
  bool sweep_right = false;  // the whole message slides right past what it covers
  float arrow_width = 0;     // for the arrow up from below
};

// Places the messages of one plan.
class Placer {
 public:
  Placer(const OverlayAnchors& in, const MessageLook& look, font::TextMeasurer& measurer)
      : in_(in),
        look_(look),
        measurer_(measurer),
        s_(message_text_size(look.frame)),
        gap_(k_clear_gap * s_) {}

  [[nodiscard]] float px(float x) const { return (x + 1) * 0.5F * in_.width; }
  [[nodiscard]] float py(float y) const { return (1 - (y + 1) * 0.5F) * in_.height; }
  [[nodiscard]] std::array<float, 2> top_centre(const compute::common::GlRect& r) const {
    return {(px(r.left) + px(r.right)) / 2, py(r.top)};
  }
  [[nodiscard]] std::array<float, 2> bottom_centre(const compute::common::GlRect& r) const {
    return {(px(r.left) + px(r.right)) / 2, py(r.bottom)};
  }

  // Where a message of `target` points; none when what it points at is missing or hidden.
  [[nodiscard]] std::optional<Anchor> anchor(const HintMessage& message) const {
    const std::span<const compute::common::Button> stages = in_.stages;
    const auto at = [](std::array<float, 2> p) { return Anchor{.x = p[0], .y = p[1]}; };
    switch (message.target) {
      case HintTarget::none:
        return std::nullopt;
      case HintTarget::code_cell: {
        Anchor a = at({code_column(*in_.code, message.cell[0]),
                       code_row(*in_.code, static_cast<int>(message.cell[1]))});
        a.sweep_right = true;
        return a;
      }
      case HintTarget::code_evaluation: {
        const float limit = in_.panel_edge * in_.width;
        const float wide = k_evaluation_column * in_.code->advance;
        Anchor a = at({std::isnan(limit) ? wide : std::min(wide, limit), code_row(*in_.code, 3)});
        a.sweep_right = true;
        return a;
      }
      case HintTarget::run_button:
        return at(top_centre(in_.run_button));
      case HintTarget::step_button:
        return at(top_centre(in_.step_button));
      case HintTarget::run_step_gap:
        return at(
            {(px(in_.run_button.right) + px(in_.step_button.left)) / 2, py(in_.step_button.top)});
      case HintTarget::exit_level_button:
        return at(top_centre(in_.exit_level_button));
      case HintTarget::reference_button:
      case HintTarget::archive_button: {
        const auto& button = message.target == HintTarget::reference_button ? in_.reference_button
                                                                            : in_.archive_button;
        const auto [x, y] = bottom_centre(button);
        return at({x, y + in_.code_gap});
      }
      case HintTarget::stage_row:
        // One stage has no row of buttons to point along.
        if (stages.size() <= 1) return std::nullopt;
        return at({(px(stages.front().rect.left) + px(stages.back().rect.right)) / 2,
                   py(stages.front().rect.top)});
      case HintTarget::first_stage:
        if (stages.empty()) return std::nullopt;
        return at(top_centre(stages.front().rect));
      case HintTarget::last_stage:
        if (stages.empty()) return std::nullopt;
        return at(top_centre(stages.back().rect));
      case HintTarget::reference_close: {
        const auto [x, y] = top_centre(in_.reference_close);
        return at({x, y - in_.reference_gap});
      }
      case HintTarget::reference_page:
        if (!in_.reference_open) return std::nullopt;
        return at({(k_scroll_help_x + in_.panel_edge) * in_.width, k_scroll_help_y * in_.height});
      case HintTarget::speed_switch:
        return at({(px(in_.speed_slower.left) + px(in_.speed_faster.right)) / 2,
                   py(in_.speed_faster.bottom) + in_.code_gap});
      case HintTarget::branch_selector: {
        Anchor a = at({(px(in_.branch_bar.left) + px(in_.branch_bar.right)) / 2,
                       py(in_.branch_bottom) + in_.menu_gap / 2});
        a.slide_from = px(in_.branch_bar.left);
        a.slide_to = px(in_.branch_bar.right);
        return a;
      }
      case HintTarget::exit_path: {
        if (!in_.exit_path) return std::nullopt;
        const PictureSize up = look_.pictures[static_cast<std::size_t>(ArrowPicture::up)];
        return Anchor{.x = in_.exit_path->x,
                      .y = in_.exit_path->y,
                      .arrow_width = k_exit_arrow_scale * up.width * in_.exit_path->climb};
      }
      case HintTarget::hidden_exit:
        if (!in_.hidden_exit) return std::nullopt;
        return at(camera_window_point(in_.camera, (*in_.hidden_exit)[0],
                                      (*in_.hidden_exit)[1] + k_exit_tip_rise));
    }
    return std::nullopt;
  }

  // `item` placed around `a`, its text wrapped at `max_width` at most.
  [[nodiscard]] OverlayItem place(OverlayItem item, const Anchor& a, HintTarget target,
                                  float max_width) {
    obstacles(target);
    const PictureSize picture =
        look_.pictures[static_cast<std::size_t>(arrow_picture(item.primitive))];
    const bool bounded = std::isfinite(max_width);
    float arrow_width = a.arrow_width;
    const auto geometry = [&](float x) {
      return message_geometry(item.primitive, x, a.y, picture, look_.frame, bounded, arrow_width);
    };
    item.x = a.x;
    item.y = a.y;
    item.geometry = geometry(a.x);
    const float first_wrap = std::min(item.geometry.bounds_width.value_or(k_unbounded), max_width);
    const std::vector<TextShape> shapes = text_shapes(item, first_wrap);

    Best best;
    const float full_width = item.geometry.icon_width;
    for (const float share : arrow_shares(item.primitive)) {
      arrow_width = share * full_width;
      // A shorter arrow costs as much as moving its text that far.
      const float shrink = (1 - share) * item.geometry.icon_height;
      for (const TextShape& shape : shapes) {
        for (const float x : slide_positions(item, a, shape, geometry)) {
          consider(item, a, shape, shapes.front().lines, x, geometry(x), max_width, shrink, best);
        }
      }
      if (best.item && best.item->clear) break;
    }
    if (!best.item) {
      // Nothing measurable: the arrow alone, where the row puts it.
      item.arrow_box = arrow_box(item.geometry);
      item.clear = true;
      return item;
    }
    return *best.item;
  }

 private:
  // How a placement fares: how much lies over what it keeps clear of, and within the room it
  // leaves around that; how much of its text is outside the window; what the change costs.
  struct Score {
    std::size_t cut = 0;  // glyphs a word wider than the wrap loses
    float over = 0;
    float near = 0;
    float outside = 0;
    float cost = 0;

    friend auto operator<=>(const Score& a, const Score& b) {
      return std::tuple(a.cut, a.over, a.near, a.outside, a.cost) <=>
             std::tuple(b.cut, b.over, b.near, b.outside, b.cost);
    }
  };

  // The best placement so far: its whole text; then nothing over, then nothing near, what it
  // keeps clear of; then least outside the window; then the cheapest change.
  struct Best {
    std::optional<OverlayItem> item;
    Score score;

    void offer(const OverlayItem& candidate, const Score& s) {
      if (item && !(s < score)) return;
      item = candidate;
      score = s;
    }
  };

  // The rectangles the messages of `target` keep clear of: the arrow's and the text's.
  void obstacles(HintTarget target) {
    arrow_obstacles_.clear();
    text_obstacles_.clear();
    for (const KeepClear& k : in_.keep_clear) {
      if (k.what == ClearOf::open_panel && points_into_reference(target)) continue;
      text_obstacles_.push_back(k.rect);
      if (k.what != ClearOf::text) arrow_obstacles_.push_back(k.rect);
    }
  }

  [[nodiscard]] static compute::common::PixelRect arrow_box(const MessageGeometry& g) {
    return {g.icon_left, g.icon_top, g.icon_left + g.icon_width, g.icon_top + g.icon_height};
  }

  // The text of `item` wrapped so, around its text position.
  std::optional<TextShape> measure(OverlayItem item, bool join, float wrap) {
    item.join_lines = join;
    item.geometry.bounds_width = wrap;
    const std::vector<font::TextRun> runs = message_runs(item, look_, scratch_);
    font::TextSection section = message_section(item, runs);
    section.position = {0, 0};
    const std::shared_ptr<const font::SectionLayout> layout = measurer_.lay_out(section);
    if (!layout->bounds) return std::nullopt;
    return TextShape{join, wrap, *layout->bounds, layout->lines.size(), shown_glyphs(*layout)};
  }

  // Whether `shape` shows every glyph of the text: no word is wider than its wrap.
  [[nodiscard]] bool whole(const std::optional<TextShape>& shape) const {
    return shape && shape->shown >= whole_text_;
  }

  // The text wrapped at `wrap` at most into as few lines, each as wide as the others allow and
  // no word cut.
  std::optional<TextShape> balanced(const OverlayItem& item, bool join, float wrap) {
    std::optional<TextShape> shape = measure(item, join, wrap);
    if (!whole(shape) || !std::isfinite(wrap)) return shape;
    float low = 1.0F;
    float high = std::min(wrap, width_of(shape->box) + 1.0F);
    for (int step = 0; step < k_balance_steps && high - low > 1.0F; ++step) {
      const float mid = (low + high) / 2;
      const std::optional<TextShape> tried = measure(item, join, mid);
      if (whole(tried) && tried->lines <= shape->lines) {
        high = mid;
      } else {
        low = mid;
      }
    }
    const std::optional<TextShape> even = measure(item, join, std::ceil(high));
    if (whole(even) && even->lines <= shape->lines) return even;
    return shape;
  }

  // The wraps a message tries: its own line breaks when they fit `first_wrap`, its words evened
  // out when they do not, then narrower and narrower wraps of its words.
  std::vector<TextShape> text_shapes(const OverlayItem& item, float first_wrap) {
    std::vector<TextShape> shapes;
    const bool fixed_lines = item.words == MessageWords::lines_to_add;
    const std::optional<TextShape> natural = measure(item, item.join_lines, k_unbounded);
    if (!natural) return shapes;
    whole_text_ = natural->shown;
    if (fixed_lines) {
      shapes.push_back(*measure(item, false, first_wrap));
      return shapes;
    }
    // A text of one line has no breaks of its own to join.
    const bool join =
        item.join_lines ||
        translation::translate(look_.tag, item.english).find('\n') != std::string_view::npos;
    std::optional<TextShape> first;
    if (width_of(natural->box) <= first_wrap + 0.5F) {
      first = measure(item, item.join_lines, first_wrap);
    } else {
      first = balanced(item, join, first_wrap);
    }
    if (!first) return shapes;
    shapes.push_back(*first);
    const float widest = width_of(first->box);
    for (const float share : k_narrower) {
      std::optional<TextShape> narrower = balanced(item, join, std::floor(share * widest));
      // Narrower than its widest word the text loses glyphs: no narrower wrap will do.
      if (!whole(narrower)) break;
      if (narrower->lines > shapes.back().lines) shapes.push_back(*narrower);
    }
    return shapes;
  }

  // The anchor positions a message tries with `shape`: its own first, then past the code lines
  // it covers, or along the button it points at.
  template <typename Geometry>
  std::vector<float> slide_positions(const OverlayItem& item, const Anchor& a,
                                     const TextShape& shape, const Geometry& geometry) const {
    std::vector<float> xs{a.x};
    if (a.sweep_right) {
      float x = a.x;
      for (int step = 0; step < k_sweep_limit; ++step) {
        const MessageGeometry g = geometry(x);
        const compute::common::PixelRect arrow = arrow_box(g);
        const compute::common::PixelRect text = moved(shape.box, g.text_x, g.text_y);
        float need = x;
        for (const compute::common::PixelRect& o : arrow_obstacles_) {
          if (overlaps(arrow, o, gap_)) need = std::max(need, x + o.right + gap_ - arrow.left);
        }
        for (const compute::common::PixelRect& o : text_obstacles_) {
          if (overlaps(text, o, gap_)) need = std::max(need, x + o.right + gap_ - text.left);
        }
        if (need <= x) break;
        x = need;
        if (moved(text, x - g.icon_left, 0).right > in_.width) break;
        xs.push_back(x);
      }
    }
    if (a.slide_to > a.slide_from) {
      const float iw = arrow_box(item.geometry).right - arrow_box(item.geometry).left;
      const float from = a.slide_from + iw;
      const float to = a.slide_to - iw;
      for (int i = 0; i <= k_slide_samples && to > from; ++i) {
        xs.push_back(from + (to - from) * static_cast<float>(i) / k_slide_samples);
      }
    }
    return xs;
  }

  // The placement of `shape` with the anchor at `x` and geometry `g`, its text where it is or
  // moved off its arrow past what is in its way.
  void consider(const OverlayItem& item, const Anchor& a, const TextShape& shape,
                std::size_t first_lines, float x, const MessageGeometry& g, float max_width,
                float extra_cost, Best& best) const {
    const float room = std::min(g.bounds_width.value_or(k_unbounded), max_width);
    if (width_of(shape.box) > room + 0.5F) return;
    OverlayItem placed = item;
    placed.x = x;
    placed.join_lines = shape.join;
    placed.geometry = g;
    placed.geometry.bounds_width = std::min(shape.wrap, room);
    if (!std::isfinite(*placed.geometry.bounds_width)) placed.geometry.bounds_width.reset();
    placed.arrow_box = arrow_box(g);
    const float arrow_over = covered(placed.arrow_box, arrow_obstacles_, 0);
    const float arrow_near = covered(placed.arrow_box, arrow_obstacles_, gap_);
    const float base_cost = extra_cost + k_slide_cost * std::abs(x - a.x) +
                            k_wrap_cost * s_ * static_cast<float>(shape.lines - first_lines);
    const compute::common::PixelRect text = moved(shape.box, g.text_x, g.text_y);
    const auto offer = [&](float dx, float dy) {
      placed.geometry.text_x = g.text_x + dx;
      placed.geometry.text_y = g.text_y + dy;
      placed.text_box = moved(text, dx, dy);
      const float over = arrow_over + covered(placed.text_box, text_obstacles_, 0);
      placed.clear = over == 0;
      best.offer(placed, {.cut = whole_text_ - std::min(whole_text_, shape.shown),
                          .over = over,
                          .near = arrow_near + covered(placed.text_box, text_obstacles_, gap_),
                          .outside = outside_area(placed.text_box, in_.width, in_.height),
                          .cost = base_cost + std::abs(dx) + std::abs(dy)});
    };
    offer(0, 0);
    if (covered(text, text_obstacles_, gap_) == 0) return;
    for (const Away away : text_moves(item.primitive)) {
      if (const auto d = sweep(text, away, text_obstacles_, gap_, in_.width, in_.height)) {
        offer((*d)[0], (*d)[1]);
      }
    }
  }

  // How much of `r`, with `gap` around it, lies over `obstacles`.
  [[nodiscard]] static float covered(const compute::common::PixelRect& r,
                                     std::span<const compute::common::PixelRect> obstacles,
                                     float gap) {
    float area = 0;
    const compute::common::PixelRect padded{r.left - gap, r.top - gap, r.right + gap,
                                            r.bottom + gap};
    for (const compute::common::PixelRect& o : obstacles) area += overlap_area(padded, o);
    return area;
  }

  const OverlayAnchors& in_;
  const MessageLook& look_;
  font::TextMeasurer& measurer_;
  float s_;
  float gap_;
  std::vector<compute::common::PixelRect> arrow_obstacles_;
  std::vector<compute::common::PixelRect> text_obstacles_;
  std::string scratch_;
  std::size_t whole_text_ = 0;  // the glyphs the message's text shows unwrapped
};

}  // namespace

font::FontList overlay_fonts() {
  return {font::HANDWRITING.get(), font::FONT_AWESOME.get(), font::OPEN_SANS_LIGHT_ITALIC.get(),
          font::WENQUANYI_MICRO_HEI.get()};
}

font::FontId message_font(std::uint8_t language) {
  if (language == 0) return k_overlay_hand_font;
  return uses_cjk_font(language) ? k_overlay_cjk_font : k_overlay_alt_font;
}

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

ArrowPicture arrow_picture(MessagePrimitive primitive) {
  using P = MessagePrimitive;
  switch (primitive) {
    case P::point_left:
    case P::point_left_runs:
    case P::point_right:
      return ArrowPicture::left;
    case P::point_up_long:
      return ArrowPicture::long_wavy;
    case P::point_up_from_below:
      return ArrowPicture::up;
    default:
      return ArrowPicture::curved;
  }
}

std::vector<font::TextRun> message_runs(const OverlayItem& item, const MessageLook& look,
                                        std::string& scratch) {
  std::string_view text = translation::translate(look.tag, item.english);
  if (item.join_lines && item.words != MessageWords::lines_to_add) {
    scratch.assign(text);
    std::ranges::replace(scratch, '\n', ' ');
    text = scratch;
  }
  std::vector<font::TextRun> runs;
  const auto add = [&](std::string_view piece, font::FontId id, const font::Rgba& colour) {
    runs.push_back({.text = piece, .scale = {}, .font = id, .colour = colour, .z = 0});
  };
  switch (item.words) {
    case MessageWords::plain:
      add(text, k_overlay_hand_font, look.colour);
      break;
    case MessageWords::code_marks:
      for (const MessagePiece& piece : backtick_pieces(text)) {
        add(piece.text, k_overlay_hand_font, piece.code ? look.code_colour : look.colour);
      }
      break;
    case MessageWords::lines_to_add:
      add(text, k_overlay_hand_font, look.colour);
      for (std::size_t i = 0; i < k_lines_to_add.size(); ++i) {
        add(k_lines_to_add[i], k_overlay_hand_font,
            item.lines_done[i] ? look.done_colour : look.colour);
      }
      break;
    case MessageWords::step_key: {
      const auto cut = text.find(k_step_key);
      add(text.substr(0, cut), k_overlay_hand_font, look.colour);
      add(k_icon_right, k_overlay_icon_font, look.colour);
      if (cut != std::string_view::npos) {
        add(text.substr(cut + k_step_key.size()), k_overlay_hand_font, look.colour);
      }
      break;
    }
    case MessageWords::scroll_keys: {
      const auto up = text.find(k_up_key);
      const auto down =
          up == std::string_view::npos ? up : text.find(k_down_key, up + k_up_key.size());
      if (down == std::string_view::npos) {
        // A translation without both arrows shows as it is written.
        add(text, k_overlay_hand_font, look.colour);
        break;
      }
      add(text.substr(0, up), k_overlay_hand_font, look.colour);
      add(k_icon_up, k_overlay_icon_font, look.colour);
      add(text.substr(up + k_up_key.size(), down - up - k_up_key.size()), k_overlay_hand_font,
          look.colour);
      add(k_icon_down, k_overlay_icon_font, look.colour);
      add(text.substr(down + k_down_key.size()), k_overlay_hand_font, look.colour);
      break;
    }
  }
  if (item.geometry.leading_space && !runs.empty() && !runs.front().text.starts_with(' ')) {
    font::TextRun space = runs.front();
    space.text = " ";
    runs.insert(runs.begin(), space);
  }
  const float m = std::min(look.frame.width, look.frame.height) * look.frame.ui_scale;
  const float s = message_text_size(look.frame);
  for (font::TextRun& run : runs) {
    if (run.font == k_overlay_hand_font) run.font = message_font(look.language);
    float size = s;
    switch (run.font) {
      case k_overlay_icon_font:
        size = m * look.icon_scale;
        break;
      case k_overlay_alt_font:
        size = m * look.alt_scale;
        break;
      case k_overlay_cjk_font:
        size = s * look.cjk_scale;
        break;
      default:
        break;
    }
    run.scale = {size, size};
    run.z = k_overlay_depth;
  }
  return runs;
}

font::TextSection message_section(const OverlayItem& item, std::vector<font::TextRun> runs) {
  const MessageGeometry& g = item.geometry;
  font::TextSection section;
  section.position = {g.text_x, g.text_y};
  section.bounds = {g.bounds_width.value_or(k_unbounded), k_unbounded};
  font::HorizontalAlign horizontal = font::HorizontalAlign::Left;
  if (g.align == TextAlign::centre) horizontal = font::HorizontalAlign::Center;
  if (g.align == TextAlign::right) horizontal = font::HorizontalAlign::Right;
  font::VerticalAlign vertical = font::VerticalAlign::Top;
  if (g.vertical == TextVerticalAlign::centre) vertical = font::VerticalAlign::Center;
  if (g.vertical == TextVerticalAlign::bottom) vertical = font::VerticalAlign::Bottom;
  section.layout = {.wrap = true,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = horizontal,
                    .vertical = vertical};
  section.texts = std::move(runs);
  return section;
}

OverlayPlan overlay_plan(TutorialOverlay kind, const OverlayAnchors& in, const MessageLook& look,
                         font::TextMeasurer& measurer, float alpha, float second_alpha) {
  OverlayPlan plan;
  if (in.guidance_hidden) return plan;
  const TutorialHint& hint = compute::overlay::tutorial_hint(kind);
  const std::span<const HintMessage> messages = hint.shown_messages();
  // The lessons anchored in the robot's code show nothing on a level without its text area.
  if (!in.code && std::ranges::any_of(messages, [](const HintMessage& message) {
        return anchored_in_code(message.target);
      })) {
    return plan;
  }
  if (in.reference_open && hint.hidden_by_reference == compute::overlay::HiddenByReference::yes) {
    return plan;
  }
  // Portrait windows wrap these texts at the bounds only.
  const bool join =
      in.width < in.height && hint.portrait == compute::overlay::JoinsLinesWhenPortrait::yes;
  Placer placer(in, look, measurer);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const HintMessage& message = messages[i];
    const std::optional<Anchor> anchor = placer.anchor(message);
    if (!anchor) continue;
    const OverlayItem item{.primitive = message.arrow,
                           .english = message.text,
                           .words = message.words,
                           .join_lines = join,
                           .lines_done = in.lines_done,
                           .alpha = i == 0 ? alpha : second_alpha};
    plan.items[plan.count++] = placer.place(item, *anchor, message.target, k_unbounded);
  }
  return plan;
}

OverlayPlan coding_hint_plan(std::string_view english, const OverlayAnchors& in,
                             const MessageLook& look, font::TextMeasurer& measurer) {
  OverlayPlan plan;
  // A level without the robot's text area has nowhere to point the hint at.
  if (in.guidance_hidden || !in.code) return plan;
  Placer placer(in, look, measurer);
  const HintMessage message{.target = HintTarget::code_cell,
                            .arrow = MessagePrimitive::point_left_runs,
                            .text = english,
                            .words = MessageWords::code_marks,
                            .cell = k_coding_hint_cell};
  const std::optional<Anchor> anchor = placer.anchor(message);
  const OverlayItem item{
      .primitive = message.arrow, .english = english, .words = message.words, .alpha = 1.0F};
  const float width = std::max(0.5F * in.width - anchor->x, k_coding_hint_least_width);
  plan.items[plan.count++] = placer.place(item, *anchor, message.target, width);
  return plan;
}

}  // namespace tessarine::views::hud
