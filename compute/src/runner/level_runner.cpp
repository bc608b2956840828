// The headless level runner: the editor's and the game state's side of the run protocol around
// the world step, on the calling thread, with the programs on their runtime threads.
#include "runner/level_runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "codeinput/run_bank.hpp"
#include "codetext/text_columns.hpp"
#include "kestrel_lang/kestrel.hpp"
#include "limits.hpp"
#include "platform/channel.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/codeinput/pending_calls.hpp"
#include "world/codeable/launcher.hpp"
#include "world/codeable/unit.hpp"

namespace tessarine::compute::runner {

namespace {

using robo_api::CodeableKind;
using world::ExternalCallBarrier;
using world::Level;
using world::StageOutcome;
using world::UnitRunStats;
using world::World;
using world::WorldEvent;
using world::WorldEvents;
namespace world_event = world::world_event;

constexpr std::string_view k_runner_log_target = "tessarine_compute::runner::level_runner";

// How long a cancelled run may take to notice; runs end at their next node.
constexpr std::chrono::seconds k_cancel_patience{10};

// How a wait for a program's next call polls: spinning at first (a program that was answered
// usually calls again within microseconds), then letting other threads run, then sleeping a
// little between polls while it computes at length.
constexpr std::chrono::microseconds k_answer_spin{20};
constexpr std::chrono::milliseconds k_answer_yield{2};
constexpr std::chrono::microseconds k_answer_sleep{100};

// One unit's program and its current run, as its code entry keeps them: the calls count from
// the level's start and the evaluation counts of every run that solved a stage are banked.
struct RunUnit {
  CodeableKind kind = CodeableKind::Robot;
  world::ProgramLines program;  // the text line by line, as the editor holds it
  kestrel::RunController controller{kestrel::PauseDuration{}};
  bool call_forwarded = false;
  bool ended = false;
  std::uint64_t steps = 0;                  // the run's evaluation steps at its last call or end
  std::optional<kestrel::LangError> error;  // the error the run ended with on its own
  robo_api::CallCounts calls;
  kestrel::RunCounts banked;
  std::string last_call;  // the call forwarded last, for a trace
};

// Polls more patiently the longer a wait has lasted.
class PollBackoff {
 public:
  void pause() const {
    const auto waited = std::chrono::steady_clock::now() - start_;
    if (waited < k_answer_spin) {
      platform::channel_detail::spin_pause();
    } else if (waited < k_answer_yield) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(k_answer_sleep);
    }
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The lines of a program text; a line feed at the very end opens no further line.
world::ProgramLines program_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return std::make_shared<const std::vector<std::string>>(std::move(lines));
}

// Where the robot stands among the level's stages.
StageRunReport stage_report_for(const Level& level) {
  StageRunReport report;
  for (std::size_t i = 0; i < level.stages.size(); ++i) {
    if (level.stages[i] == level.bot.level) report.number = i + 1;
  }
  for (std::size_t i = 0; i < level.dark_stages.size(); ++i) {
    if (level.dark_stages[i] == level.bot.level) {
      report.dark = true;
      report.number = i + 1;
    }
  }
  return report;
}

// The signatures a unit's program may call: the level's functions for its kind and pause().
std::vector<kestrel::Token> external_ids(const Level& level, CodeableKind kind) {
  std::vector<kestrel::Token> ids{kestrel::Token::id(codeinput::k_pause_signature)};
  if (const auto apis = level.apis->find(kind); apis != level.apis->end()) {
    for (const robo_api::Api& api : apis->second) ids.push_back(kestrel::Token::id(api.signature));
  }
  return ids;
}

// Lets the runs still going end and waits until they have.
void end_runs(std::vector<RunUnit>& units) {
  const auto give_up = std::chrono::steady_clock::now() + k_cancel_patience;
  for (RunUnit& unit : units) {
    if (unit.ended || unit.controller.result()) continue;
    unit.controller.cancel_run();
    // A call the program made before it saw the cancel waits for its answer even so, and one
    // may still arrive after the cancel went out: every call is answered until the run ends.
    while (!unit.controller.result() && std::chrono::steady_clock::now() < give_up) {
      const bool received = unit.controller.poll_run();
      if (unit.controller.pending_call()) {
        unit.controller.answer_external_call({kestrel::ExternalCallAnswer::Number{0, 0}});
      } else if (!received) {
        std::this_thread::yield();
      }
    }
  }
}

// One stage run: fresh runs of the programs until the stage has an outcome.
class StageRun {
 public:
  StageRun(World& world, std::vector<RunUnit>& units, const LevelRunOptions& options,
           LevelRunResult& result)
      : world_(world), units_(units), options_(options), result_(result) {}

  // Plays the stage; the report, and whether the level was solved.
  StageRunReport play(bool& level_solved) {
    StageRunReport report = stage_report_for(world_.current());
    report_ = &report;
    dark_ = report.dark;
    std::vector<kestrel::SyntaxTree> programs;
    for (RunUnit& unit : units_) {
      kestrel::LangResult<kestrel::SyntaxTree> program =
          kestrel::parse_program(codetext::join_lines(*unit.program));
      if (!program) {
        report.end = StageRunEnd::Error;
        report.error = kestrel::to_string(program.error());
        return report;
      }
      programs.push_back(std::move(*program));
    }
    std::vector<CodeableKind> kinds;
    for (std::size_t i = 0; i < units_.size(); ++i) {
      RunUnit& unit = units_[i];
      unit.call_forwarded = false;
      unit.ended = false;
      unit.steps = 0;
      unit.error.reset();
      unit.controller.set_external_ids(external_ids(world_.current(), unit.kind));
      unit.controller.start_run(std::move(programs[i]));
      kinds.push_back(unit.kind);
    }
    pending_ = codeinput::PendingCalls::for_units(kinds);
    robot_tile_ = world_.current().bot.tile_key;
    robot_flying_ = false;
    robot_fallen_ = world_.current().bot.fallen;
    stage_tiles_ = world_.current().bot.level->tiles;

    std::optional<StageOutcome> outcome;
    while (!outcome) {
      std::optional<StageRunEnd> spent;
      if (report.turns == options_.turn_budget) {
        spent = StageRunEnd::TurnBudget;
        report.limit = options_.turn_budget;
      } else if (options_.barrier_budget != 0 && report.barriers == options_.barrier_budget) {
        spent = StageRunEnd::CallBudget;
        report.limit = options_.barrier_budget;
      } else {
        spent = await_calls(report);
      }
      if (spent) {
        report.end = *spent;
        note_steps(report);
        end_runs(units_);
        return report;
      }
      const bool handed = pending_.take_barrier(barrier_);
      if (handed) {
        ++result_.barriers;
        ++report.barriers;
        settle_counts();
      }
      const bool stop = pending_.empty();
      ++result_.turns;
      ++report.turns;
      const WorldEvents events =
          world_.step(options_.turn_seconds, handed ? &barrier_ : nullptr,
                      stop ? world::StopStage::Yes : world::StopStage::No, world::ScanTick::No);
      for (const WorldEvent& event : events) {
        apply(event, outcome, level_solved);
      }
      // A move that ends the stage in a fall is traced like any other; after a success the
      // robot stands on the next stage's start, which it never walked to.
      if (options_.trace && outcome != StageOutcome::Success) note_robot_move();
    }
    note_steps(report);
    end_runs(units_);
    if (*outcome == StageOutcome::Success) {
      report.end = StageRunEnd::Success;
    } else if (*outcome == StageOutcome::Fell) {
      report.end = StageRunEnd::Fell;
    } else if (const auto failed = first_error()) {
      report.end = StageRunEnd::Error;
      report.error = *failed;
    }
    return report;
  }

 private:
  // Whether the unit's program runs on towards its next call.
  static bool computing(const RunUnit& unit) { return !unit.ended && !unit.call_forwarded; }

  // Waits until every program has handed in its next call or ended, so that the world only
  // moves on once the programs have: the lockstep that makes a play the same on any machine.
  // The end of the stage when a run takes more evaluation steps than the step budget allows, or
  // goes without a step for the stall patience.
  std::optional<StageRunEnd> await_calls(StageRunReport& report) {
    for (RunUnit& unit : units_) {
      if (unit.ended) continue;
      const PollBackoff backoff;
      std::uint64_t seen_steps = unit.controller.run_counts().total();
      auto stepped_at = std::chrono::steady_clock::now();
      while (true) {
        const bool received = unit.controller.poll_run();
        // Counts only grow, and a poll takes in every report made before a call or the end:
        // whether a run passed the budget before its next call does not depend on when it was
        // looked at.
        const std::uint64_t steps = unit.controller.run_counts().total();
        if (steps > options_.step_budget) {
          report.limit = options_.step_budget;
          return StageRunEnd::StepBudget;
        }
        poll_unit(unit);
        if (!computing(unit)) break;
        const auto now = std::chrono::steady_clock::now();
        if (steps != seen_steps) {
          seen_steps = steps;
          stepped_at = now;
        } else if (now - stepped_at > options_.stall_patience) {
          report.limit = static_cast<std::uint64_t>(
              std::chrono::duration_cast<std::chrono::seconds>(options_.stall_patience).count());
          return StageRunEnd::Stalled;
        }
        if (!received) backoff.pause();
      }
    }
    return std::nullopt;
  }

  // The stage's busiest run so far, as its steps stood at its last call or its end.
  void note_steps(StageRunReport& report) const {
    for (const RunUnit& unit : units_) report.steps = std::max(report.steps, unit.steps);
  }

  // Takes what the unit's controller holds after a poll: its result or its new call. In a dark
  // stage the robot's run is cancelled once it has evaluated more than the run limit allows, and
  // a call it makes after that never reaches the world: it is answered here so that the run can
  // end. Whether the world sees a call thus depends on the run's counts at the call, never on
  // how soon the limit was noticed.
  void poll_unit(RunUnit& unit) {
    if (unit.ended) return;
    if (dark_ && unit.kind == CodeableKind::Robot) limit_run(unit);
    if (const auto& result = unit.controller.result()) {
      unit.ended = true;
      unit.steps = unit.controller.run_counts().total();
      if (!result->has_value()) unit.error = result->error();
      pending_.remove(unit.kind);
      return;
    }
    const auto& call = unit.controller.pending_call();
    if (!call || unit.call_forwarded) return;
    if (codeinput::answered_by_editor(*call) || unit.controller.cancelled()) {
      unit.controller.answer_external_call({kestrel::ExternalCallAnswer::Number{0, 0}});
      return;
    }
    unit.steps = unit.controller.run_counts().total();
    if (const auto api = robo_api::api_by_signature(*call)) ++unit.calls[*api];
    if (options_.trace) unit.last_call = traced_call(*call);
    pending_.set(unit.kind,
                 unit.controller.current_phase() ? unit.controller.current_phase()->id : 0, *call);
    unit.call_forwarded = true;
  }

  // A call as a trace line shows it: its signature and its arguments' values.
  static std::string traced_call(const kestrel::ExternalCall& call) {
    std::string text(call.id.id_text().view());
    for (const auto& [value, flag] : call.args) text += fmt::format(" {}", value);
    return text;
  }

  void trace(const RunUnit& unit, const kestrel::ExternalCallAnswer& answer) {
    std::string line =
        fmt::format("{} {}", unit.kind == CodeableKind::Robot ? "Robot" : "Probe", unit.last_call);
    if (const auto* number = std::get_if<kestrel::ExternalCallAnswer::Number>(&answer.data)) {
      line += fmt::format(" = {}", number->number);
    } else {
      line += " fails";
    }
    report_->calls.push_back(std::move(line));
    const world::Bot& bot = world_.current().bot;
    // A move onto the exit is answered as the robot moves on to the next stage.
    if (unit.kind != CodeableKind::Robot || bot.level->tiles != stage_tiles_) return;
    RobotTraceEntry entry;
    entry.signature = unit.last_call.substr(0, unit.last_call.find(' '));
    entry.tile = bot.tile_key;
    entry.facing = bot.facing;
    if (const auto* number = std::get_if<kestrel::ExternalCallAnswer::Number>(&answer.data)) {
      entry.value = number->number;
    }
    report_->robot.push_back(std::move(entry));
  }

  // Records a move of the robot since the last turn. A step starts on the tile it leads to, a
  // throw on the tile it lands on. A move off the floor leaves the robot's tile as it was (a step
  // into nothing falls where the robot stands, a throw whose landing has no tile flies from the
  // launcher), so it is recorded as it begins, onto the place it was bound for.
  void note_robot_move() {
    const world::Bot& bot = world_.current().bot;
    const bool flying = bot.moves && bot.moves->reason == world::MoveReason::Launched;
    const bool took_off = flying && !robot_flying_;
    const bool fell_from_floor = bot.fallen && !robot_fallen_ && !robot_flying_;
    robot_flying_ = flying;
    robot_fallen_ = bot.fallen;
    RobotTraceEntry entry;
    entry.from = robot_tile_;
    entry.facing = bot.facing;
    if (bot.tile_key != robot_tile_) {
      entry.kind = flying ? RobotTraceEntry::Kind::Throw : RobotTraceEntry::Kind::Step;
      entry.tile = bot.tile_key;
      robot_tile_ = bot.tile_key;
    } else if (const auto* launcher = launcher_under(bot); took_off && launcher != nullptr) {
      entry.kind = RobotTraceEntry::Kind::Throw;
      entry.tile = world::landing_position(bot.tile_key, launcher->side);
    } else if (fell_from_floor) {
      entry.kind = RobotTraceEntry::Kind::Step;
      entry.tile = world::step_across(bot.tile_key, bot.facing);
    } else {
      return;
    }
    report_->robot.push_back(std::move(entry));
  }

  // The launcher the robot stands on, if any.
  static const world::tile_kind::Launcher* launcher_under(const world::Bot& bot) {
    if (!bot.level) return nullptr;
    const auto found = bot.level->tiles->find(bot.tile_key);
    if (found == bot.level->tiles->end()) return nullptr;
    return std::get_if<world::tile_kind::Launcher>(&found->second.variant);
  }

  // The dark stages' run limit: a robot run that evaluates more phrases than a multiple of those
  // banked from the stages already solved is cancelled, as the game's code entry does.
  static void limit_run(RunUnit& unit) {
    const kestrel::RunController& controller = unit.controller;
    if (controller.run_counts().empty() || controller.cancelled() || controller.result()) return;
    const std::uint64_t banked = unit.banked.total();
    const std::uint64_t limit = banked > UINT64_MAX / k_dark_run_limit_factor
                                    ? UINT64_MAX
                                    : banked * k_dark_run_limit_factor;
    if (controller.run_counts().total() > limit) unit.controller.cancel_run();
  }

  RunUnit* unit_of(CodeableKind kind) {
    for (RunUnit& unit : units_) {
      if (unit.kind == kind) return &unit;
    }
    return nullptr;
  }

  void apply(const WorldEvent& event, std::optional<StageOutcome>& outcome, bool& level_solved) {
    if (const auto* progress = std::get_if<world_event::CallProgress>(&event)) {
      if (auto updated =
              pending_.update(progress->source, codeinput::CallFinished::no, progress->progress);
          !updated) {
        platform::logger(k_runner_log_target)
            ->error("PartialApiCall: {}: {}", updated.error().message, to_string(pending_));
      }
    } else if (const auto* finished = std::get_if<world_event::CallFinished>(&event)) {
      if (auto updated = pending_.update(finished->source, codeinput::CallFinished::yes, 0);
          !updated) {
        platform::logger(k_runner_log_target)
            ->error("ApiCallFinished: {}: {}", updated.error().message, to_string(pending_));
        return;
      }
      RunUnit* unit = unit_of(finished->source);
      if (unit == nullptr) return;
      if (options_.trace) trace(*unit, finished->answer);
      unit->call_forwarded = false;
      unit->controller.answer_external_call(finished->answer);
    } else if (const auto* ended = std::get_if<world_event::StageOutcome>(&event)) {
      outcome = ended->outcome;
      if (ended->outcome == StageOutcome::Success) bank_runs();
    } else if (std::holds_alternative<world_event::LevelSolved>(event)) {
      level_solved = true;
      record_completion();
    }
  }

  // The world has taken a barrier: every unit's run waits on the call it handed in, or has
  // ended, so its counts so far are the ones a score takes, as the editor settles them.
  void settle_counts() {
    for (RunUnit& unit : units_) unit.controller.settle_counts();
  }

  // A solved stage's runs add their settled counts to the units' banks, as the editor banks
  // them when the stage reports its success.
  void bank_runs() {
    for (RunUnit& unit : units_) {
      codeinput::bank_run_counts(unit.banked, unit.controller.settled_counts(), *unit.program);
    }
  }

  void record_completion() {
    std::vector<UnitRunStats> runs;
    for (const RunUnit& unit : units_) {
      runs.push_back(codeinput::unit_run_stats(unit.kind, unit.calls, unit.banked, unit.program));
    }
    (void)world_.record_completion(runs, platform::seconds_since_start());
    const Level& level = world_.current();
    if (level.completed_info) {
      result_.solved =
          SolvedScores{tu_score(*level.completed_info), solution_score(*level.completed_info),
                       run_score(*level.completed_info)};
    }
  }

  std::optional<std::string> first_error() const {
    for (const RunUnit& unit : units_) {
      if (unit.error) return kestrel::to_string(*unit.error);
    }
    return std::nullopt;
  }

  World& world_;
  std::vector<RunUnit>& units_;
  const LevelRunOptions& options_;
  LevelRunResult& result_;
  codeinput::PendingCalls pending_;
  ExternalCallBarrier barrier_;       // refilled by every barrier
  bool dark_ = false;                 // the stage is a dark one
  StageRunReport* report_ = nullptr;  // the report of the stage being played
  world::GridPos robot_tile_;         // the robot's tile when the trace last looked
  bool robot_flying_ = false;         // the robot was in a launcher's throw when it last looked
  bool robot_fallen_ = false;         // the robot had fallen when it last looked
  std::shared_ptr<const world::TileMap> stage_tiles_;  // the tiles of the stage being played
};

}  // namespace

LevelRunResult run_level(World& world, const std::map<CodeableKind, std::string>& programs,
                         const LevelRunOptions& options) {
  LevelRunResult result;
  std::vector<RunUnit> units;
  for (const auto& [kind, text] : programs) {
    if (kind == CodeableKind::Probe && !world.current().probe) continue;
    RunUnit& unit = units.emplace_back();
    unit.kind = kind;
    unit.program = program_lines(text);
  }
  world.current().reset_stage_runs();
  world.current().bot.teleport.reset();
  bool level_solved = false;
  while (!level_solved) {
    const StageRunReport report = StageRun(world, units, options, result).play(level_solved);
    result.stages.push_back(report);
    if (report.end != StageRunEnd::Success) break;
  }
  return result;
}

std::string stage_line(const StageRunReport& report) {
  const std::string head = fmt::format("{} {}:", report.dark ? "dark" : "stage", report.number);
  switch (report.end) {
    case StageRunEnd::Success:
      return head + " Success";
    case StageRunEnd::Fell:
      return head + " Fell";
    case StageRunEnd::Error:
      return fmt::format("{} error {}", head, report.error);
    case StageRunEnd::Stopped:
      return head + " Stopped";
    case StageRunEnd::TurnBudget:
      return fmt::format("{} Stopped (turn budget: {} turns)", head, grouped(report.limit));
    case StageRunEnd::StepBudget:
      return fmt::format("{} Stopped (step budget: {} evaluation steps)", head,
                         grouped(report.limit));
    case StageRunEnd::CallBudget:
      return fmt::format("{} Stopped (call budget: {} calls)", head, grouped(report.limit));
    case StageRunEnd::Stalled:
      return fmt::format("{} Stopped (stalled: no evaluation step in {} s)", head,
                         grouped(report.limit));
  }
  return head;
}

std::string closing_line(const LevelRunResult& result) {
  if (!result.solved) return "not solved";
  return fmt::format("solved: time {} solution {} run {}", result.solved->time,
                     result.solved->solution, result.solved->run);
}

std::string grouped(std::uint64_t count) {
  // Built forwards a character at a time: inserting into the digits makes GCC 12 see a copy past
  // the string's end that cannot happen.
  const std::string digits = std::to_string(count);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace tessarine::compute::runner
