// The error value of reading and writing save files: what went wrong in two texts, one for the
// error log and one, naming the kind of failure, for the load warning. Any thread: plain values.
#pragma once

#include <string>
#include <string_view>

namespace tessarine::compute::progress {

// Where a save file operation failed.
enum class SaveErrorKind : unsigned char {
  Io,        // the operating system refused a file operation
  Gzip,      // the compressed stream is damaged or could not be produced
  Text,      // the decompressed bytes are not UTF-8, or too many
  Document,  // the save document could not be read or migrated
  Held,      // the slot file is kept unchanged for this run (its backup could not be made)
};

// One failed save file operation.
struct SaveError {
  SaveErrorKind kind = SaveErrorKind::Io;
  std::string message;     // the display text: for system errors "{reason} (os error {code})"
  std::string detail;      // the detailed description; names the system error kind, e.g. NotFound
  bool not_found = false;  // a missing file or folder

  // A system error with the code `code` (an errno value).
  [[nodiscard]] static SaveError from_errno(int code);
  // An error of another kind with one text for both purposes.
  [[nodiscard]] static SaveError other(SaveErrorKind kind, std::string message);
};

// The upper camel case name of a system error kind, e.g. NotFound or PermissionDenied.
[[nodiscard]] std::string_view errno_kind_name(int code);

}  // namespace tessarine::compute::progress
