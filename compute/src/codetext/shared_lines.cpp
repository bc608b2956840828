// Shared line lists and annotation maps of the code entries. Compute thread; copies are read on
// the render thread.
#include "tessarine_compute/codetext/shared_lines.hpp"

#include <atomic>
#include <utility>

namespace tessarine::compute::codetext {
namespace {

// A list made here, kept writable through `own`.
world::ProgramLines make_own(std::vector<std::string> lines, std::vector<std::string>*& own) {
  auto made = std::make_shared<std::vector<std::string>>(std::move(lines));
  own = made.get();
  return made;
}

}  // namespace

const SharedAnnotations& no_annotations() {
  static const SharedAnnotations empty = std::make_shared<const LineAnnotations>();
  return empty;
}

SharedLines::SharedLines() : SharedLines(std::vector<std::string>()) {}

SharedLines::SharedLines(std::vector<std::string> lines)
    : lines_(make_own(std::move(lines), own_)) {}

SharedLines::SharedLines(world::ProgramLines lines)
    : lines_(lines ? std::move(lines) : make_own({}, own_)) {}

std::vector<std::string>& SharedLines::make_mut() {
  if (own_ != nullptr && sole_holder()) return *own_;
  lines_ = make_own(*lines_, own_);
  return *own_;
}

bool same_lines(const SharedLines& lines, const world::ProgramLines& program) {
  if (lines.share() == program) return true;
  if (!program) return lines->empty();
  return *lines == *program;
}

bool SharedLines::sole_holder() const {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer cannot follow the fence below, so its builds copy on every change instead.
  return false;
#else
  if (lines_.use_count() != 1) return false;
  // The count is read relaxed; this pairs with the release of the last other holder, which may
  // have read the list on the render thread just before letting it go.
  std::atomic_thread_fence(std::memory_order_acquire);
  return true;
#endif
}

}  // namespace tessarine::compute::codetext
