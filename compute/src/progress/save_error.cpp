// Error values of the save files. Any thread.
#include "progress/save_error.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <iterator>
#include <system_error>

namespace tessarine::compute::progress {

namespace {

// The kinds' names as the detailed description gives them. ORDER: SaveErrorKind.
constexpr std::string_view k_save_error_kind_names[] = {
    "Io", "Gzip", "Text", "Document", "Held", "NewerVersion", "NotPlainFile"};
// SaveError::other indexes the names by kind. This stops the build when the number of names and
// the kinds up to NotPlainFile, taken as the last, drift apart.
static_assert(std::size(k_save_error_kind_names) ==
              static_cast<std::size_t>(SaveErrorKind::NotPlainFile) + 1);

}  // namespace

// Names an errno value for the detailed description. EACCES and EPERM share one name, and a code
// not listed becomes "Other"; the number itself still appears in the detail text.
std::string_view errno_kind_name(int code) {
  switch (code) {
    case ENOENT:
      return "NotFound";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case EEXIST:
      return "AlreadyExists";
    case EISDIR:
      return "IsADirectory";
    case ENOTDIR:
      return "NotADirectory";
    case ENOSPC:
      return "StorageFull";
    case EROFS:
      return "ReadOnlyFilesystem";
    case EINTR:
      return "Interrupted";
    case EINVAL:
      return "InvalidInput";
    case EIO:
      return "InputOutput";
    case ENOTSUP:
      return "Unsupported";
    default:
      return "Other";
  }
}

// Keeps two texts: `message` for plain wording, ending in "(os error N)", and `detail` with the
// kind, code and reason. Only ENOENT sets not_found, so callers can tell a missing file without
// reading text.
SaveError SaveError::from_errno(int code) {
  std::string reason = std::system_category().message(code);
  SaveError error;
  error.kind = SaveErrorKind::Io;
  error.detail = fmt::format("Io {{ kind: {}, code: {}, message: \"{}\" }}", errno_kind_name(code),
                             code, reason);
  error.message = fmt::format("{} (os error {})", reason, code);
  error.not_found = code == ENOENT;
  return error;
}

SaveError SaveError::write_zero() {
  SaveError error;
  error.kind = SaveErrorKind::Io;
  error.message = "failed to write whole buffer";
  error.detail = "Io { kind: WriteZero, message: \"failed to write whole buffer\" }";
  return error;
}

SaveError SaveError::other(SaveErrorKind kind, std::string message) {
  SaveError error;
  error.kind = kind;
  // Built before `message` is moved from below; {:?} quotes and escapes it.
  error.detail =
      fmt::format("{}({:?})", k_save_error_kind_names[static_cast<std::size_t>(kind)], message);
  error.message = std::move(message);
  return error;
}

SaveError SaveError::not_plain_file(std::string_view what) {
  SaveError error =
      other(SaveErrorKind::NotPlainFile, fmt::format("not a plain file but {}", what));
  // Replaces the detail from other() with an Io wording, while `kind` stays NotPlainFile.
  error.detail = fmt::format("Io {{ kind: NotAPlainFile, message: {:?} }}", error.message);
  return error;
}

std::string quoted(const std::filesystem::path& path) {
  return fmt::format("\"{}\"", path.string());
}

SaveError SaveError::at(std::string_view action, const std::filesystem::path& path) && {
  // The first place recorded wins, so an outer caller adding its own leaves the innermost one
  // standing. The && means calling it on a temporary or a moved error.
  if (place.empty()) place = fmt::format("{} {}", action, quoted(path));
  return std::move(*this);
}

std::string SaveError::located() const {
  return place.empty() ? message : fmt::format("{}; {}", message, place);
}

std::string SaveError::described() const {
  return place.empty() ? detail : fmt::format("{}; {}", detail, place);
}

}  // namespace tessarine::compute::progress
