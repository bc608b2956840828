// The error value of reading and writing save files: what went wrong in two texts, one for the
// error log and one, naming the kind of failure, for the load warning. Any thread: plain values.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessarine::compute::progress {

// Where a save file operation failed. ORDER: k_save_error_kind_names in save_error.cpp.
enum class SaveErrorKind : unsigned char {
  Io,            // the operating system refused a file operation
  Gzip,          // the compressed stream is damaged or could not be produced
  Text,          // the decompressed bytes are not UTF-8, or too many
  Document,      // the save document could not be read or migrated
  Held,          // the slot file is kept unchanged for this run (its backup could not be made)
  NewerVersion,  // a newer game wrote the document: this one cannot read it, nor overwrite it
  NotPlainFile,  // the name is taken by a folder, FIFO, device or socket: never opened to read
};

// One failed save file operation.
struct SaveError {
  SaveErrorKind kind = SaveErrorKind::Io;
  std::string message;     // the display text: for system errors "{reason} (os error {code})"
  std::string detail;      // the detailed description; names the system error kind, e.g. NotFound
  bool not_found = false;  // a missing file or folder
  std::string place;       // what was being done to which file or folder: `writing "/x/0.save"`

  // A system error with the code `code` (an errno value).
  [[nodiscard]] static SaveError from_errno(int code);
  // A write that the system accepted no byte of, without an error code: taken as a failure, so
  // a file system that keeps answering so cannot hold the writer in a loop.
  [[nodiscard]] static SaveError write_zero();
  // An error of another kind with one text for both purposes.
  [[nodiscard]] static SaveError other(SaveErrorKind kind, std::string message);
  // A name that is no plain file, `what` saying what it is instead ("a FIFO").
  [[nodiscard]] static SaveError not_plain_file(std::string_view what);

  // The same error, naming what was being done (a verb such as "writing") and to which file or
  // folder, unless it names a place already.
  [[nodiscard]] SaveError at(std::string_view action, const std::filesystem::path& path) &&;
  // The display text followed by the place, for reports that must say which file failed.
  [[nodiscard]] std::string located() const;
  // The detailed description followed by the place, for the load warning.
  [[nodiscard]] std::string described() const;
};

// `"/x/0.save"`: a path as error texts quote it.
[[nodiscard]] std::string quoted(const std::filesystem::path& path);

// The upper camel case name of a system error kind, e.g. NotFound or PermissionDenied.
[[nodiscard]] std::string_view errno_kind_name(int code);

}  // namespace tessarine::compute::progress
