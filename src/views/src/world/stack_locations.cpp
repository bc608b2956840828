// Label colours, the location list, name cutting and the label geometry. Main thread (pure).
#include "views/world/stack_locations.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "kestrel_lang/token.hpp"

namespace tessarine::views::world {
namespace {

struct SipState {
  std::uint64_t v0;
  std::uint64_t v1;
  std::uint64_t v2;
  std::uint64_t v3;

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

  void compress(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

std::uint64_t little_endian_word(std::span<const std::byte> bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    word |= std::uint64_t{std::to_integer<std::uint8_t>(bytes[i])} << (8 * i);
  }
  return word;
}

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
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(little_endian_word(bytes.subspan(i, 8)));
  const std::uint64_t last =
      (static_cast<std::uint64_t>(bytes.size()) << 56) | little_endian_word(bytes.subspan(whole));
  s.compress(last);
  s.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t identifier_hash(std::string_view name) {
  std::vector<std::byte> input;
  input.reserve(8 + name.size() + 1);
  const auto kind = static_cast<std::uint64_t>(kestrel::TokenKind::Id);
  for (int i = 0; i < 8; ++i) input.push_back(static_cast<std::byte>((kind >> (8 * i)) & 0xFF));
  for (const char c : name) input.push_back(static_cast<std::byte>(c));
  input.push_back(std::byte{0xFF});
  return siphash13(input);
}

bool is_identifier(std::string_view name) {
  return !name.empty() && !(name.front() >= '0' && name.front() <= '9');
}

StackLocations::StackLocations(std::span<const compute::style::StyleColor> palette)
    : palette_(palette), uses_(palette.size(), 0) {}

std::optional<std::size_t> StackLocations::index_of(std::string_view name) {
  if (palette_.empty()) return std::nullopt;
  if (const auto found = assigned_.find(name); found != assigned_.end()) return found->second;
  std::size_t index = identifier_hash(name) % palette_.size();
  const std::uint32_t k = uses_[index];
  if (k > 0) {
    for (std::size_t i = 0; i < uses_.size(); ++i) {
      if (i != index && uses_[i] < k) {
        index = i;
        break;
      }
    }
  }
  assigned_.emplace(std::string(name), index);
  ++uses_[index];
  return index;
}

std::optional<compute::style::StyleColor> StackLocations::colour_of(std::string_view name) {
  const std::optional<std::size_t> index = index_of(name);
  if (!index) return std::nullopt;
  return palette_[*index];
}

std::vector<LocationLabels> collect_labels(const compute::codeinput::CodeInputsView& code_input,
                                           std::span<const compute::style::StyleColor> palette) {
  std::vector<LocationLabels> list;
  if (palette.empty()) return list;
  StackLocations colours(palette);
  for (const auto& [kind, entry] : code_input.entries) {
    if (entry.location_names) {
      for (const std::string& name : entry.location_names->names()) {
        if (is_identifier(name)) (void)colours.index_of(name);
      }
    }
    if (!entry.locations) continue;
    for (const auto& [id, names] : *entry.locations) {
      if (id < 0) continue;
      const auto location = static_cast<std::uint32_t>(id);
      auto it = std::ranges::find(list, location, &LocationLabels::location);
      if (it == list.end()) {
        list.push_back({location, {}});
        it = std::prev(list.end());
      }
      for (const std::string& name : names.names()) {
        if (!is_identifier(name)) continue;
        it->labels.push_back({name, *colours.colour_of(name)});
      }
    }
  }
  return list;
}

std::size_t name_limit(float max_chars) {
  if (std::isnan(max_chars) || max_chars <= 0.0F) return 0;
  if (max_chars >= static_cast<float>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(max_chars);
}

ShownName shown_name(std::string_view name, std::size_t limit) {
  if (limit < k_smallest_cut_limit || name.size() <= limit) return {name, false};
  std::size_t keep = limit - k_ellipsis_length;
  // Step back over continuation bytes so no character is split.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0U) == 0x80U) --keep;
  return {name.substr(0, keep), true};
}

font::Scale label_scale(float height, float zoom, float x_scale, float y_scale) {
  const float k = height / ((zoom / k_reference_zoom) * k_reference_height);
  return {x_scale * k, y_scale * k};
}

font::Point label_anchor(float x, float y, bool point_down, float cx, float cy, float zoom,
                         float width, float height) {
  const float n = point_down ? 0.5146F : 0.3154F;
  const float sx = ((x - cx) / ((width / height) * zoom) + 1.0F) * width * 0.5F;
  const float sy = ((y + n - cy) / zoom - 1.0F) * height * -0.5F;
  return {sx, sy};
}

draw::LineSpreadInstance label_backing(const font::Rect& bounds, float y_nudge, float width,
                                       float height, float z,
                                       const compute::style::StyleColor& colour) {
  const float u = (bounds.bottom - bounds.top) * 0.5F;
  const float left = bounds.left - 1.5F * u;
  const float right = bounds.right + 1.5F * u;
  const float top = bounds.top - u + y_nudge * u;
  const float bottom = bounds.bottom + u + y_nudge * u;
  draw::LineSpreadInstance bar;
  bar.left_top = {2.0F * left / width - 1.0F, 1.0F - 2.0F * top / height, z};
  bar.right_bottom = {2.0F * right / width - 1.0F, 1.0F - 2.0F * bottom / height};
  bar.color = rgba(colour);
  return bar;
}

void label_runs(const LocationLabels& location, std::size_t limit, font::Scale scale, float z,
                std::vector<font::TextRun>& runs) {
  runs.clear();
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
