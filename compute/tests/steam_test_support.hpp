// A scripted Steam backend for tests: it answers from a script shared with the test and notes
// every call by name. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/online/steam.hpp"

namespace tessarine::compute::online::steam {

// What the fake has been asked, and what it answers; shared with the test after the backend has
// moved into the layer.
struct FakeSteamScript {
  bool starts = true;
  std::uint64_t user = 76561197960287930u;
  std::string persona = "Ada";
  int friend_count = 0;
  std::vector<std::uint64_t> friend_ids;
  std::map<std::uint64_t, std::string> friend_names;
  std::string language = "english";
  std::deque<Callback> pending;    // handed out by next_callback after each run_frame
  std::deque<bool> set_answers;    // per set_achievement call; true once used up
  std::deque<bool> store_answers;  // per store_stats call; true once used up

  std::vector<std::string> calls;  // every call, by name
  std::vector<std::string> achievements_set;
  int taken = 0;  // callbacks handed out
  int freed = 0;
  int fetched = 0;
  bool outstanding = false;  // a callback was taken and not yet freed
  bool freed_while_none = false;

  [[nodiscard]] std::size_t count(std::string_view call) const {
    return static_cast<std::size_t>(std::ranges::count(calls, call));
  }
};

// The backend that plays the script.
class FakeBackend final : public Backend {
 public:
  explicit FakeBackend(std::shared_ptr<FakeSteamScript> script) : script_(std::move(script)) {}

  bool start() override { return note("start"), script_->starts; }
  void shut_down() override { note("shut_down"); }
  void request_current_stats() override { note("request_current_stats"); }
  std::uint64_t user_steam_id() override { return note("user_steam_id"), script_->user; }
  std::string persona_name() override { return note("persona_name"), script_->persona; }
  int friend_count(int flags) override {
    EXPECT_EQ(flags, k_immediate_friends);
    return note("friend_count"), script_->friend_count;
  }
  std::uint64_t friend_by_index(int index, int flags) override {
    EXPECT_EQ(flags, k_immediate_friends);
    note("friend_by_index");
    return script_->friend_ids.at(static_cast<std::size_t>(index));
  }
  std::string friend_persona_name(std::uint64_t id) override {
    note("friend_persona_name");
    return script_->friend_names[id];
  }
  std::string current_game_language() override {
    return note("current_game_language"), script_->language;
  }
  void run_frame() override { note("run_frame"); }
  std::optional<Callback> next_callback() override {
    note("next_callback");
    EXPECT_FALSE(script_->outstanding) << "a callback was taken before the last one was freed";
    if (script_->pending.empty()) return std::nullopt;
    Callback callback = script_->pending.front();
    script_->pending.pop_front();
    ++script_->taken;
    script_->outstanding = true;
    return callback;
  }
  void fetch_api_call_result(const Callback& callback) override {
    note("fetch_api_call_result");
    EXPECT_TRUE(callback.api_call_completed);
    ++script_->fetched;
  }
  void free_last_callback() override {
    note("free_last_callback");
    if (!script_->outstanding) script_->freed_while_none = true;
    script_->outstanding = false;
    ++script_->freed;
  }
  bool set_achievement(std::string_view id) override {
    note("set_achievement");
    script_->achievements_set.emplace_back(id);
    return take(script_->set_answers);
  }
  bool store_stats() override { return note("store_stats"), take(script_->store_answers); }

 private:
  void note(std::string_view call) { script_->calls.emplace_back(call); }
  static bool take(std::deque<bool>& answers) {
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::shared_ptr<FakeSteamScript> script_;
};

}  // namespace tessarine::compute::online::steam
