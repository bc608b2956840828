// Copying the live game into the settings and the current profile, the saved form of the
// editor's branch list, and the reset of records whose level design changed. Compute thread.
#include "tessarine_compute/progress/sync.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/progress/completions.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/progress/savable.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "world/hashing.hpp"

namespace tessarine::compute::progress {
namespace {

// The digest length of an old branch's name: short enough to read, long enough to tell a few
// programs apart.
constexpr std::size_t k_old_branch_digest_bytes = 4;

// A null program reads as an empty one. The fallback is static because the function returns a
// reference, which must outlive the call.
const std::vector<std::string>& lines_of(const world::ProgramLines& lines) {
  static const std::vector<std::string> k_none;
  return lines ? *lines : k_none;
}

// Whether `solutions` holds every program of `code`, kind by kind, line by line.
bool solutions_hold(const world::CodeMap& solutions, const world::CodeMap& code) {
  // Kinds that only `solutions` has are ignored, and a `code` without kinds counts as held. A kind
  // missing from `solutions` fails the test even if its program here has no lines, while a null
  // and an empty program under the same kind count as equal.
  return std::ranges::all_of(code, [&](const auto& entry) {
    const auto found = solutions.find(entry.first);
    return found != solutions.end() &&
           (found->second == entry.second || lines_of(found->second) == lines_of(entry.second));
  });
}

// Keeps a best program as a user branch without a completion. A branch of the same name with
// the same program is replaced; one with another program keeps its name, and this one takes
// the first free suffixed name.
void keep_as_old_branch(UserBranches& branches, const world::SharedCodeMap& code) {
  // Null code is digested as a program with no lines, so it still gets a well-formed name.
  static const world::CodeMap k_empty;
  const std::string base = old_branch_name(program_digest(code ? *code : k_empty));
  world::SharedText name(base);
  // The names tried are the base, then base-2, base-3 and so on; the suffix starts at 2 because
  // the bare name is the first. If the base and base-2 hold other programs, base-3 is taken. The
  // loop ends because the map is finite.
  for (std::uint64_t suffix = 2;; ++suffix) {
    const auto found = branches.find(name);
    if (found == branches.end() || world::same_code(found->second.code, code)) break;
    name = world::SharedText(fmt::format("{}-{}", base, suffix));
  }
  // Assigning over a branch with the same program also drops the completion that branch had.
  branches.insert_or_assign(name, SavableUserBranch{name, code, std::nullopt});
}

// An empty list counts as succeeded, so a level without dark stages is judged by its ordinary
// stages alone. The stage pointers must not be null.
bool all_succeeded(const std::vector<world::SharedStage>& stages) {
  return std::ranges::all_of(stages, [](const world::SharedStage& stage) {
    return stage->outcome == world::StageOutcome::Success;
  });
}

// Only the program and the uploaded flag of each entry are compared, so a change in any other
// field does not cause the saved scores to be rewritten. Every live upload state other than
// Uploaded is saved as not uploaded and compares that way here.
bool best_scores_differ(const world::BestScores& live, const SavableBestScores& saved) {
  const std::pair<const world::UploadAwareCompletedInfo*, const SavableUploadAwareCompletedInfo*>
      entries[] = {
          {&live.tu, &saved.tu}, {&live.solution, &saved.solution}, {&live.run, &saved.run}};
  return std::ranges::any_of(entries, [](const auto& entry) {
    const auto& [own, kept] = entry;
    return !world::same_code(own->code, kept->code) ||
           (own->uploaded == world::UploadState::Uploaded) != kept->uploaded;
  });
}

std::optional<SavableCompletedInfo> saved_info(const std::optional<world::CompletedInfo>& info,
                                               const world::Now& now) {
  if (!info) return std::nullopt;
  return SavableCompletedInfo::from_info(*info, now);
}

// The branches, the current branch and the programs of the editor.
void sync_editor(LevelProgress& record, const LiveEditor& editor, const world::Now& now) {
  // An editor without code is handled as one with no programs: the current branch is then saved
  // empty and the stored solutions stay as they are.
  static const world::CodeMap k_no_code;
  const world::CodeMap& code = editor.code != nullptr ? *editor.code : k_no_code;

  // The list is replaced whole, so a branch that is gone from the editor also leaves the record.
  record.user_branches = collect_saved_branches(editor.branches, now);
  const std::optional<LiveUserBranch>& current = editor.current;
  if (current) {
    record.current_user_branch = current->name;
    // This must follow the line that rebuilds the list: the current branch's entry then carries
    // the code now in the editor, even if the list had an older program under that name. The code
    // is copied into a map of its own, so later edits do not reach the saved branch.
    record.user_branches.insert_or_assign(
        current->name,
        SavableUserBranch{current->name, std::make_shared<const world::CodeMap>(code),
                          saved_info(current->info, now)});
  } else {
    record.current_user_branch.reset();
  }
  // Kinds are merged one by one, so a kind the editor does not hold now keeps its last saved
  // program.
  for (const auto& [kind, lines] : code) record.solutions.insert_or_assign(kind, lines);
}

// What the world holds about the current level.
void sync_level(LevelProgress& record, const world::Level& level, const world::Now& now) {
  // Success and the cheesed mark are only ever raised here, so replaying a level without finishing
  // it does not take them back. Success is cleared in reset_changed_design.
  if (all_succeeded(level.stages) && all_succeeded(level.dark_stages)) record.succeeded = true;
  const bool requirements_met = !level.requirement.has_value();
  if (level.cheesed && requirements_met) record.cheesed = true;

  // With a saved time that converts to 100.0, a live completion at 100.4 is taken for the restored
  // one and leaves the record alone, while one at 100.6 replaces it.
  if (level.completed_info) {
    // A completion restored from the record comes back within a millisecond of the saved time;
    // only a later one is new.
    const bool newer = !record.completed_info ||
                       level.completed_info->completed >
                           process_time_from_utc(record.completed_info->completed, now) + 0.5;
    if (newer) record.completed_info = SavableCompletedInfo::from_info(*level.completed_info, now);
  }

  if (level.best_scores &&
      (!record.best_scores || best_scores_differ(*level.best_scores, *record.best_scores))) {
    record.best_scores = SavableBestScores::from_best_scores(*level.best_scores, now);
  }

  // In any other state of the summary the record keeps the one it received last.
  if (const auto* received = std::get_if<world::StatSummaryReceived>(&level.stat_summary)) {
    const SharedStatSummaries& own = record.stat_summary;
    // Equal contents under another pointer leave the record's own object in place. The received
    // summaries must not be null, as they are dereferenced once the record has some.
    if (!own || (own != received->summaries && *own != *received->summaries)) {
      record.stat_summary = received->summaries;
    }
  }

  record.satisfied_requirements = requirements_met;
  // Only a record without a hash gets one here. Overwriting an existing hash would hide a design
  // change from the comparison at the end of update_from_world, and the old results would stay.
  if (!record.design_hash) record.design_hash = level.design_hash.str();
  record.pre_scans_read = level.pre_scans_read;
  record.scans_read = level.scans_read;
  record.total_pre_scans = level.pre_scan_unlocks->size();
  record.total_scans = level.unlocks->size();
  record.solve = level.solve;
}

// The result points into `levels` and is valid only as long as that storage; it is null when no
// level has the id.
const world::Level* find_level(std::span<const world::Level> levels, std::string_view id) {
  const auto found =
      std::ranges::find_if(levels, [id](const world::Level& level) { return level.id == id; });
  return found == levels.end() ? nullptr : &*found;
}

}  // namespace

// Branches are keyed by name, so of two with the same name the later one is kept.
UserBranches collect_saved_branches(std::span<const LiveUserBranch> branches,
                                    const world::Now& now) {
  UserBranches saved;
  for (const LiveUserBranch& user : branches) {
    saved.insert_or_assign(user.name,
                           SavableUserBranch{user.name, user.code, saved_info(user.info, now)});
  }
  return saved;
}

std::array<std::uint8_t, 4> program_digest(const world::CodeMap& code) {
  // The digest length must stay equal to the size of the returned array, since copy_n below takes
  // that many bytes without a check.
  world::Blake2s hasher(k_old_branch_digest_bytes);
  // Lines are hashed back to back, without their kind or a line break, so "ab", "c" gives the same
  // digest as "a", "bc". The suffixes in keep_as_old_branch keep such programs apart.
  for (const auto& [kind, lines] : code) {
    for (const std::string& line : lines_of(lines)) hasher.update(std::string_view(line));
  }
  const std::vector<std::uint8_t> digest = hasher.digest();
  std::array<std::uint8_t, 4> bytes{};
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  return bytes;
}

// Bytes are written without zero padding: 1, 10, 255, 0 becomes "old-1aff0". Padding them would
// change the names under which keep_as_old_branch finds branches it saved before.
std::string old_branch_name(std::span<const std::uint8_t, 4> digest) {
  return fmt::format("old-{:x}{:x}{:x}{:x}", unsigned{digest[0]}, unsigned{digest[1]},
                     unsigned{digest[2]}, unsigned{digest[3]});
}

// Clears the results earned on the old design but keeps the player's work: the solutions and the
// branches' programs stay, and best programs found nowhere in the solutions become branches.
// Storing the new hash first thing means the next comparison finds no change and does not reset
// again.
void reset_changed_design(LevelProgress& record, const world::SharedText& design_hash) {
  record.design_hash = design_hash.str();
  record.completed_info.reset();
  record.succeeded = false;
  record.stat_summary.reset();
  // The scores are moved out before the record's are cleared, because the loop below still needs
  // their programs.
  const std::optional<SavableBestScores> best = std::exchange(record.best_scores, std::nullopt);
  if (best) {
    // When several entries share one program, the later ones find the branch just made and replace
    // it, so a single branch results.
    for (const SavableUploadAwareCompletedInfo* entry : {&best->tu, &best->solution, &best->run}) {
      // The player still has this program (an entry without one has nothing to lose).
      if (!entry->code || solutions_hold(record.solutions, *entry->code)) continue;
      keep_as_old_branch(record.user_branches, entry->code);
    }
  }
  // Completions of the branches belong to the old design too; the branches themselves stay.
  for (auto& [name, branch] : record.user_branches) branch.info.reset();
}

// Copies settings first, then the current profile and the record of its current level, and last
// checks every record of that profile for a changed design. Returns true when at least one record
// was reset.
bool Progress::update_from_world(Profiles& profiles, const LiveGame& live) {
  const LiveSettings& settings = live.settings;
  profiles.settings = settings.saved;
  // A muted game keeps the volumes it will return to, never zero.
  if (settings.volumes_before_mute) profiles.settings.volumes = *settings.volumes_before_mute;

  // Both checks end the program before the indexing below: the profile index has no fallback, and
  // the fallback to the first level needs at least one level.
  if (profiles.current_profile >= profiles.profiles.size()) {
    platform::fatal(fmt::format("index out of range: current profile {} of {} loaded",
                                profiles.current_profile, profiles.profiles.size()));
  }
  Progress& progress = profiles.profiles[profiles.current_profile];
  if (live.levels.empty()) platform::fatal("World has no levels");
  const world::Level& level =
      live.current_level < live.levels.size() ? live.levels[live.current_level] : live.levels[0];

  const LiveProfile& own = live.profile;
  progress.choices = own.choices;
  if (!progress.current_level_id || *progress.current_level_id != level.id.view()) {
    progress.current_level_id = level.id.str();
  }
  static const std::set<Overlay> k_no_overlays;
  const std::set<Overlay>& shown =
      own.shown_overlays != nullptr ? *own.shown_overlays : k_no_overlays;
  if (progress.shown_overlays != shown) progress.shown_overlays = shown;
  progress.current_overlay = own.current_overlay;
  progress.preferred_world_speed = own.world_speed;
  progress.viewing_facility = own.viewing_facility;
  progress.seen_vault_cutaway = own.seen_vault_cutaway;

  // The sync must come before the design check. The reset then compares best programs with the
  // solutions now in the editor, and sync_level cannot put back a completion that the reset has
  // just cleared.
  LevelProgress& record = progress.level_mut(level.id.view());
  sync_editor(record, live.editor, live.now);
  sync_level(record, level, live.now);

  bool reset = false;
  for (LevelProgress& each : progress.levels) {
    const world::Level* found =
        find_level(live.levels, each.id ? std::string_view(*each.id) : std::string_view());
    // Records of levels the world does not have are left untouched, so their progress is not lost.
    if (found == nullptr) continue;
    each.company_message_read = found->company && found->company->read;
    // A record that never stored a hash has nothing to compare and is not reset.
    if (each.design_hash && *each.design_hash != found->design_hash.view()) {
      reset_changed_design(each, found->design_hash);
      reset = true;
    }
  }

  // The language goes to every loaded profile, not just the current one.
  for (Progress& each : profiles.profiles) each.language = settings.language;
  profiles.in_title_screen = settings.in_title_screen;
  return reset;
}

}  // namespace tessarine::compute::progress
