// Fuzz target for a profile file as the game reads it from disk: the gzip member inflated, the
// UTF-8 check, the version check, the migration steps an older document needs and the typed read
// of the result. The input's last three bytes say how the file is read, the rest is the file:
//
//   input   := file chunk fail_low fail_high
//   chunk   := a byte: 0 hands the reader as much as it asks for, n hands it at most n bytes a read
//   fail    := a little-endian 16-bit offset: the first read once that many bytes were handed over
//              fails (0xFFFF: no read fails), as a disk error partway through the file would
//
// A file that starts like a gzip member is read as it is; any other is taken as the document
// text and compressed first, so that mutations of the text reach the migrations. A read that
// fails must fail the load with its own error; a load that works must write back to text that
// reads again, without migrating, as the same profile.
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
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

// The bytes at the input's end that say how the file is read.
constexpr std::size_t k_control_bytes = 3;

// The failure offset that means no read fails.
constexpr std::uint16_t k_never_fails = 0xFFFF;

void check(bool holds, std::string_view what) {
  if (!holds) tessarine::platform::fatal(fmt::format("save file invariant broken: {}", what));
}

// How the file's bytes reach the reader.
struct ReadPlan {
  std::size_t chunk = 0;  // 0: as many as asked
  std::uint16_t fail_at = k_never_fails;
};

// Reads `bytes` as the file's content through `plan`, as the game reads the file a buffer at a
// time; `failed` tells whether the plan's failing read came.
auto read_bytes(std::string_view bytes, ReadPlan plan, bool& failed) {
  std::size_t handed = 0;
  failed = false;
  return read_save([&](std::span<char> buffer) -> std::expected<std::size_t, SaveError> {
    if (plan.fail_at != k_never_fails && handed >= plan.fail_at) {
      failed = true;
      return std::unexpected(SaveError::from_errno(EIO));
    }
    std::size_t taken = std::min(buffer.size(), bytes.size());
    if (plan.chunk > 0) taken = std::min(taken, plan.chunk);
    if (plan.fail_at != k_never_fails) taken = std::min<std::size_t>(taken, plan.fail_at - handed);
    std::memcpy(buffer.data(), bytes.data(), taken);
    bytes.remove_prefix(taken);
    handed += taken;
    return taken;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < k_control_bytes) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size - k_control_bytes);
  const std::uint8_t* control = data + size - k_control_bytes;
  const ReadPlan plan{control[0], static_cast<std::uint16_t>(control[1] | (control[2] << 8))};
  std::string compressed;
  if (!bytes.starts_with(k_gzip_magic)) {
    compressed = gzip_compress(bytes);
    bytes = compressed;
  }
  bool failed = false;
  const auto save = read_bytes(bytes, plan, failed);
  if (failed) {
    check(!save.has_value(), "a failed read fails the load");
    check(save.error().kind == SaveErrorKind::Io, "a failed read is told as one");
  }
  if (!save) {
    check(!save.error().message.empty(), "a failed read says why");
    if (save.error().kind == SaveErrorKind::NewerVersion) {
      check(save.error().message.starts_with("written by a newer version of the game"),
            "a newer save says so");
    }
    return 0;
  }
  check(save->progress.version == migrate::k_current_version, "a read profile is current");

  // Read back in the same chunks, but without a failure: chunking changes nothing read.
  const std::string written = progress_to_json(save->progress);
  bool failed_again = false;
  const auto again = read_bytes(gzip_compress(written), {plan.chunk, k_never_fails}, failed_again);
  check(again.has_value(), "a written profile reads again");
  check(!again->migrated, "a written profile needs no migration");
  check(again->progress == save->progress, "a written profile reads back the same");
  check(progress_to_json(again->progress) == written, "writing a profile is stable");
  return 0;
}
