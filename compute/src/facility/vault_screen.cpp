// The ending mails: their timings, the hand-over from the first mail to the second and the input
// the shown one takes. Compute thread.
#include "tessarine_compute/facility/vault_screen.hpp"

#include "style/yaml_value.hpp"

namespace tessarine::compute::facility {

void VaultScreen::apply_style(const style::YamlValue& document, float ui_scale, std::uint32_t width,
                              std::uint32_t height) {
  for (CompanyScreen& slot : slots) {
    slot.apply_style(document, ui_scale);
    slot.place_ack_button(width, height);
  }
  const double fade_in =
      document["vault"]["fade_in_s"].number().value_or(k_default_vault_fade_in_s);
  slots[0].receive_s = fade_in;
  slots[0].fade_in_s = fade_in;
  // The second mail follows at once: the picture is already up, only its text fades in.
  slots[1].receive_s = 0.0;
}

void VaultScreen::start(double now) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    slots[i].ack_button.clicked.reset();
    slots[i].open(k_vault_mails[i], now);
  }
  showing = true;
}

bool VaultScreen::update(double now) {
  if (!showing) return false;
  CompanyScreen& first = slots[0];
  CompanyScreen& second = slots[1];
  if (first.message) {
    (void)first.update(now);
    // The second mail arrives on the turn the first is taken away, not when the sequence began.
    if (second.message) second.message->opened_at = now;
    return false;
  }
  if (second.message) {
    if (second.update(now)) return false;
    showing = false;
    return true;
  }
  showing = false;
  return false;
}

CompanyScreen* VaultScreen::shown() {
  for (CompanyScreen& slot : slots) {
    if (slot.message) return &slot;
  }
  return nullptr;
}

const CompanyScreen* VaultScreen::shown() const {
  return const_cast<VaultScreen&>(*this).shown();
}

void VaultScreen::mouse_move(float x, float y, std::uint32_t modifiers) {
  for (CompanyScreen& slot : slots) {
    if (slot.message) slot.ack_button.on_hover(x, y, modifiers);
  }
}

bool VaultScreen::click(float x, float y, std::uint32_t modifiers, double now) {
  CompanyScreen* slot = shown();
  return slot != nullptr && slot->click(x, y, modifiers, now);
}

std::optional<translation::CompanyId> VaultScreen::key(double now) {
  CompanyScreen* slot = shown();
  if (slot == nullptr) return std::nullopt;
  return slot->key(now);
}

void VaultScreen::focus() {
  if (CompanyScreen* slot = shown()) slot->ack_button.hover = common::PointerRest{};
}

}  // namespace tessarine::compute::facility
