// Label colours, the location list, name cutting and the label geometry. Main thread (pure).
#include "views/world/stack_locations.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "kestrel_lang/token.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::views::world {
namespace {

// Gives identifier names their label colours and prepares the labels for drawing. LocationList
// walks the code inputs and groups names by location, asking StackLocations for a palette entry
// per name. That choice starts from a SipHash of the name and moves to a less used colour when the
// first is taken, so it also depends on the order in which names arrive. The free functions at the
// end cut long names, scale and place the text, and build the backing bar and text runs.
struct SipState {
  std::uint64_t v0;
  std::uint64_t v1;
  std::uint64_t v2;
  std::uint64_t v3;

  // Additions wrap modulo 2^64. The order of the steps and the rotation counts define the hash, so
  // changing one would change the colours names get.
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  // The word goes into v3 before the round and into v0 after it; the single round per word is the
  // 1 in SipHash-1-3.
  void compress(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

// SipHash-1-3 over bytes fed one at a time, without holding them.
class SipHasher {
 public:
  SipHasher(std::uint64_t k0, std::uint64_t k1)
      : s_{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
           k1 ^ 0x7465646279746573ULL} {}

  // Bytes fill the word from the low end, so 0x01 then 0x02 gives 0x0201. The eighth byte mixes
  // the word in and clears it for the next OR.
  void write(std::uint8_t byte) {
    tail_ |= std::uint64_t{byte} << (8 * (length_ % 8));
    ++length_;
    if (length_ % 8 == 0) {
      s_.compress(tail_);
      tail_ = 0;
    }
  }

  // This changes the state, so call it once, after the last write.
  [[nodiscard]] std::uint64_t finish() {
    // At most seven bytes are pending, which leaves the top byte free for the length modulo 256.
    // After 13 bytes, five are in the low 40 bits and 13 is in the top byte.
    s_.compress(tail_ | (length_ << 56));
    s_.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) s_.round();
    return s_.v0 ^ s_.v1 ^ s_.v2 ^ s_.v3;
  }

 private:
  SipState s_;
  std::uint64_t tail_ = 0;  // the bytes of the word being filled
  std::uint64_t length_ = 0;
};

// The first size of the colour table; it is kept at most half full so probes stay short.
constexpr std::size_t k_first_slots = 16;

// The length of the label line end, which the name's cut leaves room for.
constexpr std::size_t k_ellipsis_length = 3;
// Cutting a name shorter than this would leave nothing of it.
constexpr std::size_t k_smallest_cut_limit = 4;

// The zoom at which the style's label scale is measured, and the window height it is for.
constexpr float k_reference_zoom = 9.112499F;
constexpr float k_reference_height = 1440.0F;

constexpr std::string_view k_plain_end = "\n";
constexpr std::string_view k_cut_end = "...\n";

font::Rgba rgba(const compute::style::StyleColor& c) {
  return {c.red, c.green, c.blue, c.alpha};
}

}  // namespace

std::uint64_t siphash13(std::span<const std::byte> bytes, std::uint64_t k0, std::uint64_t k1) {
  SipHasher hasher(k0, k1);
  for (const std::byte b : bytes) hasher.write(std::to_integer<std::uint8_t>(b));
  return hasher.finish();
}

// The name is hashed between the token kind, as eight bytes with the lowest first, and a closing
// 0xFF, so "ab" feeds 11 bytes. A new numeric value for TokenKind::Id would change the hashes and
// could move colours.
std::uint64_t identifier_hash(std::string_view name) {
  SipHasher hasher(0, 0);
  const auto kind = static_cast<std::uint64_t>(kestrel::TokenKind::Id);
  for (int i = 0; i < 8; ++i) hasher.write(static_cast<std::uint8_t>(kind >> (8 * i)));
  for (const char c : name) hasher.write(static_cast<std::uint8_t>(c));
  hasher.write(0xFF);
  return hasher.finish();
}

// Only the first character is checked: "1a" is refused, while "a 1" passes.
bool is_identifier(std::string_view name) {
  return !name.empty() && !(name.front() >= '0' && name.front() <= '9');
}

StackLocations::StackLocations(std::span<const compute::style::StyleColor> palette) {
  reset(palette);
}

// The palette is held as a span, so its colours must outlive their use here. Slots point into
// names_ by offset, so both are emptied together; the table keeps its size.
void StackLocations::reset(std::span<const compute::style::StyleColor> palette) {
  palette_ = palette;
  std::ranges::fill(slots_, Slot{});
  filled_ = 0;
  names_.clear();
  uses_.assign(palette.size(), 0);
}

// Returns the slot holding the name, or the free slot where it belongs. The mask needs a
// power-of-two size, and the loop needs a free slot to stop at; index_of ensures both by growing
// first. With 16 slots, hash 0x2F starts at slot 15 and wraps to 0.
std::size_t StackLocations::find_slot(std::uint64_t hash, std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used) return i;
    if (slot.hash == hash &&
        std::string_view(names_).substr(slot.name_at, slot.name_size) == name) {
      return i;
    }
  }
}

// Slots are placed again by their stored hash. Their names are already distinct, so no text is
// compared, and offsets into names_ stay valid.
void StackLocations::grow() {
  std::vector<Slot> old = std::exchange(slots_, {});
  slots_.resize(std::max(k_first_slots, old.size() * 2));
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::optional<std::size_t> StackLocations::index_of(std::string_view name) {
  if (palette_.empty()) return std::nullopt;
  // Growing comes before the slot reference is taken, as it would invalidate it. An empty table
  // gets 16 slots, and with 8 names in it the next call doubles it to 32.
  if ((filled_ + 1) * 2 > slots_.size()) grow();
  const std::uint64_t hash = identifier_hash(name);
  Slot& slot = slots_[find_slot(hash, name)];
  if (slot.used) return slot.index;
  std::size_t index = hash % palette_.size();
  const std::uint32_t k = uses_[index];
  if (k > 0) {
    // Takes the first colour used less often than the preferred one, not the least used. With uses
    // of {2, 1, 0} and index 0 preferred, index 1 is chosen.
    for (std::size_t i = 0; i < uses_.size(); ++i) {
      if (i != index && uses_[i] < k) {
        index = i;
        break;
      }
    }
  }
  // The name's offset is the length of names_ before the append, so the slot must be written
  // first.
  slot = {hash, static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()),
          static_cast<std::uint32_t>(index), true};
  names_.append(name);
  ++filled_;
  ++uses_[index];
  return index;
}

std::optional<compute::style::StyleColor> StackLocations::colour_of(std::string_view name) {
  const std::optional<std::size_t> index = index_of(name);
  if (!index) return std::nullopt;
  return palette_[*index];
}

// Only the first count_ entries are in use; later ones are kept from earlier collections so their
// label storage can be reused. Another call may grow the vector, so don't hold the reference
// across calls.
LocationLabels& LocationList::location(std::uint32_t id) {
  const auto now = locations_.begin() + static_cast<std::ptrdiff_t>(count_);
  if (const auto found = std::ranges::find(locations_.begin(), now, id, &LocationLabels::location);
      found != now) {
    return *found;
  }
  if (count_ == locations_.size()) locations_.emplace_back();
  LocationLabels& added = locations_[count_++];
  added.location = id;
  added.labels.clear();
  return added;
}

void LocationList::collect(const compute::codeinput::CodeInputsView& code_input,
                           std::span<const compute::style::StyleColor> palette) {
  count_ = 0;
  if (palette.empty()) return;
  colours_.reset(palette);
  for (const auto& [kind, entry] : code_input.entries) {
    if (entry.location_names) {
      // Within an entry these names claim colours before its location labels do, which affects who
      // gets a preferred colour.
      for (const std::string& name : entry.location_names->names()) {
        if (is_identifier(name)) (void)colours_.index_of(name);
      }
    }
    if (!entry.locations) continue;
    for (const auto& [id, names] : *entry.locations) {
      // A negative id would wrap in the cast: -1 would become 4294967295.
      if (id < 0) continue;
      LocationLabels& labels = location(static_cast<std::uint32_t>(id));
      for (const std::string& name : names.names()) {
        if (!is_identifier(name)) continue;
        // Dereferencing is valid because an empty palette has already returned above.
        labels.labels.push_back({name, *colours_.colour_of(name)});
      }
    }
  }
}

// Fractions are dropped, so 12.7 gives 12. NaN and values out of range are handled first, since
// casting them to an integer is undefined.
std::size_t name_limit(float max_chars) {
  if (std::isnan(max_chars) || max_chars <= 0.0F) return 0;
  if (max_chars >= static_cast<float>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(max_chars);
}

// The limit counts bytes, and one below 4 leaves the name whole. At limit 10, "configuration"
// keeps "configu", with three places left for the dots.
ShownName shown_name(std::string_view name, std::size_t limit) {
  if (limit < k_smallest_cut_limit || name.size() <= limit) return {name, false};
  std::size_t keep = limit - k_ellipsis_length;
  // Step back over continuation bytes so no character is split.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0U) == 0x80U) --keep;
  return {name.substr(0, keep), true};
}

// The factor is 1 at the reference zoom and height. Doubling the zoom halves the text, and so does
// halving the window height.
font::Scale label_scale(float height, float zoom, float x_scale, float y_scale) {
  const float k = height / ((zoom / k_reference_zoom) * k_reference_height);
  return {x_scale * k, y_scale * k};
}

// The vertical shift n is added in world units, before dividing by zoom, so it scales with the
// scene. Only x is divided by the aspect ratio: at zoom 9 in a 1600 by 900 window, 8 units across
// and 4.5 units up both become 0.5.
font::Point label_anchor(float x, float y, bool point_down, float cx, float cy, float zoom,
                         float width, float height) {
  const float n = point_down ? 0.5146F : 0.3154F;
  return {compute::common::pixel_x((x - cx) / ((width / height) * zoom), width),
          compute::common::pixel_y((y + n - cy) / zoom, height)};
}

draw::LineSpreadInstance label_backing(const compute::common::PixelRect& bounds, float y_nudge,
                                       float width, float height, float z,
                                       const compute::style::StyleColor& colour) {
  // Padding is measured in half text heights, so it follows the label's scale. For left 50, right
  // 150, top 100, bottom 120 and a nudge of 0.2, u is 10 and the bar spans 35 to 165 across and 92
  // to 132 down.
  const float u = (bounds.bottom - bounds.top) * 0.5F;
  const float left = bounds.left - 1.5F * u;
  const float right = bounds.right + 1.5F * u;
  const float top = bounds.top - u + y_nudge * u;
  const float bottom = bounds.bottom + u + y_nudge * u;
  draw::LineSpreadInstance bar;
  bar.left_top = {compute::common::gl_x(left, width), compute::common::gl_y(top, height), z};
  bar.right_bottom = {compute::common::gl_x(right, width), compute::common::gl_y(bottom, height)};
  bar.color = rgba(colour);
  return bar;
}

void label_runs(const LocationLabels& location, std::size_t limit, font::Scale scale, float z,
                std::vector<font::TextRun>& runs) {
  runs.clear();
  // Labels are written last to first, one per line, each as a name run and a line-end run. A cut
  // name's dots take the label colour.
  for (auto label = location.labels.rbegin(); label != location.labels.rend(); ++label) {
    const ShownName shown = shown_name(label->name, limit);
    const font::Rgba colour = rgba(label->colour);
    runs.push_back({shown.text, scale, 0, colour, z});
    if (shown.cut) {
      runs.push_back({k_cut_end, scale, 0, colour, z});
    } else {
      runs.push_back({k_plain_end, scale, 0, {0.0F, 0.0F, 0.0F, 1.0F}, z});
    }
  }
}

}  // namespace tessarine::views::world
