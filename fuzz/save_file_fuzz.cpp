// Fuzz target for a profile file as the game reads it from disk: the gzip member inflated, the
// UTF-8 check, the version check, the migration steps an older document needs and the typed read
// of the result. An input that starts like a gzip member is read as it is; any other input is
// taken as the document text and compressed first, so that mutations of the text reach the
// migrations. A read that works must write back to text that reads again, without migrating, as
// the same profile.
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/fatal.hpp"
#include "progress/gzip.hpp"
#include "progress/io.hpp"
#include "progress/migrate/migrate.hpp"
#include "progress/save_json.hpp"

namespace {

using namespace tessarine::compute::progress;

// The first two bytes of every gzip member.
constexpr std::string_view k_gzip_magic = "\x1f\x8b";

void check(bool holds, std::string_view what) {
  if (!holds) tessarine::platform::fatal(fmt::format("save file invariant broken: {}", what));
}

// Reads `bytes` as the file's content, a buffer at a time, as the game reads the file.
auto read_bytes(std::string_view bytes) {
  return read_save(
      [bytes](std::span<char> buffer) mutable -> std::expected<std::size_t, SaveError> {
        const std::size_t taken = std::min(buffer.size(), bytes.size());
        std::memcpy(buffer.data(), bytes.data(), taken);
        bytes.remove_prefix(taken);
        return taken;
      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string compressed;
  if (!bytes.starts_with(k_gzip_magic)) {
    compressed = gzip_compress(bytes);
    bytes = compressed;
  }
  const auto save = read_bytes(bytes);
  if (!save) {
    check(!save.error().message.empty(), "a failed read says why");
    return 0;
  }
  check(save->progress.version == migrate::k_current_version, "a read profile is current");

  const std::string written = progress_to_json(save->progress);
  const auto again = read_bytes(gzip_compress(written));
  check(again.has_value(), "a written profile reads again");
  check(!again->migrated, "a written profile needs no migration");
  check(again->progress == save->progress, "a written profile reads back the same");
  check(progress_to_json(again->progress) == written, "writing a profile is stable");
  return 0;
}
