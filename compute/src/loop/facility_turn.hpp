// The turn's part for the screens around the levels: the facility map (opening it, the level the
// player picks there, the company mail they acknowledge), the ending mails after the final level
// and the credits that follow them, and the screen operations the world's events reach these
// records through. Compute thread.
#pragma once

#include <optional>
#include <string_view>

#include "loop/state_update.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_translation/document_ids.hpp"

namespace tessarine::compute::loop {

// The log target of what the map finds wrong in the levels.
inline constexpr std::string_view k_world_log_target = "tessarine_compute::world";

// The screen operations as the game carries them out on the state's records.
class GameScreens final : public ScreenOps {
 public:
  // Operations of the turn that runs at `now`, seconds since the start instant.
  explicit GameScreens(double now) : now_(now) {}

  bool open_facility(State& state) override;
  void sync_level_views(State& state) override;
  bool start_vault_cutaway(State& state, double now) override;

 private:
  double now_;
};

// Builds the map anew from the world's levels, once the level document has been read; the next
// layout places its nodes.
void reset_facility(State& state, double now);

// Applies the current profile to the map and opens it; true when newly reachable levels began to
// unveil.
bool enter_facility(State& state, double now);

// Opens the map as `enter_facility` does unless it is open already; true when newly reachable
// levels began to unveil.
bool open_facility_view(State& state, double now);

// The map's part of a turn: closed while the title shows; while open, the level picked there is
// played and an acknowledged mail is marked read.
void facility_turn(State& state, double now);

// Switches to the level `id` picked on the map: its record in the profile, the editor loaded for
// it and the camera framing its stage at once.
void choose_level(State& state, std::string_view id);

// Marks the acknowledged mail read and lays the inbox out again. `shown` is the mail that was on
// screen; without it (or when its level has read it already) the first unread mail in document
// order is taken, and with none left a warning is logged.
void mark_mail_read(State& state, std::optional<translation::CompanyId> shown);

// Stops the title theme and starts the credits from their beginning.
void start_credits_roll(State& state);

// The ending mails' part of a turn: their reveal, and once the second one is acknowledged the
// profile remembers the ending was seen and the credits roll.
void vault_turn(State& state, double now);

// Counts the credits down by `dt` seconds; when they run out, `input::credits_ended` follows.
void count_down_credits(State& state, double dt, double now);

}  // namespace tessarine::compute::loop
