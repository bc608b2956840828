// level-check: a developer tool, also run as a test, that holds the levels of a level document to
// their design. For each level checked:
//   - its kept solution (DIR/ID/robot.k, and probe.k for a probe level) solves it;
//   - a visible-only program (visible_robot.k, visible_probe.k), which knows only what the
//     normal stages show, solves the normal stages and fails a dark one;
//   - when the level's design note marks it "deduction", its kept solution also solves the level
//     with every stage mirrored left to right (stages whose mirror is no stage are left out),
//     and, in the stages and in their mirrors, never steps or lets itself be thrown onto a place
//     that the answers it had had until then did not prove to hold floor (the knowledge check);
//   - the kept solution of no earlier level of the document solves it, except those its note
//     names as allowed;
//   - with --general, no general program of an earlier level solves it, except those its note
//     names as allowed. A general program (DIR/ID-NAME.k, a robot program) is one a player who
//     has learnt level ID might write without solving any one level: the primer's scan-turn loop,
//     a wall follower, an explorer that guesses. It is played on every level after ID.
// Plays use the headless level runner, whose programs and world go in lockstep; they run in
// parallel on worker threads, each with its programs' runtime threads. Every budget counts what
// the programs did (turns of game time, evaluation steps, calls), so a verdict does not depend
// on the machine or its load. Main thread and workers.
//
//   level-check [--doc FILE] --solutions DIR --notes FILE [--general DIR] [--jobs N]
//               [LEVEL_ID...]
//
// The design notes are a Markdown file with one section per level, headed "## ID Name", holding
// the lines "- Checks: deduction" (or "- Checks: none") and "- Also solved by: ID, ID" (or
// "none"); a general program is allowed by its file name without ".k" (ID-NAME). Without level
// ids every level with a kept solution is checked.
//
// Standard output: one line per play, "ID what: ok ..." or "ID what: FAILED ...", in the order
// the plays were listed. Standard error: each play's time and its busiest stage's use of each
// budget, then the largest use of each budget over all plays. Exit status 0 when every check
// holds, 1 when one fails, 2 for a usage error or an unreadable input.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runner/knowledge_check.hpp"
#include "runner/level_runner.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world/level_document.hpp"
#include "world/level_mirror.hpp"

namespace {

using tessarine::compute::robo_api::CodeableKind;
namespace world = tessarine::compute::world;
namespace runner = tessarine::compute::runner;
namespace fs = std::filesystem;

constexpr int k_exit_ok = 0;
constexpr int k_exit_failed = 1;
constexpr int k_exit_bad_input = 2;

constexpr std::string_view k_usage =
    "usage: level-check [--doc FILE] --solutions DIR --notes FILE [--general DIR] [--jobs N] "
    "[LEVEL_ID...]\n";

// A play of an earlier level's solution may wander for ever; each of its stages is given this
// many times the barriers of calls the level's own solution needs in its longest stage, and at
// least k_min_barrier_budget.
constexpr std::uint64_t k_barrier_budget_factor = 2;
constexpr std::uint64_t k_min_barrier_budget = 200;
// Turns any play may take per stage: in lockstep a turn is 1/11,520 s of game time at the
// fastest world speed, in which any call but a launch's flight ends, so this bounds a kept
// solution that calls for ever.
constexpr std::uint64_t k_play_turn_budget = 2'000'000;
// Evaluation steps one program's run may take per stage, for programs that compute without
// calling: some sixty times the busiest stage of any kept solution (about 82,000), five times
// that of any play of the levels so far.
constexpr std::uint64_t k_play_step_budget = 5'000'000;

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream file{path, std::ios::binary};
  if (!file) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What a level's design note says for the checks.
struct LevelNote {
  bool deduction = false;
  std::set<std::string> allowed;  // earlier levels and general programs that may solve this one
};

std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::map<std::string, LevelNote> parse_notes(std::string_view text) {
  std::map<std::string, LevelNote> notes;
  LevelNote* current = nullptr;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const std::string_view view = trimmed(line);
    if (view.starts_with("## ")) {
      const std::string_view rest = trimmed(view.substr(3));
      current = &notes[std::string(rest.substr(0, rest.find(' ')))];
    } else if (current != nullptr && view.starts_with("- Checks:")) {
      current->deduction = view.find("deduction") != std::string_view::npos;
    } else if (current != nullptr && view.starts_with("- Also solved by:")) {
      std::string_view list = view.substr(std::string_view("- Also solved by:").size());
      while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view id = trimmed(list.substr(0, comma));
        if (!id.empty() && id != "none") current->allowed.emplace(id);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
      }
    }
  }
  return notes;
}

using Programs = std::map<CodeableKind, std::string>;

// The programs of a solution folder with the given file prefix ("" or "visible_"); none when it
// has no robot program.
std::optional<Programs> read_programs(const fs::path& folder, std::string_view prefix) {
  Programs programs;
  const auto robot = read_file(folder / (std::string(prefix) + "robot.k"));
  if (!robot) return std::nullopt;
  programs.emplace(CodeableKind::Robot, *robot);
  if (const auto probe = read_file(folder / (std::string(prefix) + "probe.k"))) {
    programs.emplace(CodeableKind::Probe, *probe);
  }
  return programs;
}

// A general program: a robot program written with what level `after` has taught.
struct General {
  std::string after;
  std::string name;
  Programs programs;
};

// The general programs of a folder, "ID-NAME.k" each, in name order; none when the folder
// cannot be read.
std::optional<std::vector<General>> read_general(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".k") files.push_back(entry.path());
  }
  if (error) return std::nullopt;
  std::ranges::sort(files);
  std::vector<General> general;
  for (const fs::path& file : files) {
    const std::string stem = file.stem().string();
    const std::size_t dash = stem.find('-');
    auto text = read_file(file);
    if (!text || dash == std::string::npos) return std::nullopt;
    general.push_back({stem.substr(0, dash), stem.substr(dash + 1),
                       Programs{{CodeableKind::Robot, std::move(*text)}}});
  }
  return general;
}

// What a play must come to.
enum class Expect : std::uint8_t {
  Solved,
  DarkFails,  // the normal stages succeed and a dark stage does not
  NotSolved,
};

// Whether a play's moves are held to the knowledge check.
enum class Knowledge : std::uint8_t { Unchecked, Checked };

// Whether a play runs on the level as written or mirrored left to right.
enum class Mirror : bool { No, Yes };

struct Play {
  Play(std::string level_id, std::string description, const Programs& played, Expect expected,
       std::uint64_t budget = 0, Mirror mirror = Mirror::No,
       Knowledge knowledge = Knowledge::Unchecked)
      : level(std::move(level_id)),
        what(std::move(description)),
        programs(&played),
        mirrored(mirror == Mirror::Yes),
        expect(expected),
        barrier_budget(budget),
        knowledge_checked(knowledge == Knowledge::Checked) {}

  std::string level;
  std::string what;  // for the report: "solution", "visible-only", "mirrored", "solved by ID"
  const Programs* programs;
  bool mirrored;
  Expect expect;
  std::uint64_t barrier_budget;  // per stage, 0 for none
  bool knowledge_checked;
  // Filled in by the play.
  bool ok = false;
  std::string report;
  bool knowledge_ok = true;
  std::string knowledge_report;              // the unproven moves, stage by stage
  std::uint64_t longest_stage_barriers = 0;  // sizes the budgets of the plays after it
  // The largest use of each budget by one stage of the play.
  std::uint64_t most_turns = 0;
  std::uint64_t most_steps = 0;
};

std::string describe(const runner::LevelRunResult& result) {
  std::string text;
  for (const runner::StageRunReport& stage : result.stages) {
    if (stage.end != runner::StageRunEnd::Success) text += runner::stage_line(stage) + "; ";
  }
  return text + runner::closing_line(result);
}

// Holds every stage run of a play to the knowledge check.
void check_knowledge(const world::Level& level, const runner::LevelRunResult& result, Play& play) {
  for (const runner::StageRunReport& stage : result.stages) {
    const auto& stages = stage.dark ? level.dark_stages : level.stages;
    if (stage.number == 0 || stage.number > stages.size()) continue;
    const std::vector<std::string> unproven =
        runner::unproven_moves(*stages[stage.number - 1], stage.robot);
    if (unproven.empty()) continue;
    play.knowledge_ok = false;
    const std::string line = runner::stage_line(stage);
    play.knowledge_report += fmt::format("{}{}: {}", play.knowledge_report.empty() ? "" : "; ",
                                         line.substr(0, line.find(':')), fmt::join(unproven, ", "));
  }
}

void run_play(std::string_view document, Play& play) {
  std::vector<world::Level> levels;
  if (play.mirrored) {
    auto level = world::mirrored_level(document, play.level);
    if (!level) {
      play.report = "FAILED no mirrored level: " + level.error().message;
      return;
    }
    levels.push_back(std::move(*level));
  } else {
    auto parsed = world::parse_levels(document);
    if (!parsed) {
      play.report = "FAILED " + parsed.error().message;
      return;
    }
    for (world::Level& level : *parsed) {
      if (level.id.view() == play.level) levels.push_back(std::move(level));
    }
  }
  world::World w = world::World::create(1.0F);
  const std::size_t normal_stages = levels.front().stages.size();
  w.set_levels(std::move(levels), 1920, 1080);
  w.select_level(play.level, 1920, 1080);
  w.speed = world::k_max_world_speed;
  runner::LevelRunOptions options;
  options.turn_budget = k_play_turn_budget;
  options.step_budget = k_play_step_budget;
  options.barrier_budget = play.barrier_budget;
  options.trace = play.knowledge_checked;

  const runner::LevelRunResult result = runner::run_level(w, *play.programs, options);
  if (play.knowledge_checked) check_knowledge(w.current(), result, play);
  for (const runner::StageRunReport& stage : result.stages) {
    play.longest_stage_barriers = std::max(play.longest_stage_barriers, stage.barriers);
    play.most_turns = std::max(play.most_turns, stage.turns);
    play.most_steps = std::max(play.most_steps, stage.steps);
  }
  const bool normal_succeeded =
      result.stages.size() > normal_stages &&
      std::all_of(result.stages.begin(),
                  result.stages.begin() + static_cast<std::ptrdiff_t>(normal_stages),
                  [](const auto& stage) { return stage.end == runner::StageRunEnd::Success; });
  switch (play.expect) {
    case Expect::Solved:
      play.ok = result.solved.has_value();
      play.report = play.ok ? runner::closing_line(result) : "FAILED " + describe(result);
      break;
    case Expect::DarkFails:
      play.ok = !result.solved && normal_succeeded;
      play.report = play.ok ? "fails in the dark: " + describe(result)
                            : "FAILED expected to solve the normal stages and fail a dark one: " +
                                  describe(result);
      break;
    case Expect::NotSolved:
      play.ok = !result.solved;
      play.report = play.ok ? "not solved" : "FAILED solves it: " + runner::closing_line(result);
      break;
  }
}

// "USE of LIMIT UNIT", or "USE UNIT" without a limit.
std::string use_of(std::uint64_t use, std::uint64_t limit, std::string_view unit) {
  if (limit == 0) return fmt::format("{} {}", runner::grouped(use), unit);
  return fmt::format("{} of {} {}", runner::grouped(use), runner::grouped(limit), unit);
}

// A play's busiest stage against each budget.
std::string budget_use(const Play& play) {
  return fmt::format("busiest stage: {}, {}, {}",
                     use_of(play.most_turns, k_play_turn_budget, "turns"),
                     use_of(play.most_steps, k_play_step_budget, "steps"),
                     use_of(play.longest_stage_barriers, play.barrier_budget, "calls"));
}

// The largest use of each budget over all plays, with the play that made it; for the calls the
// largest share of a play's own budget.
void print_largest_use(const std::vector<const Play*>& plays) {
  const Play* turns = nullptr;
  const Play* steps = nullptr;
  const Play* calls = nullptr;
  for (const Play* play : plays) {
    if (turns == nullptr || play->most_turns > turns->most_turns) turns = play;
    if (steps == nullptr || play->most_steps > steps->most_steps) steps = play;
    if (play->barrier_budget == 0) continue;
    // Compared as fractions without rounding: a / b > c / d exactly when a * d > c * b.
    if (calls == nullptr || play->longest_stage_barriers * calls->barrier_budget >
                                calls->longest_stage_barriers * play->barrier_budget) {
      calls = play;
    }
  }
  if (turns == nullptr) return;
  fmt::print(stderr, "largest use: {} ({} {}); {} ({} {})",
             use_of(turns->most_turns, k_play_turn_budget, "turns"), turns->level, turns->what,
             use_of(steps->most_steps, k_play_step_budget, "steps"), steps->level, steps->what);
  if (calls != nullptr) {
    fmt::print(stderr, "; {} ({} {})",
               use_of(calls->longest_stage_barriers, calls->barrier_budget, "calls"), calls->level,
               calls->what);
  }
  fmt::print(stderr, "\n");
}

// Runs the plays on `jobs` threads.
void run_plays(std::string_view document, std::vector<Play>& plays, unsigned jobs) {
  std::atomic<std::size_t> next{0};
  std::vector<std::jthread> workers;
  for (unsigned i = 0; i < std::max(1U, jobs); ++i) {
    workers.emplace_back([&] {
      for (std::size_t at = next++; at < plays.size(); at = next++) {
        const auto start = std::chrono::steady_clock::now();
        run_play(document, plays[at]);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fmt::print(stderr, "{} {}: {:.2f} s, {}\n", plays[at].level, plays[at].what, seconds,
                   budget_use(plays[at]));
      }
    });
  }
}

int usage() {
  fmt::print(stderr, "{}", k_usage);
  return k_exit_bad_input;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> doc_path;
  std::optional<std::string> solutions_path;
  std::optional<std::string> notes_path;
  std::optional<std::string> general_path;
  unsigned jobs = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= argc || into) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--doc") {
      if (!value(doc_path)) return usage();
    } else if (arg == "--solutions") {
      if (!value(solutions_path)) return usage();
    } else if (arg == "--notes") {
      if (!value(notes_path)) return usage();
    } else if (arg == "--general") {
      if (!value(general_path)) return usage();
    } else if (arg == "--jobs") {
      std::optional<std::string> count;
      if (!value(count)) return usage();
      try {
        jobs = static_cast<unsigned>(std::stoul(*count));
      } catch (...) {
        return usage();
      }
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      wanted.emplace_back(arg);
    }
  }
  if (!solutions_path || !notes_path) return usage();

  std::string document;
  if (doc_path) {
    auto text = read_file(*doc_path);
    if (!text) {
      fmt::print(stderr, "level-check: cannot read {}\n", *doc_path);
      return k_exit_bad_input;
    }
    document = std::move(*text);
  } else {
    document = std::string(world::embedded_level_document());
  }
  const auto notes_text = read_file(*notes_path);
  if (!notes_text) {
    fmt::print(stderr, "level-check: cannot read {}\n", *notes_path);
    return k_exit_bad_input;
  }
  const std::map<std::string, LevelNote> notes = parse_notes(*notes_text);
  std::vector<General> general;
  if (general_path) {
    auto read = read_general(*general_path);
    if (!read) {
      fmt::print(stderr, "level-check: cannot read the general programs of {}\n", *general_path);
      return k_exit_bad_input;
    }
    general = std::move(*read);
  }
  const auto levels = world::parse_levels(document);
  if (!levels) {
    fmt::print(stderr, "level-check: {}\n", levels.error().message);
    return k_exit_bad_input;
  }

  // Every level's solutions, in document order.
  std::vector<std::string> order;
  std::map<std::string, Programs> solutions;
  std::map<std::string, Programs> visible;
  for (const world::Level& level : *levels) {
    const std::string id(level.id.view());
    order.push_back(id);
    const fs::path folder = fs::path(*solutions_path) / id;
    if (auto programs = read_programs(folder, "")) solutions.emplace(id, std::move(*programs));
    if (auto programs = read_programs(folder, "visible_"))
      visible.emplace(id, std::move(*programs));
  }
  for (const General& program : general) {
    if (std::ranges::find(order, program.after) == order.end()) {
      fmt::print(stderr, "level-check: general program {}-{} names no level\n", program.after,
                 program.name);
      return k_exit_bad_input;
    }
  }
  if (wanted.empty()) {
    for (const std::string& id : order) {
      if (solutions.contains(id)) wanted.push_back(id);
    }
  }
  for (const std::string& id : wanted) {
    if (std::ranges::find(order, id) == order.end()) {
      fmt::print(stderr, "level-check: unknown level id {}\n", id);
      return k_exit_bad_input;
    }
    if (!solutions.contains(id)) {
      fmt::print(stderr, "level-check: level {} has no kept solution\n", id);
      return k_exit_bad_input;
    }
    if (!notes.contains(id)) {
      fmt::print(stderr, "level-check: level {} has no design note\n", id);
      return k_exit_bad_input;
    }
  }

  // First the levels' own solutions, whose calls size the budgets of the other plays.
  std::vector<Play> first;
  for (const std::string& id : wanted) {
    first.emplace_back(id, "solution", solutions.at(id), Expect::Solved, 0, Mirror::No,
                       notes.at(id).deduction ? Knowledge::Checked : Knowledge::Unchecked);
  }
  run_plays(document, first, jobs);

  std::vector<Play> rest;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const std::string& id = wanted[i];
    const LevelNote& note = notes.at(id);
    const std::uint64_t budget =
        std::max(k_min_barrier_budget, k_barrier_budget_factor * first[i].longest_stage_barriers);
    if (const auto found = visible.find(id); found != visible.end()) {
      rest.emplace_back(id, "visible-only", found->second, Expect::DarkFails, budget);
    }
    if (note.deduction) {
      rest.emplace_back(id, "mirrored", solutions.at(id), Expect::Solved, budget, Mirror::Yes,
                        Knowledge::Checked);
    }
    for (const std::string& earlier : order) {
      if (earlier == id) break;
      if (!solutions.contains(earlier) || note.allowed.contains(earlier)) continue;
      rest.emplace_back(id, "solved by " + earlier, solutions.at(earlier), Expect::NotSolved,
                        budget);
    }
    const auto position = [&](const std::string& level) {
      return std::ranges::find(order, level) - order.begin();
    };
    for (const General& program : general) {
      const std::string name = program.after + "-" + program.name;
      if (position(program.after) >= position(id) || note.allowed.contains(name)) continue;
      rest.emplace_back(id, "solved by " + name, program.programs, Expect::NotSolved, budget);
    }
  }
  run_plays(document, rest, jobs);

  std::vector<const Play*> all;
  for (const std::vector<Play>* plays : {&first, &rest}) {
    for (const Play& play : *plays) all.push_back(&play);
  }
  print_largest_use(all);

  bool failed = false;
  for (const std::vector<Play>* plays : {&first, &rest}) {
    for (const Play& play : *plays) {
      fmt::print("{} {}: {}\n", play.level, play.what,
                 play.ok ? "ok, " + play.report : play.report);
      if (play.knowledge_checked) {
        fmt::print("{} {} knowledge: {}\n", play.level, play.what,
                   play.knowledge_ok ? "ok, every move proved"
                                     : "FAILED moves not proved: " + play.knowledge_report);
      }
      failed = failed || !play.ok || !play.knowledge_ok;
    }
  }
  return failed ? k_exit_failed : k_exit_ok;
}
