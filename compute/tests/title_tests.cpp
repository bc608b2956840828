// The title screen on its own: the layout from the style document, the clicks its update takes,
// the keyboard focus and the Delete key, and when it shows on taking a profile over. Test thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "style/style_document.hpp"
#include "tessarine_compute/title/title.hpp"
#include "title/title_style.hpp"

namespace tessarine::compute::title {
namespace {

using common::Button;
using common::GlRect;

// Absolute, in units where the window is 2.0 wide and 2.0 high. At 1920 pixels across, one pixel
// is about 0.00104, so a layout that is off by a single pixel fails by a wide margin.
constexpr float k_tolerance = 1e-6F;

// The four checks are non-fatal, so one wrong edge still lets the others report, and `what` tells
// which rectangle of a table they belong to.
void expect_rect(const GlRect& got, const GlRect& wanted, const std::string& what) {
  EXPECT_NEAR(got.left, wanted.left, k_tolerance) << what;
  EXPECT_NEAR(got.right, wanted.right, k_tolerance) << what;
  EXPECT_NEAR(got.top, wanted.top, k_tolerance) << what;
  EXPECT_NEAR(got.bottom, wanted.bottom, k_tolerance) << what;
}

// A profile with `records` level records, the first one's company message read or not.
progress::Progress profile(std::size_t records, bool message_read = false) {
  // Two things of a profile matter to these tests: how many level records it has and whether the
  // first one's message is read. One record with the message unread is what the cases below call a
  // fresh profile.
  progress::Progress made;
  made.levels.resize(records);
  // `front()` of an empty vector is undefined, so with zero records `message_read` has no effect.
  if (records > 0) made.levels.front().company_message_read = message_read;
  return made;
}

// A title laid out at 1920 × 1080 with the shipped style, showing.
Title shown_title() {
  Title title;
  // This fills in the button rectangles that the click and hover tests aim at. It leaves `showing`
  // alone, so that is set separately.
  title_style(title, style::style_document(), 1920, 1080, 1.0F);
  title.showing = true;
  return title;
}

// The centre of a rectangle, where a click surely hits it.
struct Point {
  float x;
  float y;
};
// Heights grow upwards, so `top` is the larger value. Select 0 at full HD gives ((-0.306 -
// 0.11475) / 2, 0) = (-0.210375, 0).
Point centre(const GlRect& rect) {
  return {(rect.left + rect.right) / 2.0F, (rect.top + rect.bottom) / 2.0F};
}

TEST(TitleLayout, TheShippedStyleAtFullHdLaysTheSlotsOutAcrossTheMiddle) {
  const Title title = shown_title();
  EXPECT_EQ(title.button_style, (common::ButtonStyle{0.05F, 0.1F, 2.5F, 3.4F}));
  // The numbers follow from a button size of 0.05 × 1080 = 54 px. A select is 2 × 54 / 1080 = 0.1
  // high and 3.4 times 54 px wide, 0.19125, with gaps of 0.1 of that width. Delete and confirm are
  // squares of half the size, 27 px: 0.05 high and 0.028125 wide. Delete is centred under its
  // select, and confirm follows after 0.3 of a square, 0.0084375.
  const struct {
    std::string what;
    GlRect got;
    GlRect wanted;
  } cases[] = {
      {"select 0", title.slots[0].select.rect, {-0.306F, 0.05F, -0.11475F, -0.05F}},
      {"select 1", title.slots[1].select.rect, {-0.095625F, 0.05F, 0.095625F, -0.05F}},
      {"select 2", title.slots[2].select.rect, {0.11475F, 0.05F, 0.306F, -0.05F}},
      {"delete 0", title.slots[0].delete_button.rect, {-0.2244375F, -0.075F, -0.1963125F, -0.125F}},
      {"confirm 0", title.slots[0].confirm.rect, {-0.187875F, -0.075F, -0.15975F, -0.125F}},
      {"begin", title.begin.rect, {-1.0F, -0.3F, 1.0F, -0.4F}},
  };
  for (const auto& c : cases) expect_rect(c.got, c.wanted, c.what);
  for (const TitleSlot& slot : title.slots) {
    EXPECT_FLOAT_EQ(slot.delete_size, 0.5F);
    EXPECT_FLOAT_EQ(slot.delete_confirm_gap, 0.3F);
  }
}

// The scale enters the slot gap twice: through the button width, and through the gap's own factor,
// 0.1 × 1.5 = 0.15. The gap so grows from 0.019125 to about 0.04303, which is 2.25 times. The gap
// above begin keeps its factor of 2.5 and grows only with the height, from 0.25 to 0.375.
TEST(TitleLayout, TheUiScaleWidensTheSlotGapTwiceButTheGapToBeginOnlyThroughTheHeight) {
  Title title;
  title_style(title, style::style_document(), 1920, 1080, 1.5F);
  // s = round(1080 × 0.075) = 81 px.
  const float bw = 2.0F * 3.4F * 81.0F / 1920.0F;
  const float bh = 2.0F * 81.0F / 1080.0F;
  EXPECT_NEAR(title.slots[1].select.rect.left - title.slots[0].select.rect.right, 0.15F * bw,
              k_tolerance);
  // The selects are centred on height 0, so their lower edge is at -bh / 2, and the gap to begin
  // is measured from there.
  EXPECT_NEAR(-bh / 2.0F - title.begin.rect.top, 2.5F * bh, k_tolerance);
  EXPECT_NEAR(title.begin.rect.top - title.begin.rect.bottom, bh, k_tolerance);
  // Laid out again at 1.0, nothing of the earlier scale is left.
  title_style(title, style::style_document(), 1920, 1080, 1.0F);
  Title unscaled = shown_title();
  // `shown_title` sets `showing` on top of the layout and `title` never had it set. Cleared here,
  // it leaves the layout as what the comparison is about.
  unscaled.showing = false;
  EXPECT_EQ(title, unscaled);
}

// A missing value and one of the wrong type, such as a text or a list, end the same way: the
// button keeps its defaults and the slot values become 1. Numbers are taken as they are, whole or
// negative, with no clamping.
TEST(TitleLayout, MissingOrMistypedValuesKeepTheButtonStyleAndGiveSlotValuesOfOne) {
  const struct {
    std::string name;
    std::string document;
    common::ButtonStyle style;
    float delete_size;
    float gap;
  } cases[] = {
      {"no section", "other: 1", {0.05F, 0.0F, 0.0F, 1.0F}, 1.0F, 1.0F},
      {"texts",
       "title:\n  delete_size: big\n  delete_confirm_gap: [1]",
       {0.05F, 0.0F, 0.0F, 1.0F},
       1.0F,
       1.0F},
      {"whole and signed numbers",
       "title:\n  delete_size: 2\n  delete_confirm_gap: -1",
       {0.05F, 0.0F, 0.0F, 1.0F},
       2.0F,
       -1.0F},
      {"part of a button",
       "title:\n  button:\n    size_vpad: 3\n    size_hpad: 0.5",
       {0.05F, 1.0F, 3.0F, 1.0F},
       1.0F,
       1.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Title title;
    // The scale of 2.0 shows what is scaled. The document's `size_hpad` of 0.5 is stored as 1.0,
    // while `size_vpad` stays 3 and the slot values stay as written. Defaults are not scaled
    // either: the size remains 0.05.
    title_style(title, style::parse_style_text(c.document), 1000, 800, 2.0F);
    EXPECT_EQ(title.button_style, c.style);
    for (const TitleSlot& slot : title.slots) {
      EXPECT_EQ(slot.delete_size, c.delete_size);
      EXPECT_EQ(slot.delete_confirm_gap, c.gap);
    }
  }
}

// What a turn of clicks gives: the clicks are made, in order, before the update that the case
// checks; `turns` earlier updates (each after its own clicks) run first.
enum class Target { Begin, Select0, Select1, Select2, Delete0, Confirm0, Delete1, Confirm1, Miss };

// The point is given whether or not the button is on offer at that moment. That lets the cases
// click a hidden confirm and leaves it to the title to ignore the click.
Point target_point(const Title& title, Target target) {
  switch (target) {
    case Target::Begin:
      return centre(title.begin.rect);
    case Target::Select0:
      return centre(title.slots[0].select.rect);
    case Target::Select1:
      return centre(title.slots[1].select.rect);
    case Target::Select2:
      return centre(title.slots[2].select.rect);
    case Target::Delete0:
      return centre(title.slots[0].delete_button.rect);
    case Target::Confirm0:
      return centre(title.slots[0].confirm.rect);
    case Target::Delete1:
      return centre(title.slots[1].delete_button.rect);
    case Target::Confirm1:
      return centre(title.slots[1].confirm.rect);
    case Target::Miss:
      // Above the slot row, whose top is 0.05, and far above begin, so no button of the shipped
      // layout lies under it.
      return {0.9F, 0.9F};
  }
  // Each enumerator returns above. This covers a value outside the enum, which would otherwise run
  // off the end of the function.
  return {};
}

TEST(TitleUpdate, TakesTheClicksOfTheTurnInOrder) {
  using Turn = std::vector<Target>;
  const TitleAction none{};
  // The deletion cases start with a turn without clicks, so that an update has seen the profile
  // before a click meets the delete button. Deleting then takes two more turns, since the
  // confirmation is offered only by the update that takes the delete click. Precedence lies with
  // the button and not with the click order: select 1 clicked before begin still gives begin. A
  // miss, however, acts at once and spoils a confirm click later in the same turn.
  const struct {
    std::string name;
    progress::Progress current;
    bool showing;
    std::vector<Turn> turns;  // each turn's clicks; the result of the last update is checked
    TitleAction result;
    std::string_view label;
  } cases[] = {
      {"the current slot's select does nothing",
       profile(2),
       true,
       {{Target::Select0}},
       none,
       "Continue"},
      {"another slot's select chooses it",
       profile(2),
       true,
       {{Target::Select2}},
       {TitleAction::SelectSlot{2}},
       "Continue"},
      {"begin closes the screen",
       profile(1),
       true,
       {{Target::Begin}},
       {TitleAction::Begin{}},
       "Begin"},
      {"begin is taken before any slot",
       profile(2),
       true,
       {{Target::Select1, Target::Begin}},
       {TitleAction::Begin{}},
       "Continue"},
      {"delete then confirm deletes",
       profile(2),
       true,
       {{}, {Target::Delete0}, {Target::Confirm0}},
       {TitleAction::DeleteSlot{0}},
       "Continue"},
      {"confirm alone does nothing", profile(2), true, {{}, {Target::Confirm0}}, none, "Continue"},
      {"a miss withdraws the confirmation",
       profile(2),
       true,
       {{}, {Target::Delete0}, {Target::Miss, Target::Confirm0}},
       none,
       "Continue"},
      {"a fresh profile offers no deletion",
       profile(1),
       true,
       {{}, {Target::Delete0}, {Target::Confirm0}},
       none,
       "Begin"},
      {"a delete on another slot is forgotten",
       profile(2),
       true,
       {{}, {Target::Delete1}, {Target::Confirm1}},
       none,
       "Continue"},
      {"zero records say Continue", profile(0), true, {{}}, none, "Continue"},
      {"a read message says Continue", profile(1, true), true, {{}}, none, "Continue"},
      {"an inactive title takes no clicks", profile(2), false, {{Target::Select1}}, none, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Title title = shown_title();
    title.showing = c.showing;
    TitleAction last;
    for (const Turn& turn : c.turns) {
      for (Target target : turn) {
        const Point p = target_point(title, target);
        title.click(p.x, p.y, 0);
      }
      // Each turn overwrites the result, so an action given by an earlier turn would go unnoticed.
      // The second argument makes slot 0 the current one in every case.
      last = title.update(c.current, 0);
    }
    EXPECT_EQ(last, c.result);
    // The label is set by an update of a showing title, which is why the inactive case expects it
    // empty. "Begin" needs exactly one record with its message unread; zero records, a read
    // message or a second record give "Continue".
    EXPECT_EQ(title.label, c.label);
  }
}

TEST(TitleUpdate, AnInactiveTitleKeepsItsClicksAndBeginStampsTheClose) {
  Title title = shown_title();
  title.showing = false;
  // Marking the button directly skips the hit test of `click`, so the click is sure to be pending
  // while the title is hidden.
  title.slots[1].select.mark_clicked(0);
  EXPECT_TRUE(title.update(profile(2), 0).none());
  EXPECT_TRUE(title.slots[1].select.clicked.has_value());

  title.showing = true;
  title.held_notice = true;
  title.begin.mark_clicked(0);
  // Begin is looked at before the slots and ends the update, so the click on slot 1 is still
  // pending afterwards. Closing also drops the held notice along with the screen.
  EXPECT_EQ(title.update(profile(2), 0), (TitleAction{TitleAction::Begin{}}));
  EXPECT_FALSE(title.showing);
  EXPECT_FALSE(title.held_notice);
  EXPECT_GT(title.hidden_at, -10.0);
  // The later slot's click waited for a turn in which the title shows.
  EXPECT_TRUE(title.slots[1].select.clicked.has_value());
}

TEST(TitleUpdate, AMarkedDeleteOnASlotThatIsNotCurrentNeverDeletes) {
  Title title = shown_title();
  // Both buttons are marked in one turn without passing through `click`, so the update itself has
  // to refuse them. Slot 0 is current, and slot 1 must neither delete nor offer its confirmation.
  title.slots[1].delete_button.mark_clicked(0);
  title.slots[1].confirm.mark_clicked(0);
  EXPECT_TRUE(title.update(profile(2), 0).none());
  EXPECT_FALSE(title.slots[1].confirm.active);
}

// Which buttons hold the focus: begin, then select and confirm per slot.
std::vector<const Button*> focused(const Title& title) {
  // The pointers lead into `title` itself, so they can be compared with the addresses of its
  // buttons, but only while that same object lives. A copy of the title would have other
  // addresses.
  std::vector<const Button*> held;
  if (title.begin.hover) held.push_back(&title.begin);
  for (const TitleSlot& slot : title.slots) {
    // The delete button is looked at as well. Comparing the whole list with a single button
    // therefore also proves that no delete button kept a hover.
    for (const Button* button : {&slot.select, &slot.delete_button, &slot.confirm}) {
      if (button->hover) held.push_back(button);
    }
  }
  return held;
}

// With slot 0 current and no confirmation on offer, the cycle is select 1, select 2, begin. Four
// steps forward from nothing give 1, 2, begin and 1 again; two steps back give begin, then 2.
TEST(TitleFocus, MovesThroughTheOtherSlotsAndBeginWrappingBothWays) {
  enum class Key { Next, Previous };
  const struct {
    std::string name;
    std::vector<Key> keys;
    int wanted;  // slot whose select holds the focus, or -1 for begin
  } cases[] = {
      {"next from nothing: the first member", {Key::Next}, 1},
      {"previous from nothing: begin", {Key::Previous}, -1},
      {"next twice", {Key::Next, Key::Next}, 2},
      {"next wraps from begin", {Key::Next, Key::Next, Key::Next, Key::Next}, 1},
      {"previous wraps from the first member", {Key::Next, Key::Previous}, -1},
      {"previous from begin", {Key::Previous, Key::Previous}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Title title = shown_title();
    (void)title.update(profile(2), 0);  // slot 0 is current: its select is not in the cycle
    for (Key key : c.keys) {
      if (key == Key::Next) {
        title.focus_next();
      } else {
        title.focus_previous();
      }
    }
    const Button* wanted = c.wanted < 0 ? &title.begin : &title.slots[c.wanted].select;
    // Comparing the whole list, not just the wanted button, shows that the button focused before
    // has let go.
    EXPECT_EQ(focused(title), std::vector<const Button*>{wanted});
    // The time is copied from the button itself and so is not tested. What is tested is that
    // keyboard focus is stored as a pointer rest whose other three values are zero.
    EXPECT_EQ(wanted->hover, (common::PointerRest{wanted->hover->time, 0.0F, 0.0F, 0}));
  }
}

TEST(TitleFocus, TheDeleteKeyShowsTheConfirmationNextTurnWhichCanThenBeFocusedAndActivated) {
  Title title = shown_title();
  (void)title.update(profile(2), 0);
  title.activate_focused();  // nothing is focused: nothing is clicked
  EXPECT_TRUE(title.update(profile(2), 0).none());

  // The key does not delete and does not raise the confirmation itself. The next update does that,
  // just as after a click on the delete button, so confirming needs a further turn.
  title.press_delete();
  EXPECT_FALSE(title.slots[0].confirm.active);
  EXPECT_TRUE(title.update(profile(2), 0).none());
  EXPECT_TRUE(title.slots[0].confirm.active);

  title.focus_next();  // the confirmation stands at slot 0's place, first in the cycle
  EXPECT_EQ(focused(title), std::vector<const Button*>{&title.slots[0].confirm});
  title.activate_focused();
  // Zero is a real value here: an optional holding 0 means clicked, an empty one means not
  // clicked. The update that follows takes this click as it takes one made with the pointer.
  EXPECT_EQ(title.slots[0].confirm.clicked, std::optional<std::uint32_t>{0});
  EXPECT_EQ(title.update(profile(2), 0), (TitleAction{TitleAction::DeleteSlot{0}}));
}

TEST(TitleFocus, TheDeleteKeyDoesNothingOnAFreshProfile) {
  Title title = shown_title();
  (void)title.update(profile(1), 0);
  title.press_delete();
  // The key is refused when it is pressed: no delete button is marked, so no click is left over
  // that a later update could take once the profile has progress.
  for (const TitleSlot& slot : title.slots) EXPECT_FALSE(slot.delete_button.clicked);
  EXPECT_TRUE(title.update(profile(1), 0).none());
  EXPECT_FALSE(title.slots[0].confirm.active);
}

TEST(TitleHover, HiddenDeleteAndConfirmButtonsLoseTheirHover) {
  Title title = shown_title();
  (void)title.update(profile(2), 0);
  const Point over_delete = centre(title.slots[0].delete_button.rect);
  title.hover(over_delete.x, over_delete.y, 0);
  EXPECT_TRUE(title.slots[0].delete_button.hover.has_value());
  // Slot 1 is not current, so its confirm button is hidden and the pointer could not give it a
  // hover. It is set by hand to show that the next `hover` call clears it.
  title.slots[1].confirm.hover = common::PointerRest{};
  title.hover(over_delete.x, over_delete.y, 0);
  EXPECT_FALSE(title.slots[1].confirm.hover.has_value());
  const Point over_select = centre(title.slots[2].select.rect);
  title.hover(over_select.x, over_select.y, 0);
  // Moving on to another button must also release delete 0, which held the hover until now.
  EXPECT_EQ(focused(title), std::vector<const Button*>{&title.slots[2].select});
}

TEST(TitleEnterProfile, ShowsForTheSettingAFreshProfileAndOnceForASlotWithANotice) {
  using Kept = progress::SavesKeptAside;
  // The title shows if the setting asks for it, the profile is fresh or the slot has a notice.
  // Zero records do not count as fresh. At most one of the two notice flags is set, and held wins.
  const struct {
    std::string name;
    progress::Progress profile;
    bool in_title_screen;
    SlotFiles files;
    bool showing;
    bool held_notice;
    bool kept_aside_notice;
  } cases[] = {
      {"the setting", profile(2), true, {}, true, false, false},
      {"a fresh profile", profile(1), false, {}, true, false, false},
      {"zero records are progress", profile(0), false, {}, false, false, false},
      {"played on", profile(2), false, {}, false, false, false},
      {"a held slot", profile(2), false, {.held = true}, true, true, false},
      {"the newest save kept aside",
       profile(2),
       false,
       {.kept_aside = Kept::Newest},
       true,
       false,
       true},
      {"the only save kept aside",
       profile(2),
       false,
       {.kept_aside = Kept::OnlySave, .error_log = "/data/tessarine/error.log"},
       true,
       false,
       true},
      {"neither copy read",
       profile(2),
       false,
       {.kept_aside = Kept::Both, .error_log = "/data/tessarine/error.log"},
       true,
       false,
       true},
      // Held is what matters more: nothing of the slot is saved.
      {"held and kept aside",
       profile(2),
       false,
       {.held = true, .kept_aside = Kept::Newest},
       true,
       true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Title title;
    title.enter_profile(c.profile, 1, c.in_title_screen, c.files);
    EXPECT_EQ(title.showing, c.showing);
    EXPECT_EQ(title.held_notice, c.held_notice);
    EXPECT_EQ(title.kept_aside_notice, c.kept_aside_notice);
    (void)title.update(c.profile, 1);
    // The expected label follows the same precedence as the flags: held first, then kept aside,
    // else none. It is compared after an update, with the error log path of the case passed along.
    const std::string_view notice = c.held_notice ? k_held_slot_notice
                                    : c.kept_aside_notice
                                        ? kept_aside_notice_text(c.files.kept_aside)
                                        : "";
    EXPECT_EQ(title.notice_label, notice.empty() ? "" : notice_text(notice, c.files.error_log));
    // Taken over again after Begin, a slot's notice does not return.
    title.showing = false;
    // This stands in for what Begin clears. `kept_aside_notice` is left as it was on purpose, so
    // the check below shows that taking the slot over again resets it.
    title.held_notice = false;
    title.enter_profile(c.profile, 1, false, c.files);
    EXPECT_FALSE(title.held_notice);
    EXPECT_FALSE(title.kept_aside_notice);
    // The setting is passed as false this time, so only a fresh profile still shows the title:
    // that rule is applied at each takeover, while a slot's notice is given once. The case is
    // found by its name, so renaming it in the table means changing it here too.
    EXPECT_EQ(title.showing, c.name == "a fresh profile");
    // Another slot taken over takes the notice away with the profile it spoke of.
    Title other;
    other.enter_profile(c.profile, 1, true, c.files);
    // The setting keeps the title on screen across the change to slot 2, so the notice has to go
    // because of the new slot and not because the screen closed.
    other.enter_profile(c.profile, 2, true, {});
    EXPECT_FALSE(other.kept_aside_notice);
  }
}

TEST(TitleEnterProfile, EachSlotKeptAsideSaysWhetherTheProfileIsOlderOrNew) {
  using Kept = progress::SavesKeptAside;
  EXPECT_EQ(kept_aside_notice_text(Kept::None), "");
  EXPECT_EQ(kept_aside_notice_text(Kept::Newest), k_kept_aside_notice);
  // Without an older copy loaded, the profile on screen is a new one and the notice says so.
  for (const Kept kept : {Kept::OnlySave, Kept::Both}) {
    // Only this phrase is looked for, so the two texts can differ in the rest of what they say.
    EXPECT_NE(kept_aside_notice_text(kept).find("the profile starts anew"), std::string::npos);
  }
  EXPECT_EQ(kept_aside_notice_text(Kept::OnlySave), k_only_save_kept_aside_notice);
  EXPECT_EQ(kept_aside_notice_text(Kept::Both), k_neither_read_notice);
}

TEST(TitleQuit, WaitsOnceForTheHeldNoticeUnlessItIsOnScreenAlready) {
  const struct {
    std::string name;
    bool held;
    bool showing_notice;  // the title shows with the notice already
    bool waits;
  } cases[] = {
      {"a slot that is written", false, false, false},
      {"a held slot, the title away", true, false, true},
      {"a held slot, its notice on screen", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Title title;
    title.showing = c.showing_notice;
    title.held_notice = c.showing_notice;
    // True means that the quit has to wait. The call itself then brings up the title with the held
    // notice, which the next two checks confirm.
    EXPECT_EQ(title.hold_quit_for_notice(1, c.held), c.waits);
    EXPECT_EQ(title.showing, c.waits || c.showing_notice);
    EXPECT_EQ(title.held_notice, c.waits || c.showing_notice);
    // Quitting again goes ahead; another slot held, the title away, waits for its own notice.
    EXPECT_FALSE(title.hold_quit_for_notice(1, c.held));
    // With the title hidden again, the notice raised for slot 1 no longer counts as being on
    // screen, so the answer for slot 2 depends on that slot alone.
    title.showing = false;
    EXPECT_TRUE(title.hold_quit_for_notice(2, true));
    // Slots past the title's three are not the title's to tell.
    EXPECT_FALSE(title.hold_quit_for_notice(3, true));
  }
}

}  // namespace
}  // namespace tessarine::compute::title
