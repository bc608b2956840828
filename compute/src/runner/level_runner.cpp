// The headless level runner: the editor's and the game state's side of the run protocol around
// the world step, on the calling thread, with the programs on their runtime threads.
#include "runner/level_runner.hpp"

#include <fmt/format.h>

#include <chrono>
#include <thread>
#include <utility>

#include "kestrel_lang/kestrel.hpp"
#include "platform/channel.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/codeinput/pending_calls.hpp"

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

// How long the turns wait, in all, for a program that was answered to make its next call. Turns
// that run meanwhile play nothing for that unit, and without a wait they outpace the program by
// hundreds of turns per call (thousands on a busy machine, enough to reach the turn budget); a
// program that computes for longer (or never calls again) lets the turns go on at full speed
// once this is spent, so the turn budget still ends it.
constexpr std::chrono::milliseconds k_answer_patience{2};

// How long the wait for a call spins before it lets other threads (the programs') run.
constexpr std::chrono::microseconds k_answer_spin{20};

// One unit's program and its current run, as its code entry keeps them.
struct RunUnit {
  CodeableKind kind = CodeableKind::Robot;
  std::string text;
  kestrel::RunController controller{kestrel::PauseDuration{}};
  bool call_forwarded = false;
  bool ended = false;
  std::chrono::steady_clock::duration patience{};  // left to wait for its next call
  std::optional<kestrel::LangError> error;         // the error the run ended with on its own
  robo_api::CallCounts calls;
};

// Where the robot stands among the level's stages.
StageRunReport stage_report_for(const Level& level) {
  for (std::size_t i = 0; i < level.stages.size(); ++i) {
    if (level.stages[i] == level.bot.level) return {false, i + 1, StageRunEnd::Stopped, {}};
  }
  for (std::size_t i = 0; i < level.dark_stages.size(); ++i) {
    if (level.dark_stages[i] == level.bot.level) return {true, i + 1, StageRunEnd::Stopped, {}};
  }
  return {};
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
    std::vector<kestrel::AstNode> programs;
    for (RunUnit& unit : units_) {
      kestrel::LangResult<kestrel::AstNode> program = kestrel::parse_program(unit.text);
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
      unit.patience = k_answer_patience;
      unit.error.reset();
      unit.calls.clear();
      unit.controller.set_external_ids(external_ids(world_.current(), unit.kind));
      unit.controller.start_run(std::move(programs[i]));
      kinds.push_back(unit.kind);
    }
    pending_ = codeinput::PendingCalls::for_units(kinds);

    std::optional<StageOutcome> outcome;
    for (std::uint64_t turn = 0; !outcome; ++turn) {
      if (turn == options_.turn_budget) {
        report.end = StageRunEnd::TurnBudget;
        end_runs(units_);
        return report;
      }
      poll_units();
      wait_for_calls();
      const bool handed = pending_.take_barrier(barrier_);
      if (handed) ++result_.barriers;
      const bool stop = pending_.empty();
      ++result_.turns;
      const WorldEvents events =
          world_.step(options_.turn_seconds, handed ? &barrier_ : nullptr,
                      stop ? world::StopStage::Yes : world::StopStage::No, world::ScanTick::No);
      for (const WorldEvent& event : events) {
        apply(event, outcome, level_solved);
      }
    }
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

  // Gives the programs that were answered a moment to make their next call before the next
  // turn, within each one's patience.
  void wait_for_calls() {
    for (RunUnit& unit : units_) {
      if (!computing(unit) || unit.patience <= std::chrono::steady_clock::duration::zero()) {
        continue;
      }
      const auto start = std::chrono::steady_clock::now();
      auto now = start;
      while (computing(unit) && now - start < unit.patience) {
        if (!unit.controller.poll_run()) {
          if (now - start < k_answer_spin) {
            platform::channel_detail::spin_pause();
          } else {
            std::this_thread::yield();
          }
        }
        poll_unit(unit);
        now = std::chrono::steady_clock::now();
      }
      unit.patience -= now - start;
    }
  }

  void poll_units() {
    for (RunUnit& unit : units_) {
      if (unit.ended) continue;
      unit.controller.poll_run();
      poll_unit(unit);
    }
  }

  // Takes what the unit's controller holds after a poll: its result or its new call.
  void poll_unit(RunUnit& unit) {
    if (unit.ended) return;
    if (const auto& result = unit.controller.result()) {
      unit.ended = true;
      if (!result->has_value()) unit.error = result->error();
      pending_.remove(unit.kind);
      return;
    }
    const auto& call = unit.controller.pending_call();
    if (!call || unit.call_forwarded) return;
    if (codeinput::answered_by_editor(*call)) {
      unit.controller.answer_external_call({kestrel::ExternalCallAnswer::Number{0, 0}});
      return;
    }
    if (const auto api = robo_api::api_by_signature(*call)) ++unit.calls[*api];
    pending_.set(unit.kind,
                 unit.controller.current_phase() ? unit.controller.current_phase()->id : 0, *call);
    unit.call_forwarded = true;
  }

  RunUnit* unit_of(CodeableKind kind) {
    for (RunUnit& unit : units_) {
      if (unit.kind == kind) return &unit;
    }
    return nullptr;
  }

  void apply(const WorldEvent& event, std::optional<StageOutcome>& outcome, bool& level_solved) {
    if (const auto* progress = std::get_if<world_event::CallProgress>(&event)) {
      if (auto updated = pending_.update(progress->source, false, progress->progress); !updated) {
        platform::logger(k_runner_log_target)
            ->error("PartialApiCall: {}: {}", updated.error().message, to_string(pending_));
      }
    } else if (const auto* finished = std::get_if<world_event::CallFinished>(&event)) {
      if (auto updated = pending_.update(finished->source, true, 0); !updated) {
        platform::logger(k_runner_log_target)
            ->error("ApiCallFinished: {}: {}", updated.error().message, to_string(pending_));
        return;
      }
      RunUnit* unit = unit_of(finished->source);
      if (unit == nullptr) return;
      unit->call_forwarded = false;
      unit->patience = k_answer_patience;
      unit->controller.answer_external_call(finished->answer);
    } else if (const auto* ended = std::get_if<world_event::StageOutcome>(&event)) {
      outcome = ended->outcome;
    } else if (std::holds_alternative<world_event::LevelSolved>(event)) {
      level_solved = true;
      record_completion();
    }
  }

  void record_completion() {
    std::vector<UnitRunStats> runs;
    for (RunUnit& unit : units_) {
      UnitRunStats stats;
      stats.kind = unit.kind;
      stats.call_stats = unit.calls;
      for (const auto& [span, count] : unit.controller.run_counts().entries()) {
        ++stats.distinct_node_count;
        stats.total_node_count += count;
      }
      std::vector<std::string> lines;
      std::string_view rest = unit.text;
      while (!rest.empty()) {
        const auto end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      }
      stats.program = std::make_shared<const std::vector<std::string>>(std::move(lines));
      runs.push_back(std::move(stats));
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
  ExternalCallBarrier barrier_;  // refilled by every barrier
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
    unit.text = text;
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
      return head + " Stopped (turn budget)";
  }
  return head;
}

std::string closing_line(const LevelRunResult& result) {
  if (!result.solved) return "not solved";
  return fmt::format("solved: time {} solution {} run {}", result.solved->time,
                     result.solved->solution, result.solved->run);
}

}  // namespace tessarine::compute::runner
