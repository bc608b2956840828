// Helpers shared by the code editor's tests: a clock that tests move by hand, entries built
// from lines with a caret and selection, and the rewrite of a case's letters into multi-byte
// characters so that every case also runs where characters and bytes differ. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "codeinput/entry/text_entry.hpp"

namespace tessarine::compute::codeinput {

inline void PrintTo(const codetext::Position& p, std::ostream* out) {
  *out << "(col " << p.col << ", line " << p.line << ")";
}

inline void PrintTo(const codetext::Selection& s, std::ostream* out) {
  *out << "[";
  PrintTo(s.start, out);
  *out << " .. ";
  PrintTo(s.end, out);
  *out << ")";
}

namespace test_support {

using Lines = std::vector<std::string>;

// A window point in normalised device coordinates, as pointer input carries it.
struct Point {
  float x = 0.0F;
  float y = 0.0F;
};

// A monotonic clock that only moves when told; copies of its source read the same time.
class ManualClock {
 public:
  [[nodiscard]] EditClockSource source() const {
    return [now = now_] { return *now; };
  }
  void advance(std::chrono::nanoseconds by) { *now_ += by; }
  [[nodiscard]] EditorClock::time_point now() const { return *now_; }

 private:
  std::shared_ptr<EditorClock::time_point> now_ =
      std::make_shared<EditorClock::time_point>(std::chrono::hours(1000));
};

// The capital letters of a case stand for letters; this table gives each a multi-byte twin of
// the same character class (all alphabetic), two to four bytes long.
inline std::string to_multibyte(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case 'A':
        out += "ä";
        break;  // 2 bytes
      case 'B':
        out += "β";
        break;  // 2 bytes
      case 'C':
        out += "ḃ";
        break;  // 3 bytes
      case 'D':
        out += "𐐀";
        break;  // 4 bytes
      case 'E':
        out += "é";
        break;
      case 'X':
        out += "ξ";
        break;
      case 'Y':
        out += "ж";
        break;
      case 'Z':
        out += "ü";
        break;
      default:
        out += c;
    }
  }
  return out;
}

inline Lines to_multibyte(const Lines& lines) {
  Lines out;
  for (const auto& line : lines) out.push_back(to_multibyte(line));
  return out;
}

// Whether a case runs with its letters as written or as their multi-byte twins.
enum class Letters { Ascii, Multibyte };

inline Lines spelled(const Lines& lines, Letters letters) {
  return letters == Letters::Ascii ? lines : to_multibyte(lines);
}

// Both spellings, for loops over a case table.
inline constexpr Letters k_both_spellings[] = {Letters::Ascii, Letters::Multibyte};

// How long a test that polls a real run waits: long enough that a loaded sanitizer build never
// runs out; only a broken run takes this long.
inline constexpr std::chrono::seconds k_run_patience{20};
// Between two polls of a test that waits for a run.
inline constexpr std::chrono::microseconds k_poll_gap{200};

// The game function of an exact signature, which the test knows to exist.
inline robo_api::Api api(std::string_view signature) {
  return robo_api::api_by_signature_text(signature).value();
}

// An entry holding `lines` with the caret and selection given, on `clock`.
inline TextEntry make_entry(const ManualClock& clock, const Lines& lines,
                            codetext::Position cursor = {},
                            std::optional<codetext::Selection> selection = std::nullopt) {
  TextEntry entry(clock.source());
  entry.set_lines(codetext::SharedLines(lines));
  entry.cursor = cursor;
  entry.selection = selection;
  return entry;
}

}  // namespace test_support
}  // namespace tessarine::compute::codeinput
