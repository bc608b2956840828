// Run hooks for runs that nobody watches or paces: developer tools, benchmarks, fuzzing and
// tests. They register no game functions, count what the interpreter reports, and can cancel
// a run once it has used up a budget of reports and loop passes. Used on the run's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "run_hooks.hpp"

namespace kestrel {

// No budget: the run goes on until it ends by itself.
inline constexpr std::uint64_t k_unlimited_budget = std::numeric_limits<std::uint64_t>::max();

// Hooks that only count; with a budget, the run is cancelled once reports and loop passes
// together exceed it.
class CountingHooks final : public RunHooks {
 public:
  explicit CountingHooks(std::uint64_t budget = k_unlimited_budget)
      : budget_(budget), attention_(budget != k_unlimited_budget) {
    counts_only_ = budget == k_unlimited_budget;
  }

  std::vector<Token> external_ids() const override { return {}; }

  bool node_hook(const AstNode& /*node*/, PhaseKind /*kind*/,
                 const ScopeStack& /*scopes*/) override {
    ++counted_reports_;
    return spent();
  }

  void call_notice_hook(const AstNode& /*call*/) override { ++counted_notices_; }

  // No game function is registered, so no call can arrive; were one to, the game is "gone".
  std::optional<ExternalCallAnswer> external_call(ExternalCall /*call*/) override {
    return std::nullopt;
  }

  bool poll_cancelled() override {
    ++polls_;
    return spent();
  }

  const std::atomic<bool>& attention() const override { return attention_; }

  std::uint64_t reports() const { return counted_reports_; }
  std::uint64_t polls() const { return polls_; }

 private:
  bool spent() const {
    return budget_ != k_unlimited_budget && counted_reports_ + polls_ > budget_;
  }

  std::uint64_t budget_;
  std::uint64_t polls_ = 0;
  std::atomic<bool> attention_;
};

}  // namespace kestrel
