// The ending mails: their timings from the style, the second mail waiting behind the first, the
// end reported once, and which slot hover, clicks and keys reach; driven with explicit times and
// two-piece test mails.
#include <gtest/gtest.h>

#include <string_view>

#include "style/style_document.hpp"
#include "style_test_support.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"

namespace tessarine::compute::facility {
namespace {

using translation::CompanyId;

std::string_view two_pieces(CompanyId /*id*/) {
  return "Dear colleague\n\nwell done";
}

constexpr std::uint32_t k_window_w = 1920;
constexpr std::uint32_t k_window_h = 1080;

VaultScreen styled(const style::YamlValue& document) {
  VaultScreen vault;
  for (CompanyScreen& slot : vault.slots) slot.text_source = two_pieces;
  vault.apply_style(document, 1.0F, k_window_w, k_window_h);
  return vault;
}

TEST(VaultScreen, TimingsFromTheStyle) {
  const struct {
    const char* name;
    style::YamlValue document;
    double first;   // receiving stage and fade-in of the first mail
    double second;  // fade-in of the second mail
  } cases[] = {
      {"the style document", style::style_document(), 3.0, 0.666},
      {"no vault section", style::parse("facility:\n  company_fade_in_s: 1.5\n"), 0.5, 1.5},
      {"a number of any form", style::parse("vault:\n  fade_in_s: 2\n"), 2.0, 0.5},
  };
  for (const auto& c : cases) {
    const VaultScreen vault = styled(c.document);
    EXPECT_DOUBLE_EQ(vault.slots[0].receive_s, c.first) << c.name;
    EXPECT_DOUBLE_EQ(vault.slots[0].fade_in_s, c.first) << c.name;
    EXPECT_DOUBLE_EQ(vault.slots[1].receive_s, 0.0) << c.name;
    EXPECT_DOUBLE_EQ(vault.slots[1].fade_in_s, c.second) << c.name;
    // Both strips lie across the bottom of the window, like the facility mail's.
    EXPECT_EQ(vault.slots[0].ack_button.rect, vault.slots[1].ack_button.rect) << c.name;
    EXPECT_EQ(vault.slots[0].ack_button.rect.left, -1.0F) << c.name;
    EXPECT_EQ(vault.slots[0].ack_button.rect.right, 1.0F) << c.name;
  }
}

TEST(VaultScreen, TheSecondMailArrivesWhenTheFirstIsAcknowledgedAndTheEndComesOnce) {
  VaultScreen vault = styled(style::style_document());
  EXPECT_FALSE(vault.update(1.0)) << "nothing runs before the start";
  vault.start(10.0);
  ASSERT_TRUE(vault.showing);
  EXPECT_EQ(vault.shown(), &vault.slots[0]);

  // While the first mail shows, the second keeps arriving anew.
  EXPECT_FALSE(vault.update(15.0));
  EXPECT_EQ(vault.slots[1].message->opened_at, 15.0);
  EXPECT_FALSE(vault.update(16.1));
  ASSERT_EQ(vault.slots[0].message->revealed.size(), 1U) << "ready at 10 + 3 + 3";
  EXPECT_FALSE(vault.update(16.5));
  EXPECT_EQ(vault.slots[0].message->revealed.size(), 2U) << "two words later";

  EXPECT_EQ(vault.key(17.0), CompanyId::Final) << "every piece shown: the key acknowledges";
  EXPECT_FALSE(vault.update(17.5));
  EXPECT_FALSE(vault.slots[0].message);
  EXPECT_EQ(vault.slots[1].message->opened_at, 17.5);
  EXPECT_EQ(vault.shown(), &vault.slots[1]);

  // The second mail: no receiving stage, only its fade-in.
  EXPECT_FALSE(vault.update(18.0));
  EXPECT_TRUE(vault.slots[1].message->revealed.empty());
  EXPECT_FALSE(vault.update(18.2));
  EXPECT_EQ(vault.slots[1].message->revealed.size(), 1U);
  EXPECT_EQ(vault.key(18.3), CompanyId::Promotion);
  EXPECT_EQ(vault.key(18.4), CompanyId::Promotion);
  EXPECT_TRUE(vault.update(18.5));
  EXPECT_FALSE(vault.showing);
  EXPECT_EQ(vault.shown(), nullptr);
  EXPECT_FALSE(vault.update(18.6)) << "the end is reported once";
  EXPECT_FALSE(vault.key(18.7));
}

TEST(VaultScreen, PointerAndFocusReachTheShownMail) {
  VaultScreen vault = styled(style::style_document());
  const common::GlRect strip = vault.slots[0].ack_button.rect;
  const float x = 0.0F;
  const float y = (strip.top + strip.bottom) / 2.0F;
  EXPECT_FALSE(vault.click(x, y, 0, 1.0)) << "no mail: the click is not taken";

  vault.start(10.0);
  vault.mouse_move(x, y, 0);
  EXPECT_TRUE(vault.slots[0].ack_button.hover);
  EXPECT_TRUE(vault.slots[1].ack_button.hover) << "each slot holding a mail is hover-tested";

  EXPECT_TRUE(vault.click(x, y, 0, 11.0)) << "before it is ready the click is taken, to no end";
  EXPECT_TRUE(vault.slots[0].message->revealed.empty());
  EXPECT_TRUE(vault.click(x, y, 0, 17.0));
  EXPECT_TRUE(vault.click(x, y, 0, 17.1));
  EXPECT_TRUE(vault.click(x, y, 0, 17.2)) << "all shown: the strip is clicked";
  EXPECT_TRUE(vault.slots[0].ack_button.clicked);
  EXPECT_FALSE(vault.slots[1].ack_button.clicked);

  vault.slots[1].ack_button.hover.reset();
  (void)vault.update(17.3);
  vault.focus();
  EXPECT_TRUE(vault.slots[1].ack_button.hover) << "arrow keys focus the shown mail's strip";
}

}  // namespace
}  // namespace tessarine::compute::facility
