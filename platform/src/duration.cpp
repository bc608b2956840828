// The log form of time spans. Any thread.
#include "platform/duration.hpp"

#include <fmt/format.h>

namespace tessarine::platform {

std::string format_duration(Duration span) {
  // The whole part in the chosen unit, the rest below it, and how many nanoseconds one unit
  // of the rest holds at its first digit.
  std::uint64_t whole = 0;
  std::uint64_t rest = 0;
  std::uint64_t first_digit = 0;
  const char* unit = "ns";
  if (span.secs > 0) {
    whole = span.secs;
    rest = span.nanos;
    first_digit = 100'000'000;
    unit = "s";
  } else if (span.nanos >= 1'000'000) {
    whole = span.nanos / 1'000'000;
    rest = span.nanos % 1'000'000;
    first_digit = 100'000;
    unit = "ms";
  } else if (span.nanos >= 1'000) {
    whole = span.nanos / 1'000;
    rest = span.nanos % 1'000;
    first_digit = 100;
    unit = "µs";
  } else {
    whole = span.nanos;
  }
  std::string text = fmt::format("{}", whole);
  if (rest != 0) {
    text += '.';
    for (std::uint64_t digit = first_digit; rest != 0 && digit != 0; digit /= 10) {
      text += static_cast<char>('0' + rest / digit);
      rest %= digit;
    }
  }
  return text + unit;
}

}  // namespace tessarine::platform
