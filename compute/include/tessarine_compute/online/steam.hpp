// The Steam layer: the player's Steam id and name, the friend list, the game language chosen in
// Steam, and achievements. It reaches Steam only through a small backend interface of our own;
// the game's default backend has no Steam behind it, so the game runs without these features.
// Compute thread: the layer and its backend live and are called there, callbacks included.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/online/friend_names.hpp"
#include "tessarine_compute/world/achievements.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::online::steam {

// The logger target of the Steam layer.
inline constexpr std::string_view k_steam_log = "tessarine_compute::online::steam";

// The warning a failed start is logged with.
inline constexpr std::string_view k_init_failed = "failed to init the steamworks API";

// The friend-list flag for immediate friends.
inline constexpr int k_immediate_friends = 4;

// The achievements and their ids are the world's own.
using world::Achievement;
using world::achievement_id;

// The interface language a Steam game-language name selects; none for any other name (the
// comparison is exact and case-sensitive).
[[nodiscard]] std::optional<translation::Language> language_of_steam_name(std::string_view name);

// The player as Steam knows them.
struct Persona {
  std::uint64_t steam_id = 0;
  std::string name;  // UTF-8; invalid sequences replaced

  friend bool operator==(const Persona&, const Persona&) = default;
};

// One callback the backend has pending.
struct Callback {
  int kind = 0;                     // the backend's callback number
  bool api_call_completed = false;  // an API call finished: its result is fetched
  std::uint64_t api_call = 0;       // which call, when one finished
  std::uint32_t result_size = 0;    // the size of that call's result
};

// What the layer needs of Steam: one call each, in the terms of the client library's flat
// interface with manual callback dispatch. The game's backend is the null one; tests script a
// fake.
class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  virtual ~Backend() = default;

  // Starts the library and its manual callback dispatch; false when Steam is not there.
  virtual bool start() = 0;
  // Shuts the library down; called once, only after a successful start.
  virtual void shut_down() = 0;
  // Asks for the player's stats and achievements; the answer arrives as a callback.
  virtual void request_current_stats() = 0;

  virtual std::uint64_t user_steam_id() = 0;
  // Zero-terminated text as the library gives it; not necessarily UTF-8.
  virtual std::string persona_name() = 0;
  // The number of friends with `flags`, or -1 when Steam cannot tell.
  virtual int friend_count(int flags) = 0;
  virtual std::uint64_t friend_by_index(int index, int flags) = 0;
  virtual std::string friend_persona_name(std::uint64_t steam_id) = 0;
  // One of Steam's language names ("english", "brazilian", ...).
  virtual std::string current_game_language() = 0;

  // The callback pump: one frame of the library, then the pending callbacks one by one; each
  // taken callback is freed before the next is taken.
  virtual void run_frame() = 0;
  virtual std::optional<Callback> next_callback() = 0;
  virtual void fetch_api_call_result(const Callback& callback) = 0;
  virtual void free_last_callback() = 0;

  // Each answers whether Steam accepted it.
  virtual bool set_achievement(std::string_view id) = 0;
  virtual bool store_stats() = 0;
};

// The backend of a game without Steam: it never starts.
[[nodiscard]] std::unique_ptr<Backend> make_null_backend();

class Steam;

// Starts `backend` for the compute thread's whole run; a failure is logged once as a warning and
// the game runs without Steam. A failed start is not retried.
[[nodiscard]] Steam init(std::unique_ptr<Backend> backend);
// The same with the game's backend.
[[nodiscard]] Steam init();

// The player's Steam id and name; none without Steam.
[[nodiscard]] std::optional<Persona> persona(Steam& steam);
// The immediate friends; empty without Steam or when Steam cannot tell.
[[nodiscard]] FriendNames friends(Steam& steam);
// The interface language of Steam's game language; none without Steam or for a name the game
// has no language for.
[[nodiscard]] std::optional<translation::Language> game_language(Steam& steam);

// Each turn: runs the callback pump, then, when `earned` differs from the list Steam last stored,
// sets every earned achievement in order and stores the stats. A refusal stops the attempt and
// leaves the stored list as it was; while Steam keeps refusing, attempts are about a second
// apart (`now` is the turn's steady time). Without Steam it does nothing.
void sync_achievements(Steam& steam, std::span<const Achievement> earned,
                       std::chrono::steady_clock::time_point now);

// Sets each achievement in list order up to the first that `backend` refuses; true when one was
// refused.
[[nodiscard]] bool set_achievements(std::span<const Achievement> achievements, Backend& backend);

// Steam as the compute thread holds it: the backend, whether it started, and the earned list
// Steam last stored. Dropping it shuts a started library down.
class Steam {
 public:
  Steam(Steam&& other) noexcept;
  Steam& operator=(Steam&& other) noexcept;
  ~Steam();

  // Whether the library started.
  [[nodiscard]] bool running() const { return running_; }
  // The earned list Steam last stored; empty at start.
  [[nodiscard]] const std::vector<Achievement>& stored_achievements() const {
    return stored_achievements_;
  }

 private:
  friend Steam init(std::unique_ptr<Backend> backend);
  friend std::optional<Persona> persona(Steam& steam);
  friend FriendNames friends(Steam& steam);
  friend std::optional<translation::Language> game_language(Steam& steam);
  friend void sync_achievements(Steam& steam, std::span<const Achievement> earned,
                                std::chrono::steady_clock::time_point now);

  // Whether the backend started, and so must be shut down once.
  enum class Started : bool { no, yes };
  Steam(std::unique_ptr<Backend> backend, Started started);
  // Takes and frees every pending callback; the game handles none of them.
  void pump_callbacks();
  // Shuts a started library down, once.
  void release() noexcept;

  std::unique_ptr<Backend> backend_;
  bool running_ = false;
  std::vector<Achievement> stored_achievements_;
  std::optional<std::chrono::steady_clock::time_point> retry_after_;
};

}  // namespace tessarine::compute::online::steam
