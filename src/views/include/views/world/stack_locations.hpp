// The labels over the floor that name the player's variables holding a location: which colour
// each variable takes (a hash of the identifier, moved to a less used colour while one is left),
// which names go over which location in which order, how long a name may be, how big the text
// is at the camera's zoom, where a label is anchored and the dark bar behind it. Everything is
// rebuilt each frame from the published state, and deterministic for the same identifiers in
// the same order, so colours never flicker; the storage is kept between frames, so a frame like
// the last allocates nothing. Main thread (pure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draw/line_spread_brush.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::views::world {

namespace font = compute::font;

// SipHash-1-3 of `bytes` under the keys (k0, k1): one compression round per word, three
// finalisation rounds.
[[nodiscard]] std::uint64_t siphash13(std::span<const std::byte> bytes, std::uint64_t k0 = 0,
                                      std::uint64_t k1 = 0);

// The hash a label colour is chosen by: SipHash-1-3 with zero keys over the identifier token's
// kind number as 8 little-endian bytes, then the name's bytes and one 0xFF byte.
[[nodiscard]] std::uint64_t identifier_hash(std::string_view name);

// Whether `name` can be a variable's name: not empty and not starting with a digit.
[[nodiscard]] bool is_identifier(std::string_view name);

// The colours handed out to the identifiers of one frame.
class StackLocations {
 public:
  explicit StackLocations(std::span<const compute::style::StyleColor> palette = {});

  // Forgets every assignment and hands out `palette` afresh, keeping the storage.
  void reset(std::span<const compute::style::StyleColor> palette);

  // The identifier's palette index, assigning one on first use: its hash's colour, or the
  // lowest-numbered colour used less when that one is taken. None with an empty palette.
  std::optional<std::size_t> index_of(std::string_view name);

  // The identifier's colour; none with an empty palette.
  std::optional<compute::style::StyleColor> colour_of(std::string_view name);

 private:
  // One assigned identifier: its hash, its name in `names_`, its palette index.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t name_at = 0;
    std::uint32_t name_size = 0;
    std::uint32_t index = 0;
    bool used = false;
  };

  [[nodiscard]] std::size_t find_slot(std::uint64_t hash, std::string_view name) const;
  void grow();

  std::span<const compute::style::StyleColor> palette_;
  std::vector<Slot> slots_;  // open addressing by hash; at most half full
  std::size_t filled_ = 0;
  std::string names_;  // the assigned names, one after the other
  std::vector<std::uint32_t> uses_;
};

// One name over a location, in its colour.
struct StackLabel {
  std::string_view name;  // borrowed from the published state
  compute::style::StyleColor colour;
};

// The labels of one location, in the order they were added.
struct LocationLabels {
  std::uint32_t location = 0;
  std::vector<StackLabel> labels;
};

// The labels of every location of one frame, in storage kept for the next.
class LocationList {
 public:
  // Lists the labels, locations in first-seen order: entries in their map's order, each
  // entry's identifiers coloured in first-seen order before its locations are listed. Negative
  // location ids, names that are no identifiers and an empty palette give no label.
  void collect(const compute::codeinput::CodeInputsView& code_input,
               std::span<const compute::style::StyleColor> palette);

  // The locations of the last collection.
  [[nodiscard]] std::span<const LocationLabels> locations() const {
    return {locations_.data(), count_};
  }

 private:
  LocationLabels& location(std::uint32_t id);

  StackLocations colours_;
  std::vector<LocationLabels> locations_;  // the first `count_` are this frame's
  std::size_t count_ = 0;
};

// The longest name shown whole: the style's value towards zero, 0 for negative or NaN values.
[[nodiscard]] std::size_t name_limit(float max_chars);

// A name as shown: whole, or cut with "..." after it when the limit is at least 4 and the name
// is longer. The cut keeps limit - 3 bytes, less any part of a character it would split.
struct ShownName {
  std::string_view text;
  bool cut = false;

  friend bool operator==(const ShownName&, const ShownName&) = default;
};
[[nodiscard]] ShownName shown_name(std::string_view name, std::size_t limit);

// The label text's pixel scale for a window `height` pixels high at camera `zoom`: it keeps its
// size relative to the tiles at any zoom.
[[nodiscard]] font::Scale label_scale(float height, float zoom, float x_scale, float y_scale);

// Where a location's label is centred in window pixels (origin top left, y down).
[[nodiscard]] font::Point label_anchor(float x, float y, bool point_down, float cx, float cy,
                                       float zoom, float width, float height);

// The bar behind a label whose text covers `bounds` (pixels), in device coordinates of a target
// `width` x `height` pixels, at depth z.
[[nodiscard]] draw::LineSpreadInstance label_backing(const compute::common::PixelRect& bounds,
                                                     float y_nudge, float width, float height,
                                                     float z,
                                                     const compute::style::StyleColor& colour);

// The runs of one location's label text, last added name first: each name in its colour with a
// line end ("...\n" in its colour when cut, else "\n" in opaque black). The runs borrow the
// names. `runs` is cleared first.
void label_runs(const LocationLabels& location, std::size_t limit, font::Scale scale, float z,
                std::vector<font::TextRun>& runs);

}  // namespace tessarine::views::world
