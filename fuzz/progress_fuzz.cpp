// Fuzz target for the typed save readers: reads arbitrary bytes as a save document, as the
// settings file and as a bare JSON value, and checks what must hold for every text: a failure
// carries a place inside the text; a success writes back to text that reads as the same record
// and writes to the same bytes again; the settings never name a slot past the third, and read
// setting by setting they keep what the whole-file reader keeps. Deep nesting must fail cleanly,
// not overflow.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fatal.hpp"
#include "progress/json_reader.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"

namespace {

using namespace tessarine::compute::progress;

void check(bool holds, std::string_view what) {
  if (!holds) tessarine::platform::fatal(fmt::format("save reader invariant broken: {}", what));
}

void check_place(const tessarine::compute::ReadError& error, std::string_view text) {
  check(error.line >= 1, "error line counts from 1");
  check(error.column <= text.size(), "error column within the text");
  check(!error.message.empty(), "error without a message");
}

template <class Read, class Write>
void check_round_trip(std::string_view text, Read read, Write write) {
  const auto value = read(text);
  if (!value) {
    check_place(value.error(), text);
    return;
  }
  const std::string written = write(*value);
  const auto again = read(written);
  check(again.has_value(), "written text reads back");
  check(*again == *value, "written text reads back equal");
  check(write(*again) == written, "writing is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  check_round_trip(text, progress_from_json, progress_to_json);
  check_round_trip(text, profiles_from_json, [](const Profiles& profiles) {
    check(profiles.current_profile < k_profile_slots, "current profile names a slot");
    return profiles_to_json(profiles);
  });

  // The settings read setting by setting: never past the third slot, the same as the whole-file
  // reader where that one reads, and only then without a setting defaulted.
  const SettingsRead by_field = read_settings_by_field(text);
  check(by_field.settings.current_profile < k_profile_slots, "kept settings name a slot");
  check(by_field.settings.profiles.empty(), "settings carry no profiles");
  const auto whole = profiles_from_json(text);
  if (whole) {
    check(!by_field.unparsed, "a readable file parses setting by setting");
    check(by_field.settings == *whole, "setting by setting reads what the whole file reads");
  }
  if (!by_field.unparsed && by_field.defaulted.empty()) {
    check(whole.has_value(), "a file with nothing defaulted reads whole");
  }
  if (by_field.unparsed) check_place(*by_field.unparsed, text);

  const auto raw = [](std::string_view json) {
    return read_json_document(json, [](JsonReader& in) {
      std::string out;
      in.read_raw(out);
      return out;
    });
  };
  check_round_trip(text, raw, [](const std::string& compact) { return compact; });
  return 0;
}
