// The tutorial overlays' placement. Pure; main thread.
#include "views/hud/overlay_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/language_fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/editor_rules.hpp"

namespace tessarine::views::hud {
namespace {

namespace font = compute::font;
using compute::common::PixelRect;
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
// How far inside the room around an obstacle a box may reach and still count as clear of it,
// pixels: a sweep leaves a text exactly at the room's edge.
constexpr float k_touch = 0.5F;
// How far the curved arrow's picture rises above its tip, a share of its height.
constexpr float k_curved_rise = 0.2F;
// The narrower wraps a text in the way tries, as shares of its first wrap's width.
constexpr std::array<float, 10> k_narrower{0.95F, 0.9F, 0.85F, 0.8F,  0.65F,
                                           0.5F,  0.4F, 0.3F,  0.22F, 0.15F};
// Halvings that find the narrowest width keeping a wrap's count of lines, so its lines come out
// even instead of one long line over a short one.
constexpr int k_balance_steps = 6;
// What a change costs, to choose among the placements that keep clear: a pixel of moving the
// text from its arrow counts one, a pixel of sliding the whole message along what it points at
// a half, and each line wrapping adds costs half a line.
constexpr float k_slide_cost = 0.5F;
constexpr float k_wrap_cost = 0.5F;
// A text of more lines than this whose height passes this share of its width is a narrow
// column: each pixel it passes by costs as much as moving the text this many pixels.
constexpr std::size_t k_column_lines = 3;
constexpr float k_column_ratio = 0.5F;
constexpr float k_column_cost = 4.0F;
// A text of more lines than this that is taller than wide is no way to read a sentence: it goes
// farther off its arrow, where it can be wider, before it stands so.
constexpr std::size_t k_tall_column_lines = 5;
// Pointing at a button from another side than the row's costs as much as moving the text this
// many handwriting sizes.
constexpr float k_approach_cost = 3.0F;
// How far a text may lie from its arrow, in handwriting sizes: it keeps off the floor only as far
// as this allows (the start, the exits and the robot whatever it takes).
constexpr float k_text_reach = 5.0F;
// The room a message leaves around the messages placed before it, besides the room it leaves
// around everything, a share of the handwriting size.
constexpr float k_message_room = 0.5F;
// The smaller sizes a message tries where none of its places keeps its text off what the player
// reads and watches, as shares of its size; never smaller than its size at the smallest UI scale.
constexpr std::array<float, 3> k_smaller_text{0.9F, 0.8F, 0.7F};
constexpr float k_least_text_ui_scale = 0.8F;
// A pixel of the way from an arrow to its text over the open page counts as this many of distance:
// a text with the page's text between it and its arrow reads as part of the page.
constexpr float k_detour_weight = 3.0F;
// A text lies by its arrow within this many times the length of the arrow its row draws at its
// own size: where it does not, a smaller size that brings it there, or whole arrow lengths
// nearer, is taken.
constexpr float k_arrow_reach = 1.0F;
// How far a text may go off its arrow to the nearest free place, in handwriting sizes.
constexpr float k_free_reach = 14.0F;
// The backing behind a text on the play field reaches this far past its lines' glyphs, in
// handwriting sizes, across and down.
constexpr float k_backing_pad_x = 0.25F;
constexpr float k_backing_pad_y = 0.08F;
// How many steps a text or arrow is moved past what is in its way before it gives up.
constexpr int k_sweep_limit = 64;
// How many narrower wraps keep a section's name whole before the text is taken as it breaks.
constexpr int k_name_tries = 4;
// A word alone on the last line of its paragraph is short beside the line before it when that
// line is this many times as wide.
constexpr float k_lone_word_share = 2.0F;
// How many places along a wide button an arrow may point at besides its middle.
constexpr int k_slide_samples = 12;
// The coding hint points at this cell of the code, and wraps at half the window from there.
constexpr std::array<float, 2> k_coding_hint_cell{30, 2};
constexpr float k_coding_hint_least_width = 200.0F;
// The key arrows of the messages that name keys, each with the icon font's glyph drawn for it.
constexpr font::IconStandIn k_up_key = font::k_up_arrow;
constexpr font::IconStandIn k_down_key = font::k_down_arrow;
constexpr font::IconStandIn k_step_key = font::k_right_arrow;
constexpr std::array<std::string_view, 3> k_lines_to_add{"\n robo_forward()", "\n robo_forward()",
                                                         "\n robo_left()"};
// The numerals that end a section's name ("Conditions III"); a name never breaks before one.
constexpr std::array<std::string_view, 9> k_section_numerals{"II",  "III",  "IV", "V", "VI",
                                                             "VII", "VIII", "IX", "X"};

// Whether a message of `target` needs the robot's text area.
bool anchored_in_code(HintTarget target) {
  return target == HintTarget::code_cell || target == HintTarget::code_evaluation;
}

// Whether a message of `target` points into the open reference, so may lie over it.
bool points_into_reference(HintTarget target) {
  return target == HintTarget::reference_close || target == HintTarget::reference_page;
}

float width_of(const PixelRect& r) {
  return r.right - r.left;
}

// How much of the way from the middle of arrow box `r` to the nearest point of text box `t` runs
// over `obstacles`, pixels.
float detour(const PixelRect& t, const PixelRect& r, std::span<const PixelRect> obstacles) {
  const float ax = (r.left + r.right) / 2;
  const float ay = (r.top + r.bottom) / 2;
  const float dx = std::clamp(ax, t.left, t.right) - ax;
  const float dy = std::clamp(ay, t.top, t.bottom) - ay;
  const float length = std::hypot(dx, dy);
  if (!(length > 0)) return 0;
  float over = 0;
  for (const PixelRect& o : obstacles) {
    // The part of the way inside `o`, clipped one side after another.
    float from = 0;
    float to = 1;
    const auto clip = [&](float d, float low, float high) {
      if (d == 0) return low <= 0 && high >= 0;
      float enter = low / d;
      float leave = high / d;
      if (enter > leave) std::swap(enter, leave);
      from = std::max(from, enter);
      to = std::min(to, leave);
      return from < to;
    };
    if (clip(dx, o.left - ax, o.right - ax) && clip(dy, o.top - ay, o.bottom - ay)) {
      over += (to - from) * length;
    }
  }
  return over;
}

// The part of `r` outside the window.
float outside_area(const PixelRect& r, float width, float height) {
  const float area = std::max(0.0F, width_of(r)) * std::max(0.0F, r.bottom - r.top);
  return area - overlap_area(r, {0, 0, width, height});
}

// The shift that brings `r` into the window where it fits, along each side it crosses.
std::array<float, 2> into_window(const PixelRect& r, float width, float height) {
  float dx = 0;
  float dy = 0;
  if (r.right > width) dx = width - r.right;
  if (r.left + dx < 0) dx = -r.left;
  if (r.bottom > height) dy = height - r.bottom;
  if (r.top + dy < 0) dy = -r.top;
  return {dx, dy};
}

// The lengths a primitive's arrow may take, as shares of its own: the long arrow up to a wide
// button shortens, to end above what lies under the button; the curved arrows grow, to reach a
// text that finds room only further off what they point at; the others keep theirs.
std::span<const float> arrow_shares(MessagePrimitive primitive) {
  using P = MessagePrimitive;
  static constexpr std::array<float, 1> k_whole{1.0F};
  static constexpr std::array<float, 4> k_shorter{1.0F, 0.8F, 0.6F, 0.4F};
  static constexpr std::array<float, 5> k_longer{1.0F, 1.5F, 2.0F, 2.5F, 3.0F};
  switch (primitive) {
    case P::point_up_long:
      return k_shorter;
    case P::point_up_text_right:
    case P::point_up_text_left:
    case P::point_down_text_right:
    case P::point_down_text_left:
    case P::point_down_text_above:
      return k_longer;
    default:
      return k_whole;
  }
}

// Which way a text may move off its arrow, along the side it lies on.
enum class Away : std::uint8_t { left, right, up, down };

std::span<const Away> text_moves(MessagePrimitive primitive) {
  using P = MessagePrimitive;
  static constexpr std::array<Away, 2> k_down_up{Away::down, Away::up};
  static constexpr std::array<Away, 2> k_right_down{Away::right, Away::down};
  static constexpr std::array<Away, 3> k_left_down_up{Away::left, Away::down, Away::up};
  static constexpr std::array<Away, 2> k_left_down{Away::left, Away::down};
  static constexpr std::array<Away, 2> k_up_right{Away::up, Away::right};
  static constexpr std::array<Away, 2> k_up_left{Away::up, Away::left};
  static constexpr std::array<Away, 3> k_up_aside{Away::up, Away::left, Away::right};
  switch (primitive) {
    case P::point_up_text_right:
      return k_right_down;
    case P::point_right:
      return k_left_down_up;
    case P::point_up_text_left:
    case P::point_up_from_below:
      return k_left_down;
    case P::point_down_text_right:
      return k_up_right;
    case P::point_down_text_left:
      return k_up_left;
    case P::point_down_text_above:
      return k_up_aside;
    case P::point_up_long:
      // The long arrow's tail lies to the lower right, where its text may follow it.
      return k_right_down;
    default:
      // The straight arrow's text lies right of it, level with it: up or down along it.
      return k_down_up;
  }
}

// The curved arrow with its text on the other side; none for the other arrows.
std::optional<MessagePrimitive> mirrored(MessagePrimitive primitive) {
  using P = MessagePrimitive;
  switch (primitive) {
    case P::point_up_text_right:
      return P::point_up_text_left;
    case P::point_up_text_left:
      return P::point_up_text_right;
    case P::point_down_text_right:
      return P::point_down_text_left;
    case P::point_down_text_left:
      return P::point_down_text_right;
    default:
      return std::nullopt;
  }
}

// How far `r` must move `away` to pass every one of `obstacles` it meets on the way, staying in
// the window; none when it would leave the window first.
std::optional<std::array<float, 2>> sweep(const PixelRect& r, Away away,
                                          std::span<const PixelRect> obstacles, float gap,
                                          float width, float height) {
  float distance = 0;
  for (int step = 0; step < k_sweep_limit; ++step) {
    const float dx = away == Away::right ? distance : away == Away::left ? -distance : 0.0F;
    const float dy = away == Away::down ? distance : away == Away::up ? -distance : 0.0F;
    const PixelRect at = r.moved(dx, dy);
    const bool left_window =
        (away == Away::down && at.bottom > height) || (away == Away::up && at.top < 0) ||
        (away == Away::right && at.right > width) || (away == Away::left && at.left < 0);
    if (distance > 0 && left_window) return std::nullopt;
    float need = distance;
    bool hit = false;
    for (const PixelRect& o : obstacles) {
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

// The least move (fewest pixels across and down together, at most `reach` each way) that puts
// `r` inside the window and clear of every one of `obstacles` with `gap` around it; none when
// no such place is within reach.
std::optional<std::array<float, 2>> nearest_free(const PixelRect& r,
                                                 std::span<const PixelRect> obstacles, float gap,
                                                 float width, float height, float reach) {
  std::vector<PixelRect> near;
  const PixelRect around{r.left - reach, r.top - reach, r.right + reach, r.bottom + reach};
  for (const PixelRect& o : obstacles) {
    if (overlaps(around, o, gap)) near.push_back(o);
  }
  std::vector<float> xs{0.0F, -r.left, width - r.right};
  std::vector<float> ys{0.0F, -r.top, height - r.bottom};
  for (const PixelRect& o : near) {
    xs.push_back(o.right + gap - r.left);
    xs.push_back(o.left - gap - r.right);
    ys.push_back(o.bottom + gap - r.top);
    ys.push_back(o.top - gap - r.bottom);
  }
  const auto keep = [reach](std::vector<float>& moves, float low, float high) {
    std::erase_if(moves, [&](float d) { return std::abs(d) > reach || d < low || d > high; });
    std::ranges::sort(moves, [](float a, float b) { return std::abs(a) < std::abs(b); });
  };
  keep(xs, -r.left, width - r.right);
  keep(ys, -r.top, height - r.bottom);
  std::optional<std::array<float, 2>> best;
  float least = std::numeric_limits<float>::infinity();
  for (const float dx : xs) {
    if (std::abs(dx) >= least) break;
    for (const float dy : ys) {
      if (std::abs(dx) + std::abs(dy) >= least) break;
      const PixelRect at = r.moved(dx, dy);
      if (std::ranges::none_of(near, [&](const PixelRect& o) { return overlaps(at, o, gap); })) {
        best = std::array<float, 2>{dx, dy};
        least = std::abs(dx) + std::abs(dy);
        break;
      }
    }
  }
  return best;
}

// A wrap of a message's text: the width it wraps at (unbounded for none), and where its glyphs
// land around the text position.
struct TextShape {
  float wrap = k_unbounded;
  PixelRect box{};
  std::size_t lines = 0;
  std::size_t shown = 0;    // glyphs that are not blank: a word wider than the wrap loses some
  bool names_whole = true;  // no line starts inside a section's name
  HeldBreaks held{};        // the breaks moved a word earlier to keep a short last word company
};

// The glyphs of `layout` that are not blank.
std::size_t shown_glyphs(const font::SectionLayout& layout) {
  return static_cast<std::size_t>(
      std::ranges::count_if(layout.glyphs, [](const font::PositionedGlyph& glyph) {
        return glyph.character != U' ' && glyph.character != U'\n';
      }));
}

// A stretch of one run's text, in bytes, that no line may start inside.
struct NameSpan {
  std::uint32_t run = 0;
  std::uint32_t begin = 0;  // where the name's first word starts
  std::uint32_t end = 0;    // where its numeral ends
};

// The sections' names of `runs`: each numeral of `k_section_numerals` standing as a word after
// another word, with that word.
std::vector<NameSpan> section_names(std::span<const font::TextRun> runs) {
  std::vector<NameSpan> names;
  const auto is_word_char = [](char c) { return c != ' ' && c != '\n' && c != '\t'; };
  for (std::uint32_t run = 0; run < runs.size(); ++run) {
    const std::string_view text = runs[run].text;
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && !is_word_char(text[at])) ++at;
      const std::size_t word = at;
      while (at < text.size() && is_word_char(text[at])) ++at;
      std::string_view token = text.substr(word, at - word);
      // A numeral may close a clause ("III," or "III.").
      while (!token.empty() && (token.back() == ',' || token.back() == '.' || token.back() == ';' ||
                                token.back() == ':')) {
        token.remove_suffix(1);
      }
      if (token.empty() ||
          std::ranges::find(k_section_numerals, token) == k_section_numerals.end()) {
        continue;
      }
      // The word before it, on the same line.
      std::size_t before = word;
      while (before > 0 && text[before - 1] == ' ') --before;
      if (before == 0 || before == word) continue;
      std::size_t start = before;
      while (start > 0 && is_word_char(text[start - 1])) --start;
      names.push_back({run, static_cast<std::uint32_t>(start),
                       static_cast<std::uint32_t>(word + token.size())});
    }
  }
  return names;
}

// The first glyph of `layout` that starts a line inside one of `names`, with the name's first
// glyph; none when every name is whole on its line.
std::optional<std::array<std::size_t, 2>> broken_name(const font::SectionLayout& layout,
                                                      std::span<const NameSpan> names) {
  for (std::size_t line = 1; line < layout.lines.size(); ++line) {
    const std::size_t first = layout.lines[line].first_glyph;
    if (first >= layout.glyphs.size()) continue;
    const font::PositionedGlyph& g = layout.glyphs[first];
    for (const NameSpan& name : names) {
      if (g.text_index != name.run || g.byte_index <= name.begin || g.byte_index >= name.end) {
        continue;
      }
      for (std::size_t i = layout.lines[line - 1].first_glyph; i < first; ++i) {
        const font::PositionedGlyph& h = layout.glyphs[i];
        if (h.text_index == name.run && h.byte_index == name.begin) return {{first, i}};
      }
    }
  }
  return std::nullopt;
}

// The glyphs of `line` of `layout`.
std::span<const font::PositionedGlyph> line_glyphs(const font::SectionLayout& layout,
                                                   std::size_t line) {
  const font::LineBox& box = layout.lines[line];
  const std::size_t first = std::min<std::size_t>(box.first_glyph, layout.glyphs.size());
  const std::size_t count = std::min<std::size_t>(box.glyph_count, layout.glyphs.size() - first);
  return std::span(layout.glyphs).subspan(first, count);
}

bool blank(char32_t c) {
  return c == U' ' || c == U'\n' || c == U'\t';
}

// The first glyph of each word of `glyphs`, in order.
std::vector<const font::PositionedGlyph*> word_starts(
    std::span<const font::PositionedGlyph> glyphs) {
  std::vector<const font::PositionedGlyph*> starts;
  bool in_word = false;
  for (const font::PositionedGlyph& g : glyphs) {
    if (!blank(g.character) && !in_word) starts.push_back(&g);
    in_word = !blank(g.character);
  }
  return starts;
}

bool ends_paragraph(std::span<const font::PositionedGlyph> glyphs) {
  return std::ranges::any_of(glyphs,
                             [](const font::PositionedGlyph& g) { return g.character == U'\n'; });
}

// The first glyph of the last word of the line before a line that ends its paragraph with one
// short word alone, the rest of the paragraph's words on the line before it: moved down, that
// word keeps the lone one company. None where no paragraph ends so.
std::optional<std::size_t> lone_word(const font::SectionLayout& layout) {
  for (std::size_t line = 1; line < layout.lines.size(); ++line) {
    const std::span<const font::PositionedGlyph> before = line_glyphs(layout, line - 1);
    const std::span<const font::PositionedGlyph> glyphs = line_glyphs(layout, line);
    // A line after a written break starts a paragraph; one not ending its own is left as wrapped.
    if (ends_paragraph(before)) continue;
    if (line + 1 < layout.lines.size() && !ends_paragraph(glyphs)) continue;
    const std::vector<const font::PositionedGlyph*> words = word_starts(glyphs);
    const std::vector<const font::PositionedGlyph*> earlier = word_starts(before);
    const PixelRect& lone = layout.lines[line].box;
    const PixelRect& longer = layout.lines[line - 1].box;
    if (words.size() != 1 || earlier.size() < 2 ||
        width_of(lone) * k_lone_word_share > width_of(longer)) {
      continue;
    }
    return static_cast<std::size_t>(earlier.back() - layout.glyphs.data());
  }
  return std::nullopt;
}

// `text` with a line break before each word `held` counts, in place of the space before it;
// built in `scratch` where it has any.
std::string_view held_breaks(std::string_view text, const HeldBreaks& held, std::string& scratch) {
  if (held.count == 0) return text;
  std::string broken(text);
  std::size_t word = 0;
  for (std::size_t i = 0; i < broken.size(); ++i) {
    if (blank(broken[i]) || (i > 0 && !blank(broken[i - 1]))) continue;
    const auto* const end = held.at.begin() + held.count;
    if (i > 0 && broken[i - 1] == ' ' && std::find(held.at.begin(), end, word) != end) {
      broken[i - 1] = '\n';
    }
    ++word;
  }
  scratch = std::move(broken);
  return scratch;
}

// How many words of `layout` start before glyph `glyph`.
std::size_t words_before(const font::SectionLayout& layout, std::size_t glyph) {
  return word_starts(std::span(layout.glyphs).first(glyph)).size();
}

// Whether `control` sits on the editor's bar.
bool on_bar(Control control) {
  switch (control) {
    case Control::menu_button:
    case Control::reference_button:
    case Control::archive_button:
    case Control::branch_bar:
    case Control::rate_switch:
      return true;
    default:
      return false;
  }
}

// One way a message may point at what it shows: its arrow and the point, with what taking it
// instead of the row's own way costs.
struct Approach {
  MessagePrimitive primitive = MessagePrimitive::point_left;
  float x = 0;
  float y = 0;
};

// Where one message may go: the primitive's anchor, how far it may slide, the limits of its
// text, and the other ways it may point at what it shows when the row's way is in the way.
struct Anchor {
  float x = 0;
  float y = 0;
  float slide_from = 0;  // the range the anchor's x may take; equal ends for none
  float slide_to = 0;
  bool sweep_right = false;  // the whole message slides right past what it covers
  float reach_left = 0;      // how far the whole message may slide left, nearer what it shows
  float arrow_width = 0;     // for the arrow up from below
  std::vector<Approach> others{};
};

// Where the messages point: the anchors of their rows among what a plan reads of the snapshot.
class AnchorFinder {
 public:
  AnchorFinder(const OverlayAnchors& in, const MessageLook& look)
      : in_(in), look_(look), s_(message_text_size(look.frame)), gap_(k_clear_gap * s_) {}

  [[nodiscard]] float px(float x) const { return compute::common::pixel_x(x, in_.width); }
  [[nodiscard]] float py(float y) const { return compute::common::pixel_y(y, in_.height); }
  [[nodiscard]] std::array<float, 2> top_centre(const compute::common::GlRect& r) const {
    return {(px(r.left) + px(r.right)) / 2, py(r.top)};
  }
  [[nodiscard]] std::array<float, 2> bottom_centre(const compute::common::GlRect& r) const {
    return {(px(r.left) + px(r.right)) / 2, py(r.bottom)};
  }

  // The anchor under a bar button's bottom row `bottom` that keeps the curved arrow's picture,
  // which rises a fifth of its height above its tip, clear of the buttons beside it, some of
  // which reach lower than the one it points at.
  [[nodiscard]] float clear_below(float bottom) const {
    for (const KeepClear& k : in_.keep_clear) {
      if (k.what == ClearOf::control && on_bar(k.control)) bottom = std::max(bottom, k.rect.bottom);
    }
    const PictureSize curved = look_.pictures[static_cast<std::size_t>(ArrowPicture::curved)];
    return bottom + k_curved_rise * s_ * curved.height * k_arrow_texel_scale + gap_;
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
        // Nearer the code, where the row's text ends before the cell.
        a.reach_left = std::max(0.0F, a.x - code_column(*in_.code, 1));
        return a;
      }
      case HintTarget::code_evaluation: {
        const float limit = in_.panel_edge * in_.width;
        const float wide = k_evaluation_column * in_.code->advance;
        // At the row being evaluated; before a run shows one, where the first evaluations are.
        Anchor a = at({std::isnan(limit) ? wide : std::min(wide, limit),
                       in_.evaluation_y.value_or(code_row(*in_.code, 3))});
        a.sweep_right = true;
        a.reach_left = std::max(0.0F, a.x - code_column(*in_.code, 1));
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
        Anchor a = at({x, y + in_.code_gap});
        // Between its neighbours, down the lane the summary leaves under it; then from its right.
        a.others.push_back({MessagePrimitive::point_up_text_right, x, clear_below(y)});
        a.others.push_back({MessagePrimitive::point_left, px(button.right) + in_.code_gap,
                            (py(button.top) + py(button.bottom)) / 2});
        return a;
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
      case HintTarget::last_stage_or_exit:
        if (stages.empty() || !in_.last_stage_played) return at(top_centre(in_.exit_level_button));
        return at(top_centre(stages.back().rect));
      case HintTarget::reference_close: {
        const auto [x, y] = top_centre(in_.reference_close);
        Anchor a = at({x, y - in_.reference_gap});
        // The page's text may fill the panel down to the button bar: the bar beside the button
        // is free.
        const float middle = (py(in_.reference_close.top) + py(in_.reference_close.bottom)) / 2;
        a.others.push_back({MessagePrimitive::point_left,
                            px(in_.reference_close.right) + in_.reference_gap, middle});
        a.others.push_back({MessagePrimitive::point_right,
                            px(in_.reference_close.left) - in_.reference_gap, middle});
        return a;
      }
      case HintTarget::reference_page: {
        if (!in_.reference_open) return std::nullopt;
        Anchor a =
            at({(k_scroll_help_x + in_.panel_edge) * in_.width, k_scroll_help_y * in_.height});
        // Into the page's margin, short of its text.
        a.reach_left = k_scroll_help_x * in_.width;
        return a;
      }
      case HintTarget::speed_switch:
        return at({(px(in_.speed_slower.left) + px(in_.speed_faster.right)) / 2,
                   py(in_.speed_faster.bottom) + in_.code_gap});
      case HintTarget::branch_selector: {
        Anchor a = at({(px(in_.branch_bar.left) + px(in_.branch_bar.right)) / 2,
                       py(in_.branch_bottom) + in_.menu_gap / 2});
        a.slide_from = px(in_.branch_bar.left);
        a.slide_to = px(in_.branch_bar.right);
        // Down the lane the summary leaves under the bar; then the bar's ends, level with it.
        a.others.push_back(
            {MessagePrimitive::point_up_text_right, a.x, clear_below(py(in_.branch_bottom))});
        const float middle = (py(in_.branch_bar.top) + py(in_.branch_bar.bottom)) / 2;
        a.others.push_back(
            {MessagePrimitive::point_left, px(in_.branch_bar.right) + in_.code_gap, middle});
        a.others.push_back(
            {MessagePrimitive::point_right, px(in_.branch_bar.left) - in_.code_gap, middle});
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

 protected:
  const OverlayAnchors& in_;
  const MessageLook& look_;
  float s_;
  float gap_;
};

// Places the messages of one plan.
class Placer : public AnchorFinder {
 public:
  // With `field`, the texts keep off the play field where they can.
  Placer(const OverlayAnchors& in, const MessageLook& look, font::TextMeasurer& measurer,
         bool field = true)
      : AnchorFinder(in, look), measurer_(measurer), use_field_(field) {}

  // What the messages placed after this one keep clear of as well, with room enough between two
  // texts that they read as two.
  void avoid(const PixelRect& r) {
    const float room = k_message_room * s_;
    placed_.push_back({r.left - room, r.top - room, r.right + room, r.bottom + room});
  }

  // `item` placed around `a`, its text wrapped at `max_width` at most.
  [[nodiscard]] OverlayItem place(OverlayItem item, const Anchor& a, HintTarget target,
                                  float max_width) {
    obstacles(target);
    Best best;
    const OverlayItem first = place_one(item, a, max_width, 0.0F, best);
    // A text pointing down from the side of its arrow may stand above the arrow's tail instead,
    // where it has room on both sides for its lines as written: it points from the same side.
    if (item.primitive == MessagePrimitive::point_down_text_left ||
        item.primitive == MessagePrimitive::point_down_text_right) {
      OverlayItem above = item;
      above.primitive = MessagePrimitive::point_down_text_above;
      (void)place_one(above, a, max_width, 0.0F, best);
    }
    // The row's own way first; the others only where it cannot keep clear: the way the anchor
    // offers, then the row's arrow mirrored, its text on the other side.
    std::vector<Approach> others = a.others;
    if (const std::optional<MessagePrimitive> mirror = mirrored(item.primitive)) {
      others.push_back({*mirror, a.x, a.y});
    }
    for (const Approach& other : others) {
      if (best.item && best.score.settled()) break;
      OverlayItem turned = item;
      turned.primitive = other.primitive;
      (void)place_one(turned, Anchor{.x = other.x, .y = other.y}, max_width, k_approach_cost * s_,
                      best);
    }
    last_faults_ = best.item ? best.score.faults() : Faults{};
    return best.item ? *best.item : first;
  }

  // What the last placement's text could not keep off, most important first, and how much of
  // it: a word cut, the window's edge, what the message keeps clear of, the play field, a narrow
  // column, the reach of its arrow, the floor.
  using Faults = std::array<float, 7>;
  [[nodiscard]] const Faults& last_faults() const { return last_faults_; }

 private:
  // How a placement fares: how much of its text a wrap cuts or breaks a name in, how much is
  // outside the window, how much lies over what it keeps clear of and within the room it leaves
  // around that, on what the player watches on the play field, how far off its arrow and on the
  // floor; what the change costs.
  struct Score {
    std::size_t cut = 0;  // glyphs a word wider than the wrap loses
    float outside = 0;
    float over = 0;
    float near = 0;
    float field = 0;   // how much of the text lies on the robot, the probe, a start or an exit
    float column = 0;  // how much taller than wide a text of many short lines is
    // Pixels the text lies further from its arrow than it may, the open page between them counted
    // as more.
    float far = 0;
    float tiles = 0;  // how much of the text lies on the floor of the stage shown
    float cost = 0;

    [[nodiscard]] Faults faults() const {
      return {static_cast<float>(cut), outside, over, field, column, far, tiles};
    }

    // Nothing to improve on but the cost.
    [[nodiscard]] bool settled() const {
      return cut == 0 && outside == 0 && over == 0 && near == 0 && field == 0 && column == 0 &&
             far == 0 && tiles == 0;
    }

    friend auto operator<=>(const Score& a, const Score& b) {
      return std::tuple(a.cut, a.outside, a.over, a.near, a.field, a.column, a.far, a.tiles,
                        a.cost) <=> std::tuple(b.cut, b.outside, b.over, b.near, b.field, b.column,
                                               b.far, b.tiles, b.cost);
    }
  };

  // The best placement so far: its whole text and every name on one line; then inside the
  // window; then nothing over, then nothing near, what it keeps clear of; then the text off the
  // robot, the probe, the starts and the exits; then by its arrow; then off the floor; then the
  // cheapest change.
  struct Best {
    std::optional<OverlayItem> item;
    Score score;

    void offer(const OverlayItem& candidate, const Score& s) {
      if (item && !(s < score)) return;
      item = candidate;
      score = s;
    }
  };

  // `item` placed the way `a` points, each placement offered to `best` at `extra_cost` more;
  // what the row's anchor alone gives when nothing could be measured.
  OverlayItem place_one(OverlayItem item, const Anchor& a, float max_width, float extra_cost,
                        Best& best) {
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

    const float full_width = item.geometry.icon_width;
    for (const float share : arrow_shares(item.primitive)) {
      arrow_width = share * full_width;
      // A shorter or a longer arrow costs as much as moving its text that far.
      const float shrink = std::abs(1 - share) * item.geometry.icon_height;
      for (const TextShape& shape : shapes) {
        for (const float x : slide_positions(item, a, shape, geometry)) {
          consider(item, a, shape, x, geometry(x), max_width, extra_cost + shrink, best);
        }
      }
      // A longer arrow only where its own length leaves the text on the play field or far.
      if (best.item && best.item->clear && (share < 1.0F || best.score.settled())) break;
    }
    // Nothing measurable: the arrow alone, where the row puts it.
    item.arrow_box = arrow_box(item.geometry);
    item.clear = true;
    return item;
  }

  // The rectangles the messages of `target` keep clear of: both arrow and text, and the text
  // alone. Only the arrow may reach over the control it points at: the text keeps off it too.
  void obstacles(HintTarget target) {
    obstacles_.clear();
    text_clear_.clear();
    page_.clear();
    field_.clear();
    tiles_.clear();
    const auto panel = std::ranges::find(in_.keep_clear, ClearOf::open_panel, &KeepClear::what);
    for (const KeepClear& k : in_.keep_clear) {
      if (k.what == ClearOf::all && panel != in_.keep_clear.end() &&
          overlaps(k.rect, panel->rect)) {
        page_.push_back(k.rect);
      }
      if (k.what == ClearOf::field) {
        if (use_field_) field_.push_back(k.rect);
      } else if (k.what == ClearOf::tiles) {
        if (use_field_) tiles_.push_back(k.rect);
      } else if (!may_cover(target, k)) {
        obstacles_.push_back(k.rect);
      } else if (k.what == ClearOf::control) {
        text_clear_.push_back(k.rect);
      }
    }
    obstacles_.insert(obstacles_.end(), placed_.begin(), placed_.end());
    text_clear_.insert(text_clear_.end(), obstacles_.begin(), obstacles_.end());
    text_obstacles_ = text_clear_;
    text_obstacles_.insert(text_obstacles_.end(), field_.begin(), field_.end());
    floor_obstacles_ = text_obstacles_;
    floor_obstacles_.insert(floor_obstacles_.end(), tiles_.begin(), tiles_.end());
  }

  [[nodiscard]] static PixelRect arrow_box(const MessageGeometry& g) {
    return {g.icon_left, g.icon_top, g.icon_left + g.icon_width, g.icon_top + g.icon_height};
  }

  // The text of `item` wrapped so, around its text position; narrower where the wrap would break
  // a section's name, so that the name starts the next line.
  std::optional<TextShape> measure(OverlayItem item, float wrap) {
    for (int tries = 0;; ++tries) {
      item.geometry.bounds_width = wrap;
      const std::vector<font::TextRun> runs = message_runs(item, look_, scratch_);
      font::TextSection section = message_section(item, runs);
      section.position = {0, 0};
      const std::shared_ptr<const font::SectionLayout> layout = measurer_.lay_out(section);
      if (!layout->bounds) return std::nullopt;
      TextShape shape{.wrap = wrap,
                      .box = *layout->bounds,
                      .lines = layout->lines.size(),
                      .shown = shown_glyphs(*layout),
                      .held = item.held};
      const std::vector<NameSpan> names = section_names(runs);
      const auto broken = broken_name(*layout, names);
      if (!broken) return with_company(item, wrap, shape, *layout);
      shape.names_whole = false;
      if (tries == k_name_tries || !std::isfinite(wrap)) return shape;
      // The line holding the name's start ends before it.
      const font::PositionedGlyph& start = layout->glyphs[(*broken)[1]];
      std::size_t line = 0;
      while (line + 1 < layout->lines.size() &&
             layout->lines[line + 1].first_glyph <= (*broken)[1]) {
        ++line;
      }
      const float before = start.position.x - layout->lines[line].box.left;
      if (!(before > 1.0F) || before >= wrap) return shape;
      wrap = std::floor(before) - 1.0F;
    }
  }

  // `shape`, the text of `item` wrapped at `wrap` as `layout`, with the line before a paragraph's
  // lone last word broken a word earlier, where that keeps its lines as many and its words whole.
  std::optional<TextShape> with_company(OverlayItem item, float wrap, const TextShape& shape,
                                        const font::SectionLayout& layout) {
    const std::optional<std::size_t> lone = lone_word(layout);
    if (!lone || item.words == MessageWords::lines_to_add ||
        item.held.count == HeldBreaks::k_most) {
      return shape;
    }
    item.held.at.at(item.held.count++) = static_cast<std::uint16_t>(words_before(layout, *lone));
    const std::optional<TextShape> kept = measure(item, wrap);
    if (kept && kept->lines <= shape.lines && kept->shown >= shape.shown && kept->names_whole) {
      return kept;
    }
    return shape;
  }

  // Whether `shape` shows every glyph of the text: no word is wider than its wrap.
  [[nodiscard]] bool whole(const std::optional<TextShape>& shape) const {
    return shape && shape->shown >= whole_text_;
  }

  // The text wrapped at `wrap` at most into as few lines, each as wide as the others allow and
  // no word cut.
  std::optional<TextShape> balanced(const OverlayItem& item, float wrap) {
    std::optional<TextShape> shape = measure(item, wrap);
    if (!whole(shape) || !std::isfinite(wrap)) return shape;
    float low = 1.0F;
    float high = std::min(shape->wrap, width_of(shape->box) + 1.0F);
    for (int step = 0; step < k_balance_steps && high - low > 1.0F; ++step) {
      const float mid = (low + high) / 2;
      const std::optional<TextShape> tried = measure(item, mid);
      if (whole(tried) && tried->lines <= shape->lines && tried->names_whole) {
        high = mid;
      } else {
        low = mid;
      }
    }
    const std::optional<TextShape> even = measure(item, std::ceil(high));
    if (whole(even) && even->lines <= shape->lines && even->names_whole) return even;
    return shape;
  }

  // The room a text has from its position to the editor's edge on the side it extends to; none
  // when the edge does not lie that way.
  [[nodiscard]] std::optional<float> room_to_edge(const MessageGeometry& g) const {
    for (const KeepClear& k : in_.keep_clear) {
      if (k.control != Control::divider) continue;
      const float right_room = k.rect.left - gap_ - g.text_x;
      const float left_room = g.text_x - (k.rect.right + gap_);
      switch (g.align) {
        case TextAlign::left:
          if (right_room > 0) return right_room;
          break;
        case TextAlign::right:
          if (left_room > 0) return left_room;
          break;
        case TextAlign::centre:
          if (right_room > 0 && left_room > 0) return 2 * std::min(right_room, left_room);
          break;
      }
    }
    return std::nullopt;
  }

  // The wraps a message tries: its own line breaks when they fit `first_wrap`, its words evened
  // out when they do not, then narrower and narrower wraps of its words, among them the one
  // that fits the text on its side of the editor's edge.
  std::vector<TextShape> text_shapes(const OverlayItem& item, float first_wrap) {
    std::vector<TextShape> shapes;
    const bool fixed_lines = item.words == MessageWords::lines_to_add;
    const std::optional<TextShape> natural = measure(item, k_unbounded);
    if (!natural) return shapes;
    whole_text_ = natural->shown;
    written_ = natural->lines;
    if (fixed_lines) {
      if (const std::optional<TextShape> fixed = measure(item, first_wrap)) {
        shapes.push_back(*fixed);
      }
      return shapes;
    }
    // Its own line breaks stay breaks at every width: only a portrait window joins them.
    std::optional<TextShape> first;
    if (width_of(natural->box) <= first_wrap + 0.5F && natural->names_whole) {
      first = measure(item, first_wrap);
    } else {
      first = balanced(item, first_wrap);
    }
    if (!first) return shapes;
    shapes.push_back(*first);
    const float widest = width_of(first->box);
    std::vector<float> widths;
    for (const float share : k_narrower) widths.push_back(std::floor(share * widest));
    if (const std::optional<float> room = room_to_edge(item.geometry)) {
      if (*room < widest) widths.push_back(std::floor(*room));
    }
    std::ranges::sort(widths, std::greater<>());
    for (const float width : widths) {
      std::optional<TextShape> narrower = balanced(item, width);
      // Narrower than its widest word the text loses glyphs: no narrower wrap will do.
      if (!whole(narrower)) break;
      if (narrower->lines > shapes.back().lines ||
          width_of(narrower->box) < width_of(shapes.back().box) - gap_) {
        shapes.push_back(*narrower);
      }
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
        const PixelRect arrow = arrow_box(g);
        const PixelRect text = shape.box.moved(g.text_x, g.text_y);
        float need = x;
        for (const PixelRect& o : obstacles_) {
          if (overlaps(arrow, o, gap_)) need = std::max(need, x + o.right + gap_ - arrow.left);
        }
        for (const PixelRect& o : text_clear_) {
          if (overlaps(text, o, gap_)) need = std::max(need, x + o.right + gap_ - text.left);
        }
        if (need <= x) break;
        x = need;
        if (text.moved(x - g.icon_left, 0).right > in_.width) break;
        xs.push_back(x);
      }
    }
    for (int i = 1; i <= k_slide_samples && a.reach_left > 0; ++i) {
      xs.push_back(a.x - a.reach_left * static_cast<float>(i) / k_slide_samples);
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
  // moved off its arrow past what is in its way: first into the window where it crosses its
  // edge, then along its side.
  void consider(const OverlayItem& item, const Anchor& a, const TextShape& shape, float x,
                const MessageGeometry& g, float max_width, float extra_cost, Best& best) const {
    const float room = std::min(g.bounds_width.value_or(k_unbounded), max_width);
    if (width_of(shape.box) > room + 0.5F) return;
    OverlayItem placed = item;
    placed.x = x;
    placed.names_whole = shape.names_whole;
    placed.held = shape.held;
    placed.geometry = g;
    placed.geometry.bounds_width = std::min(shape.wrap, room);
    if (!std::isfinite(*placed.geometry.bounds_width)) placed.geometry.bounds_width.reset();
    placed.arrow_box = arrow_box(g);
    const float arrow_over = covered(placed.arrow_box, obstacles_, 0);
    const float arrow_near = covered(placed.arrow_box, obstacles_, gap_);
    const float base_cost =
        extra_cost + k_slide_cost * std::abs(x - a.x) +
        k_wrap_cost * s_ * static_cast<float>(shape.lines - std::min(shape.lines, written_)) +
        column_cost(shape);
    const std::size_t cut =
        whole_text_ - std::min(whole_text_, shape.shown) + (shape.names_whole ? 0U : 1U);
    const PixelRect text = shape.box.moved(g.text_x, g.text_y);
    const auto offer = [&](float dx, float dy) {
      placed.geometry.text_x = g.text_x + dx;
      placed.geometry.text_y = g.text_y + dy;
      placed.text_box = text.moved(dx, dy);
      const float over = arrow_over + covered(placed.text_box, text_clear_, 0);
      placed.clear = over == 0;
      const PixelRect& t = placed.text_box;
      const PixelRect& r = placed.arrow_box;
      // Farther for the open page between them.
      const float apart = std::hypot(std::max({0.0F, r.left - t.right, t.left - r.right}),
                                     std::max({0.0F, r.top - t.bottom, t.top - r.bottom})) +
                          k_detour_weight * detour(t, r, page_);
      best.offer(placed, {.cut = cut,
                          .outside = outside_area(placed.text_box, in_.width, in_.height),
                          .over = over,
                          .near = arrow_near + covered(placed.text_box, text_clear_, gap_),
                          .field = covered(placed.text_box, field_, gap_),
                          .column = shape.lines > k_tall_column_lines
                                        ? std::max(0.0F, (shape.box.bottom - shape.box.top) -
                                                             width_of(shape.box))
                                        : 0.0F,
                          .far = std::max(0.0F, apart - k_text_reach * s_),
                          .tiles = covered(placed.text_box, tiles_, gap_),
                          .cost = base_cost + std::abs(dx) + std::abs(dy)});
    };
    // The places past what is in the way, and past the play field as well.
    for (const std::vector<PixelRect>* in_way :
         {&text_clear_, &text_obstacles_, &floor_obstacles_}) {
      // Past it along the text's side of the arrow, and past it the other ways, clear of the
      // arrow too: there it may have nothing between it and its arrow that the nearest place has.
      std::vector<PixelRect> around = *in_way;
      around.push_back(placed.arrow_box);
      const auto from = [&](float sx, float sy) {
        offer(sx, sy);
        const PixelRect start = text.moved(sx, sy);
        if (covered(start, *in_way, gap_) == 0) return;
        for (const Away away : text_moves(item.primitive)) {
          if (const auto d = sweep(start, away, *in_way, gap_, in_.width, in_.height)) {
            offer(sx + (*d)[0], sy + (*d)[1]);
          }
        }
        for (const Away away : {Away::left, Away::right, Away::up, Away::down}) {
          if (std::ranges::find(text_moves(item.primitive), away) !=
              text_moves(item.primitive).end()) {
            continue;
          }
          if (const auto d = sweep(start, away, around, gap_, in_.width, in_.height)) {
            offer(sx + (*d)[0], sy + (*d)[1]);
          }
        }
      };
      from(0, 0);
      const auto [wx, wy] = into_window(text, in_.width, in_.height);
      if (wx != 0 || wy != 0) from(wx, wy);
      // The nearest free place around, off its own arrow too, where a sweep had to carry the text
      // far from its arrow or found nothing.
      if (const auto d =
              nearest_free(text, around, gap_, in_.width, in_.height, k_free_reach * s_)) {
        offer((*d)[0], (*d)[1]);
      }
      if (field_.empty() && tiles_.empty()) break;
    }
  }

  // What wrapping into a narrow column of many short lines costs: a text taller than wide
  // reads badly, and a wider place for it wins over a near one.
  [[nodiscard]] float column_cost(const TextShape& shape) const {
    if (shape.lines <= k_column_lines) return 0.0F;
    const float high = shape.box.bottom - shape.box.top;
    return k_column_cost * std::max(0.0F, high - k_column_ratio * width_of(shape.box));
  }

  // How much of `r`, with `gap` around it, lies over `obstacles`.
  [[nodiscard]] static float covered(const PixelRect& r, std::span<const PixelRect> obstacles,
                                     float gap) {
    float area = 0;
    // A box the sweeps left just at the room's edge is clear of it, whatever the rounding.
    const float room = gap > 0 ? gap - k_touch : 0.0F;
    const PixelRect padded{r.left - room, r.top - room, r.right + room, r.bottom + room};
    for (const PixelRect& o : obstacles) area += overlap_area(padded, o);
    return area;
  }

  font::TextMeasurer& measurer_;
  std::vector<PixelRect> obstacles_;        // what neither arrow nor text may lie over
  std::vector<PixelRect> text_clear_;       // those and the control the arrow points at
  std::vector<PixelRect> page_;             // the open page's text, pictures and code boxes
  std::vector<PixelRect> field_;            // the play field, which the text keeps off
  std::vector<PixelRect> text_obstacles_;   // the text's and the field together
  std::vector<PixelRect> tiles_;            // the floor of the stage shown
  std::vector<PixelRect> floor_obstacles_;  // the text's obstacles and the floor together
  std::vector<PixelRect> placed_;           // the messages of the plan placed before
  bool use_field_ = true;
  Faults last_faults_{};
  std::string scratch_;
  std::size_t whole_text_ = 0;  // the glyphs the message's text shows unwrapped
  std::size_t written_ = 0;     // its lines as written, which wrapping it adds to
};

}  // namespace

bool on_play_field(const PixelRect& box, const OverlayAnchors& in) {
  return std::ranges::any_of(in.keep_clear, [&](const KeepClear& k) {
    return (k.what == ClearOf::field || k.what == ClearOf::tiles) && overlaps(box, k.rect, 0.0F);
  });
}

std::optional<std::array<float, 2>> item_anchor(const OverlayItem& item, const OverlayAnchors& in,
                                                const MessageLook& look) {
  if (anchored_in_code(item.target) && !in.code) return std::nullopt;
  const HintMessage message{
      .target = item.target, .text = item.english, .words = item.words, .cell = item.cell};
  const std::optional<Anchor> a = AnchorFinder(in, look).anchor(message);
  if (!a) return std::nullopt;
  return std::array<float, 2>{a->x, a->y};
}

bool may_cover(HintTarget target, const KeepClear& k) {
  switch (k.what) {
    case ClearOf::all:
    case ClearOf::field:
    case ClearOf::tiles:
      return false;
    case ClearOf::open_panel:
      return points_into_reference(target);
    case ClearOf::control:
      switch (k.control) {
        case Control::run_button:
          return target == HintTarget::run_button || target == HintTarget::run_step_gap;
        case Control::step_button:
          return target == HintTarget::step_button || target == HintTarget::run_step_gap;
        case Control::reference_button:
          return target == HintTarget::reference_button;
        case Control::archive_button:
          return target == HintTarget::archive_button;
        case Control::branch_bar:
          return target == HintTarget::branch_selector;
        case Control::exit_level_button:
          return target == HintTarget::exit_level_button ||
                 target == HintTarget::last_stage_or_exit;
        case Control::stage_buttons:
          return target == HintTarget::stage_row || target == HintTarget::first_stage ||
                 target == HintTarget::last_stage || target == HintTarget::last_stage_or_exit;
        case Control::speed_switch:
          return target == HintTarget::speed_switch;
        default:
          return false;
      }
  }
  return false;
}

font::FontList overlay_fonts() {
  return {font::HANDWRITING.get(), font::FONT_AWESOME.get(), font::OPEN_SANS_LIGHT_ITALIC.get(),
          font::WENQUANYI_MICRO_HEI.get()};
}

font::FontId message_font(translation::Language language) {
  const font::LazyFont& face = font::hint_font(language);
  if (&face == &font::HANDWRITING) return k_overlay_hand_font;
  if (&face == &font::WENQUANYI_MICRO_HEI) return k_overlay_cjk_font;
  return k_overlay_alt_font;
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
  return {compute::common::pixel_x((wx - camera.x) / (w / h * camera.zoom), w),
          compute::common::pixel_y((wy - camera.y) / camera.zoom, h)};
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
  // Each sentence starts a line of its own where the text does not say where it breaks.
  text = break_sentences(text, scratch);
  text = held_breaks(text, item.held, scratch);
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
      const auto cut = text.find(k_step_key.text);
      add(text.substr(0, cut), k_overlay_hand_font, look.colour);
      add(k_step_key.icon, k_overlay_icon_font, look.colour);
      if (cut != std::string_view::npos) {
        add(text.substr(cut + k_step_key.text.size()), k_overlay_hand_font, look.colour);
      }
      break;
    }
    case MessageWords::scroll_keys: {
      const auto up = text.find(k_up_key.text);
      const auto down =
          up == std::string_view::npos ? up : text.find(k_down_key.text, up + k_up_key.text.size());
      if (down == std::string_view::npos) {
        // A translation without both arrows shows as it is written.
        add(text, k_overlay_hand_font, look.colour);
        break;
      }
      add(text.substr(0, up), k_overlay_hand_font, look.colour);
      add(k_up_key.icon, k_overlay_icon_font, look.colour);
      add(text.substr(up + k_up_key.text.size(), down - up - k_up_key.text.size()),
          k_overlay_hand_font, look.colour);
      add(k_down_key.icon, k_overlay_icon_font, look.colour);
      add(text.substr(down + k_down_key.text.size()), k_overlay_hand_font, look.colour);
      break;
    }
  }
  if (item.geometry.leading_space && !runs.empty() && !runs.front().text.starts_with(' ')) {
    font::TextRun space = runs.front();
    space.text = " ";
    runs.insert(runs.begin(), space);
  }
  const float m =
      std::min(look.frame.width, look.frame.height) * look.frame.ui_scale * item.text_share;
  const float s = message_text_size(look.frame) * item.text_share;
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

std::vector<PixelRect> message_backing(const OverlayItem& item, const MessageLook& look,
                                       font::TextMeasurer& measurer) {
  std::vector<PixelRect> boxes;
  if (!item.backed) return boxes;
  std::string scratch;
  const auto layout = measurer.lay_out(message_section(item, message_runs(item, look, scratch)));
  const float s = message_text_size(look.frame) * item.text_share;
  const float pad_x = k_backing_pad_x * s;
  const float pad_y = k_backing_pad_y * s;
  for (const font::LineBox& line : layout->lines) {
    if (line.glyph_count == 0 || !(line.box.right > line.box.left)) continue;
    PixelRect box{line.box.left - pad_x, line.box.top - pad_y, line.box.right + pad_x,
                  line.box.bottom + pad_y};
    if (!boxes.empty() && boxes.back().bottom > box.top) {
      const float middle = (line.box.top + (boxes.back().bottom - pad_y)) / 2;
      boxes.back().bottom = std::max(boxes.back().top, middle);
      box.top = std::min(box.bottom, middle);
    }
    boxes.push_back(box);
  }
  return boxes;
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
  // The sizes a message tries, as shares of the look's: its own, then smaller ones.
  std::vector<float> shares{1.0F};
  const float least = k_least_text_ui_scale / look.frame.ui_scale;
  for (const float share : k_smaller_text) {
    if (share >= least) shares.push_back(share);
  }
  if (least < shares.back() && least > k_smaller_text.back()) shares.push_back(least);
  const auto placed_plan = [&](bool field) {
    OverlayPlan placed_messages;
    // What the messages placed before keep the next one off.
    std::vector<PixelRect> taken;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const HintMessage& message = messages[i];
      const OverlayItem item{.target = message.target,
                             .primitive = message.arrow,
                             .english = message.text,
                             .words = message.words,
                             .cell = message.cell,
                             .join_lines = join,
                             .lines_done = in.lines_done,
                             .alpha = i == 0 ? alpha : second_alpha};
      // At its own size first; smaller only where that keeps the text off more of what matters
      // most, or off more of the same, or brings it by its arrow.
      // What a size could not keep its text off, and last how many whole lengths of the arrow its
      // row draws at its own size the text lies off that arrow past its reach.
      using Faults = std::array<float, std::tuple_size_v<Placer::Faults> + 1>;
      const PictureSize picture =
          look.pictures[static_cast<std::size_t>(arrow_picture(message.arrow))];
      const MessageGeometry own =
          message_geometry(message.arrow, 0, 0, picture, look.frame, false, 0.0F);
      const float arrow = std::max(own.icon_width, own.icon_height);
      const auto faults_of = [&](const OverlayItem& placed, const Placer::Faults& placer_faults) {
        Faults f{};
        std::ranges::copy(placer_faults, f.begin());
        const PixelRect& t = placed.text_box;
        const PixelRect& r = placed.arrow_box;
        const float apart = std::hypot(std::max({0.0F, r.left - t.right, t.left - r.right}),
                                       std::max({0.0F, r.top - t.bottom, t.top - r.bottom}));
        if (arrow > 0)
          f.back() = std::max(0.0F, std::ceil((apart - k_arrow_reach * arrow) / arrow));
        return f;
      };
      std::optional<OverlayItem> chosen;
      Faults chosen_faults{};
      const auto fares_better = [](const Faults& a, const Faults& b) {
        const auto kinds = [](const Faults& f) {
          std::array<bool, std::tuple_size_v<Faults>> any{};
          std::ranges::transform(f, any.begin(), [](float v) { return v > 0; });
          return any;
        };
        return std::tuple(kinds(a), a) < std::tuple(kinds(b), b);
      };
      for (const float share : shares) {
        MessageLook sized = look;
        sized.frame.ui_scale *= share;
        Placer placer(in, sized, measurer, field);
        for (const PixelRect& r : taken) placer.avoid(r);
        const std::optional<Anchor> anchor = placer.anchor(message);
        if (!anchor) break;
        OverlayItem placed = placer.place(item, *anchor, message.target, k_unbounded);
        placed.anchor = {anchor->x, anchor->y};
        placed.text_share = share;
        const Faults faults = faults_of(placed, placer.last_faults());
        if (!chosen || fares_better(faults, chosen_faults)) {
          chosen = placed;
          chosen_faults = faults;
        }
        if (std::ranges::all_of(chosen_faults, [](float v) { return v == 0; })) break;
      }
      if (!chosen) continue;
      chosen->backed = on_play_field(chosen->text_box, in);
      placed_messages.push(*chosen);
      // The next message keeps clear of this one.
      taken.push_back(chosen->text_box);
      taken.push_back(chosen->arrow_box);
    }
    return placed_messages;
  };
  plan = placed_plan(true);
  // A first message kept off the play field must not crowd out the next: where one no longer
  // keeps clear of what the player reads, the messages are placed as if the field were free.
  const auto all_clear = [](const OverlayPlan& p) {
    return std::ranges::all_of(p.shown(), &OverlayItem::clear);
  };
  if (messages.size() > 1 && !all_clear(plan)) {
    OverlayPlan plain = placed_plan(false);
    if (all_clear(plain)) plan = plain;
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
  const OverlayItem item{.target = message.target,
                         .primitive = message.arrow,
                         .english = english,
                         .words = message.words,
                         .cell = message.cell,
                         .alpha = 1.0F};
  const float width = std::max(0.5F * in.width - anchor->x, k_coding_hint_least_width);
  OverlayItem placed = placer.place(item, *anchor, message.target, width);
  placed.anchor = {anchor->x, anchor->y};
  placed.backed = on_play_field(placed.text_box, in);
  plan.push(placed);
  return plan;
}

}  // namespace tessarine::views::hud
