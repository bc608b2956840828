// Demo blocks of markup documents: the header of settings and the tile rows of a small level
// scene, placed as one demo element. Runs on the compute thread during layout.
//
//   demo-block := header ["\n" tile-rows]
//   header     := setting ("," setting)*     setting := key "=" value, keys in any order
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/log.hpp"
#include "tessarine_compute/markup/demo_camera.hpp"
#include "tessarine_compute/markup/markup.hpp"

namespace tessarine::compute::markup {
namespace {

constexpr std::string_view k_demo_log_target = "tessarine_compute::markup";
constexpr float k_default_height_factor = 10.0F;
constexpr float k_max_demo_width =
    1'000'000'000.0F;  // keeps an unbounded column's right edge finite

// The value after the first occurrence of `key`, up to the next comma or the header's end.
std::optional<std::string_view> header_value(std::string_view header, std::string_view key) {
  const std::size_t at = header.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = header.substr(at + key.size());
  return rest.substr(0, rest.find(','));
}

template <class Number>
std::optional<Number> read_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

DemoDecoration read_decoration(std::optional<std::string_view> value) {
  if (!value) return DemoDecoration::None;
  if (*value == "robo_left") return DemoDecoration::RoboLeft;
  if (*value == "robo_forward") return DemoDecoration::RoboForward;
  if (*value == "robo_forward_location") return DemoDecoration::RoboForwardLocation;
  platform::logger(k_demo_log_target)->warn("Unknown decorate={}", *value);
  return DemoDecoration::None;
}

std::optional<DemoCall> read_call(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const std::size_t colon = value->find(':');
  const std::string_view signature = value->substr(0, colon);
  auto api = robo_api::api_by_signature_text(signature);
  if (!api) {
    // A call of no game function would leave the scene waiting for an answer that never comes.
    platform::logger(k_demo_log_target)->warn("Unknown call={}: {}", signature, api.error());
    return std::nullopt;
  }
  double time = 0.0;
  if (colon != std::string_view::npos) {
    time = read_number<double>(value->substr(colon + 1)).value_or(0.0);
  }
  if (std::isnan(time)) time = 0.0;
  return DemoCall{*api, std::min(time, 1.0)};
}

}  // namespace

std::vector<MarkupElementView> layout_demo_block(const MarkupLayoutParams& params,
                                                 std::string_view block, float y) {
  using Parts = MarkupElementView::Parts;
  const std::size_t line_break = block.find('\n');
  const std::string_view header = block.substr(0, line_break);
  const std::string_view rows =
      line_break == std::string_view::npos ? std::string_view{} : block.substr(line_break + 1);

  auto number = [&](std::string_view key, float fallback) {
    const auto value = header_value(header, key);
    return value ? read_number<float>(*value).value_or(fallback) : fallback;
  };
  const float height_factor = number("height_factor=", k_default_height_factor);
  const float pad_top = number("pad_top=", 0.0F);

  std::vector<char> steps;
  if (const auto start = header_value(header, "start=")) {
    for (const char c : *start) {
      if (c == 'l' || c == 'f') steps.push_back(c);
    }
  }

  auto stage = world::LevelStage::parse(rows);
  if (!stage) {
    platform::logger(k_demo_log_target)->warn("Demo level error: {}", stage.error().message);
    stage = world::LevelStage::default_stage();
  }

  const float pad = pad_top * params.gap;
  const float y0 = y + pad;
  const double right = static_cast<double>(params.left) + std::min(params.width, k_max_demo_width);
  const WholePixelRect rect{round_pixels(params.left), round_pixels(y0), round_pixels(right),
                            round_pixels(static_cast<double>(y0) +
                                         static_cast<double>(height_factor) * params.body.scale.y)};

  auto shared_stage = std::make_shared<const world::LevelStage>(std::move(*stage));
  // What follows begins a gap below the lowest row the scene draws its floor to, where the page
  // keeps that room: under the rectangle where the floor's rock hangs there, closer to the
  // rectangle where a small scene ends higher, though never inside it.
  float underside = 0.0F;
  if (params.demo_sight) {
    const std::optional<float> below = demo_floor_below(rect, *shared_stage, *params.demo_sight);
    underside = std::max(below.value_or(0.0F), -std::max(params.gap, 0.0F));
  }

  std::vector<MarkupElementView> out;
  if (pad > 0.0F) out.push_back({Parts::Space{pad}});
  out.push_back(
      {Parts::Demo{read_decoration(header_value(header, "decorate=")), rect, std::move(steps),
                   std::move(shared_stage), read_call(header_value(header, "call="))}});
  out.push_back({Parts::Space{params.gap + underside}});
  return out;
}

}  // namespace tessarine::compute::markup
