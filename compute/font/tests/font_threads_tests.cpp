// Fonts from several threads: one decode for concurrent first users, and the candidate lists
// built ahead of need on their own thread.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "embedded/font_wenquanyi_micro_hei.hpp"
#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_compute_font/fonts.hpp"

namespace tessarine::compute::font {
namespace {

TEST(LazyFontThreads, TwoFirstUsersShareOneDecode) {
  // A font of its own, so that no other test has decoded it before; process-wide like the
  // game's, which keep their decoded font to the end.
  static const LazyFont font{"WenQuanYiMicroHei.ttf.lz4", FontStorage::Lz4Frame,
                             &embedded::font_wenquanyi_micro_hei_bytes};
  std::latch start(2);
  const Font* seen[2] = {nullptr, nullptr};
  auto use = [&](int index) {
    start.arrive_and_wait();
    seen[index] = font.get().get();
  };
  std::thread first(use, 0);
  std::thread second(use, 1);
  first.join();
  second.join();
  EXPECT_EQ(font.decode_count(), 1u);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_GT(seen[0]->glyph_count(), 20000u);
}

TEST(FontCharSamplesThreads, APrefetchAndAnEarlyUserGetTheOneBuild) {
  prefetch_font_char_samples();
  const auto& samples = font_char_samples();  // waits for the prefetch when it got there first
  const FontList fonts = reference_fonts();
  ASSERT_EQ(samples.size(), fonts.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_EQ(samples[i].size(), fonts[i]->glyph_count() / 2);
  }
}

}  // namespace
}  // namespace tessarine::compute::font
