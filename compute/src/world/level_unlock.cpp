// Revealed unlock entries, the message archive and the primer pages. Compute thread.
#include "tessarine_compute/world/level_unlock.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/fatal.hpp"

namespace tessarine::compute::world {

// Names unlock entries as text and gathers the revealed ones into reference pieces. What counts as
// revealed is decided in revealed_unlocks alone, and the read check, the message archive and the
// primer pages all go through it, so they agree on it. The archive is built in one go, while
// primer pages are handed out one per call by a cursor over views and entries. Both take their
// wording from UnlockTexts.
std::string to_string(const UnlockKind& kind) {
  using translation::id_text;
  return std::visit(
      [](const auto& entry) -> std::string {
        using Entry = std::decay_t<decltype(entry)>;
        if constexpr (std::is_same_v<Entry, unlock::Message>) {
          return fmt::format("Message({})", id_text(entry.id));
        } else if constexpr (std::is_same_v<Entry, unlock::Primer>) {
          return fmt::format("Primer({})", id_text(entry.id));
        } else if constexpr (std::is_same_v<Entry, unlock::Function>) {
          return fmt::format("Function({}, {})", id_text(entry.id), entry.plural);
        } else if constexpr (std::is_same_v<Entry, unlock::FunctionUpdate>) {
          return fmt::format("FunctionUpdate({})", id_text(entry.id));
        } else if constexpr (std::is_same_v<Entry, unlock::FunctionUnavailable>) {
          return "FunctionUnavailable";
        } else if constexpr (std::is_same_v<Entry, unlock::Debugging>) {
          return fmt::format("Debugging({})", id_text(entry.id));
        } else if constexpr (std::is_same_v<Entry, unlock::FunctionLost>) {
          return "FunctionLost";
        } else {
          // Catches whatever kind has no branch above, so a newly added kind would print this name
          // until it gets its own.
          return "FunctionRestored";
        }
      },
      kind);
}

std::span<const LevelUnlock> revealed_unlocks(const UnlockListView& view) {
  if (!view.entries) {
    return {};
  }
  const std::span<const LevelUnlock> all(*view.entries);
  // A satisfied list shows everything, whatever its total says, so the total is checked only after
  // this.
  if (view.satisfied) {
    return all;
  }
  // Taking the first `total` entries of a shorter span would be undefined behaviour, so a total
  // that is too large stops the program instead.
  if (view.total > all.size()) {
    platform::fatal(
        fmt::format("unlock total {} beyond the {} entries of the list", view.total, all.size()));
  }
  return all.first(view.total);
}

bool unlock_view_read(const UnlockListView& view) {
  // A view with nothing revealed counts as read. With 3 read of a total of 3 in a list of 5, the
  // view is read, but becomes unread once satisfied reveals all 5.
  return view.read >= revealed_unlocks(view).size();
}

std::vector<ReferencePiece> message_archive(std::span<const UnlockListView> views,
                                            const UnlockTexts& texts) {
  std::vector<ReferencePiece> pieces;
  // Views are taken last to first, but entries within a view keep their order: views {A, B} and
  // {C} give C, A, B, each followed by the rule.
  for (auto view = views.rbegin(); view != views.rend(); ++view) {
    for (const LevelUnlock& entry : revealed_unlocks(*view)) {
      std::optional<translation::ColonyId> letter;
      if (const auto* message = std::get_if<unlock::Message>(&entry.kind)) {
        letter = message->id;
      } else if (const auto* debugging = std::get_if<unlock::Debugging>(&entry.kind)) {
        letter = debugging->id;
      }
      if (letter) {
        pieces.push_back({texts.colony_markup(*letter), 0});
        pieces.push_back({std::string(k_archive_rule), 0});
      }
    }
  }
  return pieces;
}

std::uint32_t primer_heading_number(std::string_view page, float heading_size) {
  if (!page.starts_with("# ")) {
    return 0;
  }
  const double rounded = std::round(static_cast<double>(heading_size));
  // Converting NaN or a negative number to an unsigned integer is undefined, so these leave first.
  // A size of 0.4 rounds to 0 and ends here too; 24.6 goes on as 25.
  if (std::isnan(rounded) || rounded <= 0.0) {
    return 0;
  }
  constexpr double k_largest = std::numeric_limits<std::uint32_t>::max();
  // Clamps before the cast, which is undefined for values out of range; infinity ends up here.
  return rounded >= k_largest ? std::numeric_limits<std::uint32_t>::max()
                              : static_cast<std::uint32_t>(rounded);
}

PrimerPages::PrimerPages(std::span<const UnlockListView> views, float heading_size,
                         const UnlockTexts& texts)
    : views_(views), heading_size_(heading_size), texts_(&texts) {}

// Resumes where the last call stopped: entry_ has already moved past the returned entry, and both
// positions survive between calls. Once the views run out, each further call gives none.
std::optional<ReferencePiece> PrimerPages::next() {
  while (view_ < views_.size()) {
    const std::span<const LevelUnlock> entries = revealed_unlocks(views_[view_]);
    while (entry_ < entries.size()) {
      const LevelUnlock& entry = entries[entry_++];
      if (const auto* primer = std::get_if<unlock::Primer>(&entry.kind)) {
        std::string page = texts_->primer_text(primer->id);
        // Reads the page, so it must come before the page is moved into the piece.
        const std::uint32_t number = primer_heading_number(page, heading_size_);
        return ReferencePiece{std::move(page), number};
      }
    }
    ++view_;
    // The entry position belongs to one view; kept, it would skip the first entries of the next.
    entry_ = 0;
  }
  return std::nullopt;
}

PrimerPages primer_pages(std::span<const UnlockListView> views, float heading_size,
                         const UnlockTexts& texts) {
  return PrimerPages(views, heading_size, texts);
}

}  // namespace tessarine::compute::world
