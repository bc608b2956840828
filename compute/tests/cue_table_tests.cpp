// The cue table against the Cue enumeration and the embedded sounds: one row per enumerator, in
// order, each under a file name of its own that the build embedded as a stream that opens.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string_view>
#include <utility>

#include "tessarine_audio/vorbis_source.hpp"
#include "tessarine_compute/sound/sound.hpp"

namespace tessarine::compute::sound {
namespace {

// Whether `value` is one of Cue's named enumerators: GCC spells a named one by its name in the
// function's signature and an unnamed one as a cast of its number.
template <Cue value>
constexpr bool is_enumerator() {
  constexpr std::string_view signature = __PRETTY_FUNCTION__;
  return signature.find("(tessarine::compute::sound::Cue)") == std::string_view::npos;
}

// How many of the first `numbers` values of Cue's underlying type are enumerators, and whether
// they are exactly the values below k_cue_count.
template <std::size_t... number>
constexpr std::pair<std::size_t, bool> enumerators(std::index_sequence<number...>) {
  const bool named[] = {is_enumerator<static_cast<Cue>(number)>()...};
  std::size_t count = 0;
  bool leading = true;
  for (std::size_t i = 0; i < sizeof...(number); ++i) {
    count += named[i] ? 1 : 0;
    leading = leading && named[i] == (i < k_cue_count);
  }
  return {count, leading};
}

TEST(CueTable, HasOneRowPerEnumeratorInItsOrder) {
  static_assert(is_enumerator<Cue::NewMail>());
  static_assert(!is_enumerator<static_cast<Cue>(200)>());
  constexpr auto found = enumerators(std::make_index_sequence<256>());
  EXPECT_EQ(found.first, k_cue_count);
  EXPECT_TRUE(found.second) << "the enumerators are 0 to k_cue_count - 1";
  for (std::size_t i = 0; i < k_cue_count; ++i) {
    EXPECT_EQ(k_cue_table[i].cue, static_cast<Cue>(i)) << i;
    EXPECT_EQ(&cue_row(static_cast<Cue>(i)), &k_cue_table[i]) << i;
  }
}

TEST(CueTable, EveryFileIsEmbeddedOnceAndOpens) {
  std::set<std::string_view> files;
  for (const CueRow& row : k_cue_table) {
    EXPECT_TRUE(files.insert(row.file).second) << row.file << " names two cues";
    const auto bytes = embedded_cue_bytes(row.file);
    ASSERT_FALSE(bytes.empty()) << row.file << " is not among the embedded sounds";
    EXPECT_EQ(cue_bytes(row.cue).data(), bytes.data()) << row.file;
    EXPECT_TRUE(audio::VorbisSource::open(bytes).has_value()) << row.file;
  }
  EXPECT_TRUE(embedded_cue_bytes("no_such_cue").empty());
}

}  // namespace
}  // namespace tessarine::compute::sound
