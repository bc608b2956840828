// Unlock entries of a level and the sequences the in-game reference builds from the entries a
// player has unlocked: the message archive (newest views first) and the primer pages (in view
// order). Compute thread, when the reference is rebuilt; entry lists are shared and immutable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessarine_translation/document_ids.hpp"

namespace tessarine::compute::world {

// The kinds of unlock entry, each with the document it names.
namespace unlock {
// A colony letter.
struct Message {
  translation::ColonyId id;
  friend bool operator==(const Message&, const Message&) = default;
};
// A primer page.
struct Primer {
  translation::PrimerId id;
  friend bool operator==(const Primer&, const Primer&) = default;
};
// A new game function (or several, when `plural`), documented by `id`.
struct Function {
  translation::FunctionDocId id;
  bool plural = false;
  friend bool operator==(const Function&, const Function&) = default;
};
// A game function that gained return codes.
struct FunctionUpdate {
  translation::FunctionDocId id;
  friend bool operator==(const FunctionUpdate&, const FunctionUpdate&) = default;
};
// Game functions not offered on this level.
struct FunctionUnavailable {
  friend bool operator==(const FunctionUnavailable&, const FunctionUnavailable&) = default;
};
// A colony letter about debugging; archived like a message.
struct Debugging {
  translation::ColonyId id;
  friend bool operator==(const Debugging&, const Debugging&) = default;
};
// Game functions taken away.
struct FunctionLost {
  friend bool operator==(const FunctionLost&, const FunctionLost&) = default;
};
// Game functions given back.
struct FunctionRestored {
  friend bool operator==(const FunctionRestored&, const FunctionRestored&) = default;
};
}  // namespace unlock

// ORDER: Message, Primer, Function, FunctionUpdate, FunctionUnavailable, Debugging,
// FunctionLost, FunctionRestored (values 0 to 7).
using UnlockKind = std::variant<unlock::Message, unlock::Primer, unlock::Function,
                                unlock::FunctionUpdate, unlock::FunctionUnavailable,
                                unlock::Debugging, unlock::FunctionLost, unlock::FunctionRestored>;

// The text form of a kind: its name with its payload ids, "Primer(loops)".
[[nodiscard]] std::string to_string(const UnlockKind& kind);

// One unlock entry: what it unlocks and its lines from the level document.
struct LevelUnlock {
  UnlockKind kind;
  std::string text;

  friend bool operator==(const LevelUnlock&, const LevelUnlock&) = default;
};

// A level's pre-scan or scan entries in document order.
using UnlockList = std::shared_ptr<const std::vector<LevelUnlock>>;

// One entry list as the reference sees it.
struct UnlockListView {
  UnlockList entries;
  std::size_t read = 0;    // entries the player has been shown
  std::size_t total = 0;   // entries revealed while the level's requirement is unmet
  bool satisfied = false;  // the level has no syntax requirement left
};

// The revealed entries of a list: the first `total` while the requirement stands, all after.
[[nodiscard]] std::span<const LevelUnlock> revealed_unlocks(const UnlockListView& view);

// Whether the player has read every revealed entry, so the reference may include the list.
[[nodiscard]] bool unlock_view_read(const UnlockListView& view);

// A piece of the reference: a text and a number (the heading size of a primer page, 0 for
// archive pieces).
struct ReferencePiece {
  std::string text;
  std::uint32_t number = 0;

  friend bool operator==(const ReferencePiece&, const ReferencePiece&) = default;
};

// The documents the reference shows, in the current language: colony letters with their
// placeholders expanded, and primer pages.
struct UnlockTexts {
  std::function<std::string(translation::ColonyId)> colony_markup;
  std::function<std::string(translation::PrimerId)> primer_text;
};

// Separates archived letters.
inline constexpr std::string_view k_archive_rule = "\n---\n";

// The archived letters of the views, last view first, each followed by the rule.
[[nodiscard]] std::vector<ReferencePiece> message_archive(std::span<const UnlockListView> views,
                                                          const UnlockTexts& texts);

// The number a primer page carries: its heading size rounded and clamped to 32 bits when the
// page opens with a heading, else 0.
[[nodiscard]] std::uint32_t primer_heading_number(std::string_view page, float heading_size);

// The primer pages of the views, first view first, produced one at a time. The views and the
// texts must outlive it.
class PrimerPages {
 public:
  PrimerPages(std::span<const UnlockListView> views, float heading_size, const UnlockTexts& texts);

  // The next page, or none when every view has been walked.
  [[nodiscard]] std::optional<ReferencePiece> next();

 private:
  std::span<const UnlockListView> views_;
  float heading_size_;
  const UnlockTexts* texts_;
  std::size_t view_ = 0;
  std::size_t entry_ = 0;
};

// The primer pages of the views, as a lazy sequence.
[[nodiscard]] PrimerPages primer_pages(std::span<const UnlockListView> views, float heading_size,
                                       const UnlockTexts& texts);

}  // namespace tessarine::compute::world
