// Markup documents: the block grammar (sections, image lines, rules, code fences with their flag
// word, demo blocks, prose) and its layout into a flat list of positioned elements that the
// state keeps and the render side draws unchanged. Layout runs on the compute thread; the
// element records are plain values read from any thread.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessarine_compute/markup/markup_text.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::markup {

// One document of a page with the gap in pixels to leave above it.
struct DocSection {
  std::string_view text;
  std::uint32_t top_gap = 0;

  friend bool operator==(const DocSection&, const DocSection&) = default;
};

// What a demo scene is drawn in: the window's size in pixels and the tiles' thickness its camera
// keeps room for (the style's, a share of a tile's height).
struct DemoSight {
  float width = 0.0F;
  float height = 0.0F;
  float tile_thickness = 0.0F;

  friend bool operator==(const DemoSight&, const DemoSight&) = default;
};

// A document ready for layout: its texts and the pixel values its caller took from the style.
struct MarkupLayoutParams {
  std::vector<DocSection> sections;
  TextStyle body;
  TextStyle quote;
  TextStyle heading;
  TextStyle code;
  TextStyle code_block;
  float depth = 0.0F;
  float width = 0.0F;
  float max_height = std::numeric_limits<float>::infinity();
  float left = 0.0F;
  float top = 0.0F;
  float gap = 0.0F;
  std::uint32_t rule_thickness = 0;
  float image_reference = 1100.0F;  // the shorter window side that shows images at natural size
  // Where the demo scenes are drawn, for the room kept under them: with it, what follows a demo
  // begins a gap below the lowest row its scene draws the floor to, under the rectangle where the
  // floor's rock hangs there, closer to the rectangle where a small scene ends above its bottom
  // (never inside it). Without it, a gap below the rectangle: the page lets a floor hang.
  std::optional<DemoSight> demo_sight;
};

// A rectangle in whole window pixels, y0 the top.
struct WholePixelRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  [[nodiscard]] std::int32_t height() const noexcept { return y1 - y0; }

  friend bool operator==(const WholePixelRect&, const WholePixelRect&) = default;
};

// The code fence's flag word: whether and how far a live demo of the block runs.
struct CodeBlockFlag {
  enum class Kind : std::uint32_t { None = 0, NoRun = 1, MaxRun = 2 };
  Kind kind = Kind::None;
  std::uint32_t value = 0;  // the run bound of MaxRun

  // The flag of a fence's word; none when the word is not a flag (logged unless it begins
  // with "max_run=").
  [[nodiscard]] static std::optional<CodeBlockFlag> parse(std::string_view word);

  friend bool operator==(const CodeBlockFlag&, const CodeBlockFlag&) = default;
};

// The marking a demo scene draws for one game function.
enum class DemoDecoration : std::uint8_t {
  None = 0,
  RoboLeft = 1,
  RoboForward = 2,
  RoboForwardLocation = 3
};

// A game function a demo scene calls, at a time from 0 to 1 of its animation.
struct DemoCall {
  robo_api::Api api;
  double time = 0.0;

  friend bool operator==(const DemoCall&, const DemoCall&) = default;
};

// A section whose run texts it owns; what the state keeps of a laid-out text.
struct OwnedTextRun {
  std::string text;
  font::Scale scale;
  font::FontId font = 0;
  font::Rgba colour{};
  float z = 0.0F;

  friend bool operator==(const OwnedTextRun&, const OwnedTextRun&) = default;
};

// The owned form of a text section.
struct OwnedTextSection {
  font::Point position;
  font::Size bounds;
  font::SectionLayoutMode layout;
  std::vector<OwnedTextRun> texts;

  friend bool operator==(const OwnedTextSection&, const OwnedTextSection&) = default;
};

// The two forms of the element records: texts borrowed from the document while laying out, or
// owned where the state keeps them.
struct ViewForm {
  using Text = std::string_view;
  using Section = font::TextSection;
};
struct OwnedForm {
  using Text = std::string;
  using Section = OwnedTextSection;
};

// The element variants over one form.
template <class Form>
struct MarkupParts {
  // A picture of the markup image map, or "not-found".
  struct Image {
    WholePixelRect rect;
    typename Form::Text name;
  };
  // A laid-out prose paragraph.
  struct Text {
    float height = 0.0F;
    typename Form::Section section;
  };
  // Empty space.
  struct Space {
    float height = 0.0F;
  };
  // A horizontal rule.
  struct Rule {
    WholePixelRect rect;
  };
  // A framed block of syntax-coloured code, one single-line section per shown line.
  struct CodeBlock {
    float pad_x = 0.0F;
    float pad_y = 0.0F;
    std::uint32_t columns = 0;
    float height = 0.0F;
    CodeBlockFlag flag;
    std::vector<typename Form::Section> lines;
    typename Form::Text code;  // the block's source as written
  };
  // A small live scene of tiles and the robot.
  struct Demo {
    DemoDecoration decoration = DemoDecoration::None;
    WholePixelRect rect;
    std::vector<char> start_steps;                   // each 'l' or 'f'
    std::shared_ptr<const world::LevelStage> stage;  // shared by every copy
    std::optional<DemoCall> call;
  };
  using Variant = std::variant<Image, Text, Space, Rule, CodeBlock, Demo>;
};

struct MarkupElement;

// A laid-out piece of a document whose texts borrow the document and static names.
struct MarkupElementView {
  using Parts = MarkupParts<ViewForm>;
  Parts::Variant value;

  // The vertical space the element takes.
  [[nodiscard]] float height() const;

  // The element with owned copies of its texts; the demo stage stays shared.
  [[nodiscard]] MarkupElement to_owned() const;
};

// A laid-out piece of a document that owns its texts; what pages keep and publish.
struct MarkupElement {
  using Parts = MarkupParts<OwnedForm>;
  Parts::Variant value;

  // The vertical space the element takes.
  [[nodiscard]] float height() const;
};

// The owned elements of a layout, in order.
[[nodiscard]] std::vector<MarkupElement> collect_markup_elements(
    const std::vector<MarkupElementView>& views);

// A borrowed section of an owned one, valid while it lives.
[[nodiscard]] font::TextSection section_view(const OwnedTextSection& section);

// Lays out a document over `fonts` (held by the caller for the call). The window size only
// decides the image scale. The result borrows the params' texts.
[[nodiscard]] std::vector<MarkupElementView> layout_markup(font::TextMeasurer& fonts,
                                                           const MarkupLayoutParams& params,
                                                           std::uint32_t window_width,
                                                           std::uint32_t window_height);

// Lays out a company mail with the mail screen's fonts: the same layout as every document, kept
// in the owned form the mail screen stores.
[[nodiscard]] std::vector<MarkupElement> layout_mail_markup(font::TextMeasurer& mail_fonts,
                                                            const MarkupLayoutParams& params,
                                                            std::uint16_t window_width,
                                                            std::uint16_t window_height);

// The text as alternating prose and image names, beginning with prose: an image line is a
// whole line of the form "![](name)". Empty text gives an empty list.
[[nodiscard]] std::vector<std::string_view> split_markup_images(std::string_view text);

// The factor an image's natural size is drawn at when the shorter window side is `shortest`.
[[nodiscard]] double markup_image_scale(double shortest, double image_reference);

// The natural pixel size of an image of the markup image map; none for other names.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> markup_image_size(
    std::string_view name);

// Where an image of drawn size (dw, dh) sits at `y` in the params' column.
[[nodiscard]] WholePixelRect centred_image_rect(const MarkupLayoutParams& params, float y,
                                                std::uint32_t dw, std::uint32_t dh);

// The elements of one demo block (the text between two "¬¬¬" markers) placed at `y`: an
// optional leading space, the scene and a trailing space.
[[nodiscard]] std::vector<MarkupElementView> layout_demo_block(const MarkupLayoutParams& params,
                                                               std::string_view block, float y);

// Rounds to the nearest whole number, halves away from zero, saturating; NaN gives 0.
[[nodiscard]] std::int32_t round_pixels(double value) noexcept;

}  // namespace tessarine::compute::markup
