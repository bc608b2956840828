// The ending mails: after the final level the company sends two last mails, shown one after the
// other over the ending picture, each revealed and acknowledged like a facility mail; when the
// second is acknowledged the ending is over and the credits follow. Compute thread; published
// copies carry both screens and are only read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tessarine_compute/facility/company_screen.hpp"
#include "tessarine_translation/document_ids.hpp"

namespace tessarine::compute::style {
class YamlValue;
}

namespace tessarine::compute::facility {

// The first ending mail's receiving stage and fade-in when the style gives none.
inline constexpr double k_default_vault_fade_in_s = 0.5;

// The two ending mails, in the order they are shown.
inline constexpr std::array<translation::CompanyId, 2> k_vault_mails = {
    translation::CompanyId::Final, translation::CompanyId::Promotion};

// The ending sequence: two company screens, the second waiting until the first is acknowledged.
struct VaultScreen {
  std::array<CompanyScreen, 2> slots{};
  bool showing = false;  // the ending sequence is on screen; play, the facility and menus wait

  // Reads both screens' acknowledge strips and timings and places the strips for a window of
  // width × height pixels: the first mail arrives over section "vault"'s `fade_in_s` and fades in
  // as long, the second has no receiving stage and the facility mail's fade-in.
  void apply_style(const style::YamlValue& document, float ui_scale, std::uint32_t width,
                   std::uint32_t height);

  // Begins the sequence at `now`: the first mail arrives, the second waits behind it.
  void start(double now);

  // Once per turn while showing: reveals the shown mail's pieces and moves on when it was
  // acknowledged. True exactly once, on the turn the second mail was acknowledged; the sequence
  // then no longer shows.
  bool update(double now);

  // The slot on screen: the first that holds a mail; none when neither does.
  [[nodiscard]] CompanyScreen* shown();
  [[nodiscard]] const CompanyScreen* shown() const;

  // Pointer hover at GL x, y: the acknowledge strip of each slot that holds a mail.
  void mouse_move(float x, float y, std::uint32_t modifiers);

  // A pointer click at GL x, y on the shown mail; true when a mail took it.
  bool click(float x, float y, std::uint32_t modifiers, double now);

  // An acknowledge key (Return, Space, Ctrl+R) on the shown mail: its id, else nothing.
  std::optional<translation::CompanyId> key(double now);

  // A navigation key: the shown mail's acknowledge strip shows as focused.
  void focus();

  friend bool operator==(const VaultScreen&, const VaultScreen&) = default;
};

}  // namespace tessarine::compute::facility
