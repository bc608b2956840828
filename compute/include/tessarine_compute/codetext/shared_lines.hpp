// The lines of a code entry's text, shared by the entry, its undo snapshots and the drawing
// copies and changed copy-on-write, and the annotations the run bookkeeping attaches to lines.
// Changed on the compute thread only; copies travel to the render thread with the state, so the
// reference counts are atomic and a shared list is never changed in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tessarine_compute/world/code_map.hpp"

namespace tessarine::compute::codetext {

// Texts shown after the code of a line, by line index.
using LineAnnotations = std::map<std::uint64_t, std::string>;

// Annotations shared with the drawing copies; a change installs a new map.
using SharedAnnotations = std::shared_ptr<const LineAnnotations>;

// The one empty annotation map that entries start with.
[[nodiscard]] const SharedAnnotations& no_annotations();

// A list of lines without line terminators. Copies share the list; `make_mut` gives an unshared
// list, copying it first when another holder still has it.
class SharedLines {
 public:
  // An empty list.
  SharedLines();
  // Takes over `lines`.
  explicit SharedLines(std::vector<std::string> lines);
  // Shares an immutable program (a code map's lines, say); a null pointer gives an empty list.
  SharedLines(
      world::ProgramLines lines);  // NOLINT(google-explicit-constructor): shares, never copies

  // The lines.
  [[nodiscard]] const std::vector<std::string>& get() const { return *lines_; }
  [[nodiscard]] const std::vector<std::string>& operator*() const { return *lines_; }
  [[nodiscard]] const std::vector<std::string>* operator->() const { return lines_.get(); }
  [[nodiscard]] std::size_t size() const { return lines_->size(); }
  [[nodiscard]] const std::string& operator[](std::size_t index) const { return (*lines_)[index]; }

  // The list as an immutable program, shared (for compiling, branches and code maps).
  [[nodiscard]] const world::ProgramLines& share() const { return lines_; }

  // The list to change in place: this holder's alone, copied first when it is shared.
  std::vector<std::string>& make_mut();

  // Whether both hold the very same list.
  [[nodiscard]] bool shares_with(const SharedLines& other) const { return lines_ == other.lines_; }

 private:
  // Whether no other holder (on any thread) shares the list, so it may change in place.
  [[nodiscard]] bool sole_holder() const;

  // Declared first: the constructors set it while they make lines_.
  std::vector<std::string>* own_ = nullptr;  // lines_ as writable, when this side allocated it
  world::ProgramLines lines_;                // never null
};

// Whether `lines` holds the same program as `program`: the very same list without a look,
// otherwise as many lines with equal texts; an absent program holds no lines.
[[nodiscard]] bool same_lines(const SharedLines& lines, const world::ProgramLines& program);

}  // namespace tessarine::compute::codetext
