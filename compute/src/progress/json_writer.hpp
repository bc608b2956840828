// The compact JSON writer of the save files: no white space between tokens, members in the
// order the caller writes them, and one fixed string escaping, so the same record always gives
// the same bytes. Any thread; a writer is a plain value appending to its caller's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessarine::compute::progress {

// Appends `text` as a JSON string: quote and backslash escaped, the short escapes for
// backspace, tab, line feed, form feed and carriage return, other control characters as
// \u00xx with lower-case digits, everything else (non-ASCII included) as its bytes.
void append_json_string(std::string& out, std::string_view text);

// Appends JSON values to a text, putting the commas between members and elements itself.
class JsonWriter {
 public:
  // A writer appending to `out`, which must outlive it.
  explicit JsonWriter(std::string& out) : out_(out) {}

  // Opens an object.
  void begin_object();
  // Closes the innermost object.
  void end_object();
  // Opens an array.
  void begin_array();
  // Closes the innermost array.
  void end_array();
  // Starts a member; its value follows.
  void key(std::string_view name);

  // Scalars.
  void string(std::string_view text);
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  void boolean(bool value);
  void null();
  // A value that is already compact JSON text.
  void raw(std::string_view json);

 private:
  void separate();

  std::string& out_;
  bool after_value_ = false;  // a value was just completed, so the next one needs a comma
};

}  // namespace tessarine::compute::progress
