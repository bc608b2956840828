// RFC 3339 text of UTC instants for the save files. Any thread.
#include "tessarine_compute/progress/rfc3339.hpp"

#include <fmt/format.h>

#include <limits>

#include "platform/duration.hpp"

namespace tessarine::compute::progress {

namespace {

using platform::k_nanos_per_second;

// Converts between UTC instants, held as seconds since 1970-01-01 plus nanoseconds, and their
// text. Formatting goes through clock_of, which splits the seconds into a day count and a time of
// day and turns the day count into a date; parsing walks the text once, checks the ranges and goes
// back through days_from_civil. The nanoseconds count forward from the second, so an instant
// before 1970 has negative seconds and a fraction that is still positive. Leap seconds have no
// place in this count.
constexpr std::int64_t k_seconds_per_day = 86'400;

struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1;
  unsigned day = 1;
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t days_from_civil(CivilDate date) {
  // Years run from March here, which puts the leap day at the very end of a year: 2024-02-29
  // belongs to year 2023.
  const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  // Integer division truncates toward zero, so negative years are shifted to round down. Year -1
  // gives era -1 and year_of_era 399, which keeps the unsigned cast in range.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
  // The fraction yields the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const unsigned day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 400 years hold 146'097 days, and 719'468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 the era is 4 and day_of_era 135'080, so 584'388 + 135'080 - 719'468 = 0.
  return era * 146'097 + static_cast<std::int64_t>(day_of_era) - 719'468;
}

// The date of a day count since 1970-01-01 (the inverse of days_from_civil).
CivilDate civil_from_days(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146'097);
  // Takes the leap days out before dividing by 365. The last term matters only on an era's final
  // day: 146'096 - 100 + 4 - 1 = 145'999 stays in year 399, where 146'000 would give 400.
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Inverts the month formula: day 30 gives 152 / 153 = 0, still March, and day 31 gives 157 / 153
  // = 1, April.
  const unsigned month_from_march = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  date.month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  date.year = static_cast<std::int64_t>(year_of_era) + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned k_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table, so callers must have checked that it is 1 to 12.
  return month == 2 && is_leap_year(year) ? 29 : k_days[month - 1];
}

struct Clock {
  CivilDate date;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

Clock clock_of(UtcDateTime time) {
  std::int64_t days = time.seconds / k_seconds_per_day;
  std::int64_t rest = time.seconds % k_seconds_per_day;
  // The remainder takes the sign of the seconds, so one day is borrowed. Second -1 becomes day -1
  // with 86'399 left: 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += k_seconds_per_day;
    --days;
  }
  Clock clock;
  clock.date = civil_from_days(days);
  clock.hour = static_cast<unsigned>(rest / 3600);
  clock.minute = static_cast<unsigned>(rest / 60 % 60);
  clock.second = static_cast<unsigned>(rest % 60);
  return clock;
}

void append_year(std::string& out, std::int64_t year) {
  if (year >= 0 && year <= 9999) {
    fmt::format_to(std::back_inserter(out), "{:04}", year);
  } else {
    // The sign counts toward the width of five: 10000 is written +10000 and -5 is written -0005.
    fmt::format_to(std::back_inserter(out), "{:+05}", year);
  }
}

// Reads the text form field by field; every failure names the date parser's reason.
class Rfc3339Parser {
 public:
  explicit Rfc3339Parser(std::string_view text) : text_(text) {}

  std::expected<UtcDateTime, std::string> parse() {
    CivilDate date;
    Clock clock;
    std::uint32_t nanos = 0;
    std::int64_t offset_seconds = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned year = 0;
    // The chain stops at the first mismatch, with its reason in error_. Ranges wait until the
    // whole text is read, so month 13 followed by a stray letter reports the letter.
    if (!digits(4, year) || !expect("-") || !digits(2, month) || !expect("-") || !digits(2, day) ||
        !expect("Tt") || !digits(2, clock.hour) || !expect(":") || !digits(2, clock.minute) ||
        !expect(":") || !digits(2, clock.second)) {
      return std::unexpected(error_);
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      std::size_t count = 0;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
        // Digits past the ninth are consumed but dropped, which truncates to nanoseconds and keeps
        // the value within 32 bits.
        if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
        ++count;
        ++pos_;
      }
      if (count == 0) return std::unexpected(pos_ < text_.size() ? k_invalid : k_too_short);
      // Scales a short fraction up to nanoseconds: ".5" reads as 5 and becomes 500'000'000.
      for (; count < 9; ++count) nanos *= 10;
    }
    if (pos_ >= text_.size()) return std::unexpected(k_too_short);
    const char zone = text_[pos_++];
    if (zone == '+' || zone == '-') {
      unsigned hours = 0;
      unsigned minutes = 0;
      if (!digits(2, hours) || !expect(":") || !digits(2, minutes)) return std::unexpected(error_);
      if (hours > 23 || minutes > 59) return std::unexpected(k_out_of_range);
      offset_seconds =
          (zone == '-' ? -1 : 1) * static_cast<std::int64_t>(hours * 3600 + minutes * 60);
    } else if (zone != 'Z' && zone != 'z') {
      return std::unexpected(k_invalid);
    }
    if (pos_ != text_.size()) return std::unexpected(k_trailing);
    date.year = year;
    date.month = month;
    date.day = day;
    // The month test must come before days_in_month, which indexes by it. Second 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(date.year, month) ||
        clock.hour > 23 || clock.minute > 59 || clock.second > 59) {
      return std::unexpected(k_out_of_range);
    }
    // The text gives local time, so the offset is subtracted: 01:00:00+02:00 is 23:00:00 UTC on
    // the day before.
    const std::int64_t seconds = days_from_civil(date) * k_seconds_per_day + clock.hour * 3600 +
                                 clock.minute * 60 + clock.second - offset_seconds;
    return UtcDateTime{seconds, nanos};
  }

 private:
  static constexpr const char* k_too_short = "premature end of input";
  static constexpr const char* k_invalid = "input contains invalid characters";
  static constexpr const char* k_out_of_range = "input is out of range";
  static constexpr const char* k_trailing = "trailing input";

  // Takes exactly `count` digits, leading zeros included. After a failure `value` holds whatever
  // was read so far.
  bool digits(std::size_t count, unsigned& value) {
    value = 0;
    for (std::size_t index = 0; index < count; ++index) {
      if (pos_ >= text_.size()) return failed(k_too_short);
      const char c = text_[pos_];
      if (c < '0' || c > '9') return failed(k_invalid);
      value = value * 10 + static_cast<unsigned>(c - '0');
      ++pos_;
    }
    return true;
  }

  // One character out of `allowed`.
  bool expect(std::string_view allowed) {
    if (pos_ >= text_.size()) return failed(k_too_short);
    if (allowed.find(text_[pos_]) == std::string_view::npos) return failed(k_invalid);
    ++pos_;
    return true;
  }

  bool failed(const char* reason) {
    error_ = reason;
    return false;
  }

  std::string_view text_;
  // Shared by all the reading steps and not reset by parse(), so a parser serves for one parse.
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

UtcDateTime UtcDateTime::now() {
  return from_system_time(std::chrono::system_clock::now());
}

UtcDateTime from_system_time(std::chrono::system_clock::time_point time) {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  std::int64_t seconds = since_epoch / k_nanos_per_second;
  std::int64_t nanos = since_epoch % k_nanos_per_second;
  // Rounds the second down: -0.25 s splits into 0 and -250'000'000, then becomes second -1 with
  // 750'000'000 ns.
  if (nanos < 0) {
    nanos += k_nanos_per_second;
    --seconds;
  }
  return UtcDateTime{seconds, static_cast<std::uint32_t>(nanos)};
}

std::optional<std::chrono::system_clock::time_point> to_system_time(UtcDateTime time) {
  using Nanos = std::chrono::nanoseconds;
  using Duration = std::chrono::system_clock::duration;
  // The clock counts nanoseconds (or coarser) in 64 bits: about 292 years either side of 1970.
  constexpr std::int64_t k_limit = std::numeric_limits<Nanos::rep>::max() / k_nanos_per_second - 1;
  // The limit stops a second short of the 64-bit range, so adding the fraction below cannot
  // overflow.
  if (time.seconds > k_limit || time.seconds < -k_limit) return std::nullopt;
  const Nanos since_epoch{time.seconds * k_nanos_per_second + time.nanos};
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<Duration>(since_epoch));
}

void append_rfc3339(std::string& out, UtcDateTime time) {
  const Clock clock = clock_of(time);
  append_year(out, clock.date.year);
  fmt::format_to(std::back_inserter(out), "-{:02}-{:02}T{:02}:{:02}:{:02}", clock.date.month,
                 clock.date.day, clock.hour, clock.minute, clock.second);
  // Picks the shortest of no, three, six or nine digits that loses nothing: 250'000'000 ns is
  // written .250 and 1'500 ns is written .000001500.
  if (time.nanos == 0) {
    // A whole second carries no fraction.
  } else if (time.nanos % 1'000'000 == 0) {
    fmt::format_to(std::back_inserter(out), ".{:03}", time.nanos / 1'000'000);
  } else if (time.nanos % 1'000 == 0) {
    fmt::format_to(std::back_inserter(out), ".{:06}", time.nanos / 1'000);
  } else {
    fmt::format_to(std::back_inserter(out), ".{:09}", time.nanos);
  }
  out.push_back('Z');
}

std::string format_rfc3339(UtcDateTime time) {
  std::string out;
  append_rfc3339(out, time);
  return out;
}

std::expected<UtcDateTime, std::string> parse_rfc3339(std::string_view text) {
  return Rfc3339Parser(text).parse();
}

// Hyphens stand in for the colons, which Windows does not allow in file names. The fraction is
// dropped, so two instants within one second give the same text.
std::string format_file_time(UtcDateTime time) {
  const Clock clock = clock_of(time);
  std::string out;
  append_year(out, clock.date.year);
  fmt::format_to(std::back_inserter(out), "-{:02}-{:02}T{:02}-{:02}-{:02}", clock.date.month,
                 clock.date.day, clock.hour, clock.minute, clock.second);
  return out;
}

}  // namespace tessarine::compute::progress
