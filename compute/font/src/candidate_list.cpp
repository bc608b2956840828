// The candidate-list builder and the process-wide lists of the reference fonts. The lists are
// built once, by whichever comes first: the prefetch thread or a user, who then waits. Any thread.
#include "tessarine_compute_font/candidate_list.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "tessarine_compute_font/fonts.hpp"

namespace tessarine::compute::font {

namespace {

// Whether prefetch_font_char_samples() started its thread.
std::atomic<bool> g_prefetch_started{false};

constexpr char32_t k_draw_start = 0x800;
constexpr char32_t k_draw_end = 0x110000;
constexpr char32_t k_last_folded = 0xDFFF;  // draws up to here fold down over the surrogates
constexpr std::size_t k_code_point_count = 0x110000;

}  // namespace

GarblePicker::GarblePicker(FontHandle font)
    : font_(std::move(font)), mapped_bits_(k_code_point_count / 64, 0) {
  for (const char32_t c : font_->mapped_chars()) {
    mapped_bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
}

std::optional<char32_t> GarblePicker::random_garble_char() {
  if (returned_.size() >= font_->mapped_chars().size()) return std::nullopt;
  for (;;) {
    // [0x800, 0x110000) has one value per scalar value: the 0x800 values up to 0xDFFF move down
    // onto 0..0xD7FF, which leaves the surrogates out.
    auto c = static_cast<char32_t>(k_draw_start + generator_.below(k_draw_end - k_draw_start));
    if (c <= k_last_folded) c -= k_draw_start;
    if (!mapped(c)) continue;
    if (!returned_.insert(c).second) continue;
    return c;
  }
}

std::vector<char32_t> build_candidate_list(const FontHandle& font) {
  const std::size_t count = std::min(font->glyph_count() / 2, font->mapped_chars().size());
  GarblePicker picker(font);
  std::vector<char32_t> list;
  list.reserve(count);
  while (list.size() < count) list.push_back(*picker.random_garble_char());
  return list;
}

const std::vector<std::vector<char32_t>>& font_char_samples() {
  // Never freed: the prefetch thread may still be building while the process exits, and the
  // lists are reachable from this pointer until then.
  static const auto* const k_samples = [] {
    auto* samples = new std::vector<std::vector<char32_t>>();
    for (const FontHandle& font : reference_fonts()) {
      samples->push_back(build_candidate_list(font));
    }
    return samples;
  }();
  return *k_samples;
}

void prefetch_font_char_samples() {
  auto started = platform::spawn_detached("font-samples", platform::k_system_stack_size,
                                          [] { static_cast<void>(font_char_samples()); });
  if (!started) {
    // The first user builds the lists instead; nothing is lost but the head start.
    platform::logger("tessarine_compute::font")
        ->warn("Could not start the font sample thread: {}", started.error());
    return;
  }
  g_prefetch_started.store(true, std::memory_order_release);
}

void wait_for_font_samples_prefetch() {
  // The lists' one build is shared: this waits for the thread's build to end.
  if (g_prefetch_started.load(std::memory_order_acquire)) static_cast<void>(font_char_samples());
}

}  // namespace tessarine::compute::font
