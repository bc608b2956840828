// The tutorial hints, one row each, in kind order: a hint is added here and its texts to the
// interface texts. Any thread: a constant table.
#include "tessarine_compute/overlay/tutorial_hints.hpp"

#include <algorithm>
#include <cmath>

#include "overlay/hint_facts.hpp"

namespace tessarine::compute::overlay {
namespace {

using K = TutorialOverlay;
using T = HintTarget;
using P = MessagePrimitive;
using W = MessageWords;
using F = const HintFacts&;

// A key pressed this soon after the first hint came up was typed before the player could read it.
constexpr double k_type_here_grace = 0.5;
// Lines of calls that make a first program worth running.
constexpr std::size_t k_first_program_calls = 3;
// Stepping this far into a run shows the player how stepping works.
constexpr std::uint64_t k_stepped_phase = 5;
// Solved levels of several stages, besides the one that teaches them, after which a speed hint
// the player never answered stops coming back: it has been on each of their results.
constexpr std::size_t k_speed_hint_levels = 3;
// How long the "add the lines" hint waits, so the first hint can fade out first.
constexpr double k_add_lines_delay = 0.666;
// How long the exit hint waits after the notices last changed.
constexpr double k_exit_level_delay = 1.333;
// How long "Click to close" waits, so the scroll help is read first.
constexpr double k_close_delay = 2.0;
// How long the comparison hint stays whole after it leaves, so it can be read to the end.
constexpr double k_read_comparison_hold = 2.0;

// The dark-stage hints point at the dark stage's button and leave on a run or a stage click.
constexpr HintMessage dark_stage_message(std::string_view text) {
  // Only the text differs between the three rows that use this. Since last_stage is a stage
  // button, points_at_a_stage holds for each of them, and advance_overlay drops a restored one
  // that is no longer due.
  return {.target = T::last_stage, .arrow = P::point_down_text_left, .text = text};
}
// Both tests compare strictly, so an action at the very instant the hint came up does not end it.
// With `since` at 10.0, a press at 10.0 is ignored and one at 10.1 counts.
bool run_or_pip_since(F f, double since) {
  return f.run_pressed_since(since) || f.any_pip_since(since);
}
// The hints that introduce the dark stages give way once one has failed, and are not needed
// after the failure hint: it says what they would, about the player's own solution. Nor on a
// level whose dark stages a saved run reached without scoring: the note that run owes comes.
bool dark_stage_introduced(F f) {
  // The first test reads the outcomes the stages hold now, which can be cleared; the second reads
  // the set of shown hints, so it still holds after the outcomes are gone.
  return f.dark_stage_failed() || f.done(K::FailDarkStage) || f.unscored_level_at_rest();
}
// The failure hints are read before the notices the failure brings, and leave on a run, a stage
// click or the exit, which the notices then cover as they would on a completed level.
bool failure_read_since(F f, double since) {
  // The exit button counts here because a level with a failed dark stage can be left, and a hint
  // that ignored the click would keep holding back the notices.
  return run_or_pip_since(f, since) || after(f.inputs().world.exit_level_button.click_time, since);
}
// Used as the `done` rule of hints that ask the player to run code. The second test ends them even
// without a fresh press, when a run that was already going solves two stages.
bool run_pressed_or_two_stages(F f, double since) {
  return f.run_pressed_since(since) || f.two_stages_solved();
}
bool branch_buttons_clicked(F f, double since) {
  // Two click times are read, so `button_clicks` must hold at least two elements.
  const auto& clicks = f.editor().branch_selector.button_clicks;
  // `std::fmax` returns the other operand when one is not a number, so a button with no valid
  // click time does not hide a click on another. With clicks of 4.0 and NaN and no valid exit
  // click, the latest is 4.0.
  const double latest =
      std::fmax(std::fmax(clicks[0], clicks[1]), f.inputs().world.exit_level_button.click_time);
  // The floor of zero means a click time of zero or less never counts, even for a hint with a
  // negative `since`. If no button has a valid time, `latest` stays NaN and the hint stays.
  return after(latest, std::fmax(0.0, since));
}

// ORDER: the kinds, in priority order; the table test holds it.
constexpr std::array<TutorialHint, progress::k_overlay_names.size()> k_hints{{
    {.kind = K::TypeHere,
     .due = [](F f) { return f.gated(k_level_hello_ziro); },
     .done =
         [](F f, double since) {
           // The grace is added to the start, not to the key time. For a hint that came up at
           // 10.0, a key at 10.3 is ignored and one at 10.6 completes it; a later key replaces the
           // early one, so the player just has to go on typing.
           return after(f.screen().last_key_press, since + k_type_here_grace);
         },
     .messages = {{{.target = T::code_cell,
                    .arrow = P::point_left,
                    .text = "Type commands here",
                    .cell = {23, 1}}}}},
    {.kind = K::AddSomeLines,
     .due = [](F f) { return f.gated(k_level_hello_ziro) && f.done(K::TypeHere); },
     .done =
         [](F f, double) {
           // The code is read only while the level is quiet and unsolved. This also keeps
           // robot_call_lines, which is fatal without a robot entry, from running on other levels.
           if (f.gated(k_level_hello_ziro)) {
             // Counting stops at the limit, so equality here means "at least three": a program of
             // ten such lines also returns 3.
             return f.robot_call_lines(k_first_program_calls) == k_first_program_calls;
           }
           // Reached once the level is solved or something covers it. A solved level completes the
           // hint however few lines it took; otherwise the hint waits.
           return f.succeeded(k_level_hello_ziro);
         },
     .messages = {{{.target = T::code_cell,
                    .arrow = P::point_left_runs,
                    .text = "Add the lines:",
                    .words = W::lines_to_add,
                    .cell = {23, 1},
                    .delay = k_add_lines_delay}}}},
    {.kind = K::PressPlay,
     .due = [](F f) { return f.done(K::AddSomeLines); },
     .done =
         [](F f, double since) {
           // A solved level completes the hint too, so a player who got there without a press
           // after the hint appeared is not told to press play.
           return f.run_pressed_since(since) || f.succeeded(k_level_hello_ziro);
         },
     .messages = {{{.target = T::run_button,
                    .arrow = P::point_down_text_left,
                    .text = "Press play to run"}}}},
    {.kind = K::GetToTheExit,
     .due =
         [](F f) {
           // The text speaks of a re-run, so a decided outcome is required as well as PressPlay
           // being done. The gate leaves out a level that is already solved, where there is
           // nothing left to modify.
           return f.gated(k_level_hello_ziro) &&
                  f.run_outcome() != world::AggregateOutcome::Undecided && f.done(K::PressPlay);
         },
     .done = [](F f, double since) { return f.run_pressed_since(since); },
     .messages = {{{.target = T::exit_path,
                    .arrow = P::point_up_from_below,
                    .text = "Modify the commands and \nre-run to reach the exit"}}},
     .hidden_by_reference = HiddenByReference::yes},
    {.kind = K::ExitLevel,
     .due = [](F f) { return f.succeeded(k_level_hello_ziro); },
     .done = [](F f,
                double) { return f.screen().front.facility || f.tab() != ReferenceTab::Closed; },
     .messages = {{{.target = T::exit_level_button,
                    .arrow = P::point_down_text_left,
                    .text = "Press to exit level",
                    .delay = k_exit_level_delay}}},
     .start = HintStart::after_notices},
    {.kind = K::UsePips,
     .due = [](F f) { return f.gated(world::k_level_keep_going); },
     .done =
         [](F f, double since) {
           // Away from the quiet, unsolved level the button clicks are not consulted: solving the
           // level completes the hint, and anything else leaves it as it is.
           if (!f.gated(world::k_level_keep_going)) return f.succeeded(world::k_level_keep_going);
           const auto& pips = f.pips();
           // The first button is left out because OneCodeManyPips asks for it next. The size test
           // must come first: it keeps `begin() + 1` within an empty row, and it completes the
           // hint when there is no other stage to view.
           const bool others_clicked =
               pips.size() < 2 ||
               std::all_of(pips.begin() + 1, pips.end(), [since](const common::Button& pip) {
                 // Each of the other buttons needs its own click after the hint came up. With
                 // three buttons and `since` at 10, clicks at 12 on the second and 15 on the third
                 // complete it; a second button last clicked at 8 does not.
                 return after(pip.click_time, since);
               });
           // A player whose run has solved two stages has seen that a level has several, so the
           // clicks are no longer asked for.
           return others_clicked || f.two_stages_solved();
         },
     .messages = {{{.target = T::stage_row,
                    .arrow = P::point_down_text_left,
                    .text = "Levels have multiple stages\nclick here to view each"}}},
     .hidden_by_reference = HiddenByReference::yes},
    {.kind = K::OneCodeManyPips,
     .due = [](F f) { return f.gated(world::k_level_keep_going) && f.done(K::UsePips); },
     .done =
         [](F f, double since) {
           // Unlike UsePips, a solved level does not complete this hint. It then keeps the slot
           // until advance_overlay drops it on a change of level, without marking it done.
           if (!f.gated(world::k_level_keep_going)) return false;
           // The empty test guards `front()`. It also lets the chain go on when there are no
           // buttons, since SolveFirstStage waits for this hint to be done.
           return f.pips().empty() || after(f.pips().front().click_time, since) ||
                  f.two_stages_solved();
         },
     .messages = {{{.target = T::first_stage,
                    .arrow = P::point_down_text_left,
                    .text = "Your code will be re-run each stage,\nso a single solution must "
                            "solve all.\nReturn to the first stage"}}},
     .hidden_by_reference = HiddenByReference::yes,
     .portrait = JoinsLinesWhenPortrait::yes},
    {.kind = K::SolveFirstStage,
     .due = [](F f) { return f.gated(world::k_level_keep_going) && f.done(K::OneCodeManyPips); },
     .done = run_pressed_or_two_stages,
     .messages = {{{.target = T::code_cell,
                    .arrow = P::point_left,
                    .text = "Reach the first stage exit",
                    .cell = {23, 2}}}}},
    {.kind = K::SolveAllStages,
     .due =
         [](F f) {
           // The stages are shared pointers to live stages, so the outcome read below is the
           // current one and changes as a run plays.
           const auto& stages = f.level().stages;
           // The hint waits until no run is going unpaused, so it does not come up over moving
           // play. `stages.empty()` must stay ahead of `front()`, and the first stage must have
           // been solved, since the text asks the player to extend a solution that already reaches
           // one exit.
           return f.gated(world::k_level_keep_going) && !f.editor().running_unpaused &&
                  !stages.empty() && stages.front()->outcome == world::StageOutcome::Success &&
                  f.done(K::SolveFirstStage);
         },
     .done = run_pressed_or_two_stages,
     .messages = {{{.target = T::code_cell,
                    .arrow = P::point_left,
                    .text = "Rework to reach all exits, remember\n code is re-run from the top "
                            "at each stage",
                    .cell = {23, 2}}}}},
    {.kind = K::CodeReference,
     .due = [](F f) { return f.gated(k_level_look_before_you_leap); },
     .done =
         [](F f, double) {
           // Opening the Message Archive does not count. The level may have been solved in the
           // meantime, but a reference opened on another level leaves the hint undone.
           return f.tab() == ReferenceTab::CodeReference &&
                  (f.gated(k_level_look_before_you_leap) ||
                   f.succeeded(k_level_look_before_you_leap));
         },
     .messages = {{{.target = T::reference_button,
                    .arrow = P::point_up_text_right,
                    .text = "Click to open the Code Reference, it contains all\nthe primer "
                            "sections and functions recovered so far"}}}},
    {.kind = K::CloseCodeReference,
     .due =
         [](F f) {
           // A quiet world does not exclude an open reference, so both tests can hold at once.
           // CodeReference sits earlier in the table and is due whenever this level is gated, so
           // this hint cannot be chosen before that one is done.
           return f.gated(k_level_look_before_you_leap) && f.tab() != ReferenceTab::Closed;
         },
     .done =
         [](F f, double) {
           // The exact opposite of the tab test in `due`: since the hint came up over an open tab,
           // finding it closed means the player closed it. On a level solved meanwhile the hint
           // stays until the level changes.
           return f.gated(k_level_look_before_you_leap) && f.tab() == ReferenceTab::Closed;
         },
     .messages = {{{.target = T::reference_page,
                    .arrow = P::point_right,
                    .text = "Scroll with mouse wheel,\nalt ↑/↓, alt pageup/pagedown",
                    .words = W::scroll_keys},
                   {.target = T::reference_close,
                    .arrow = P::point_down_text_left,
                    .text = "Click to close",
                    .delay = k_close_delay}}}},
    {.kind = K::TryRunningIt,
     .due =
         [](F f) {
           // This waits on CodeReference, not on CloseCodeReference. With the tab closed the
           // closing hint is not due, so it cannot block this one even if it was never shown.
           return f.gated(k_level_look_before_you_leap) && f.tab() == ReferenceTab::Closed &&
                  f.done(K::CodeReference);
         },
     .done = [](F f, double since) { return f.run_pressed_since(since); },
     .messages = {{{.target = T::code_cell,
                    .arrow = P::point_left,
                    .text = "There's some unfinished code found on this level, try\nrunning it "
                            "and reworking... or just start from scratch",
                    .cell = {25, 2}}}}},
    {.kind = K::MessageArchive,
     .due = [](F f) { return f.gated(world::k_level_testing_grounds); },
     .done =
         [](F f, double) {
           // The same shape as CodeReference, for the other tab and level: the archive has to be
           // found open, on this level, solved or not.
           return f.tab() == ReferenceTab::MessageArchive &&
                  (f.gated(world::k_level_testing_grounds) ||
                   f.succeeded(world::k_level_testing_grounds));
         },
     .messages = {{{.target = T::archive_button,
                    .arrow = P::point_up_text_right,
                    .text = "Click to view all recovered messages"}}}},
    {.kind = K::ChangeSpeed,
     .due =
         [](F f) {
           // The player has either solved the level that teaches stages or is on it now. The
           // second case lets the hint appear there during the run that solves two stages, before
           // the level itself is solved.
           const bool taught = f.world_has_succeeded(world::k_level_keep_going) ||
                               f.gated(world::k_level_keep_going);
           // Two stages solved in a run under way is the moment when waiting through the rest
           // makes speed worth changing. The count ends the reminders: with two other multi-stage
           // levels solved the hint can still come, with three it cannot.
           return taught && f.two_stages_solved() &&
                  f.solved_multi_stage_levels_besides(world::k_level_keep_going) <
                      k_speed_hint_levels;
         },
     .done =
         [](F f, double since) {
           const common::SpeedSwitch& speed = f.inputs().world.speed_switch;
           // Either direction answers the hint. Because `std::fmax` skips a NaN, a player who has
           // only pressed "faster" at 12 completes a hint shown at 10.
           return after(std::fmax(speed.slower.click_time, speed.faster.click_time), since);
         },
     .messages = {{{.target = T::speed_switch,
                    .arrow = P::point_up_text_left,
                    .text = "Change game speed"}}},
     .hidden_by_reference = HiddenByReference::yes},
    {.kind = K::PauseButton,
     .due = [](F f) { return f.gated(k_level_use_your_powers); },
     .done =
         [](F f, double since) {
           // The click counts only while the level is gated, whereas solving the level completes
           // the hint with no click at all.
           return (after(f.editor().last_pause_click, since) && f.gated(k_level_use_your_powers)) ||
                  f.succeeded(k_level_use_your_powers);
         },
     .messages = {{{.target = T::step_button,
                    .arrow = P::point_down_text_left,
                    .text = "Press to run with execution paused"}}}},
    {.kind = K::StepThroughCode,
     .due = [](F f) { return f.gated(k_level_use_your_powers) && f.has_run() && f.paused(); },
     .done =
         [](F f, double) {
           // The run ending, the level being solved or the fifth phase each complete the hint. The
           // phase is optional, and an entry without a run compares unequal to the number.
           // `robot()` stands last because it is fatal without a robot entry, and the earlier
           // tests can settle the answer first.
           return (!f.has_run() && f.gated(k_level_use_your_powers)) ||
                  f.succeeded(k_level_use_your_powers) || f.robot().phase_id == k_stepped_phase;
         },
     .messages = {{{.target = T::code_evaluation,
                    .arrow = P::point_left,
                    .text = "Notice the current evaluation is highlighted"},
                   {.target = T::step_button,
                    .arrow = P::point_down_text_right,
                    .text = "Press, or use keyboard →, to step forward to the next evaluation",
                    .words = W::step_key}}},
     .holds_run = HoldsRunButton::yes},
    {.kind = K::StepThroughCodeAlt,
     .due =
         [](F f) {
           // This follows StepThroughCode within the same paused run when that hint was completed
           // by stepping. If the run ended instead, it waits for the next paused run on this
           // level.
           return f.done(K::StepThroughCode) && f.gated(k_level_use_your_powers) && f.has_run() &&
                  f.paused();
         },
     .done =
         [](F f, double) {
           // Unlike StepThroughCode there is no phase limit, and resuming the run does not
           // complete the hint: it stays until the run ends or the level is solved.
           return (!f.has_run() && f.gated(k_level_use_your_powers)) ||
                  f.succeeded(k_level_use_your_powers);
         },
     .messages = {{{.target = T::run_step_gap,
                    .arrow = P::point_down_text_right,
                    .text = "Hold alt to access more options while paused"}}}},
    {.kind = K::ReadComparison,
     .due =
         [](F f) {
           // `gated` would be wrong here, because it demands an unsolved level and this hint is
           // for a solved one that still carries a requirement. Its other parts, the level and the
           // quiet world, are therefore tested one by one, and an undecided outcome keeps the hint
           // away from a result on display.
           return f.level().succeeded && f.level().requirement.has_value() &&
                  f.run_outcome() == world::AggregateOutcome::Undecided &&
                  f.on(world::k_level_testing_grounds) && f.quiet();
         },
     .done =
         [](F f, double since) {
           // Opening the Code Reference or starting a run answers the hint. It also ends when the
           // requirement is gone from the solved level, since the advice was given for that
           // requirement.
           return f.tab() == ReferenceTab::CodeReference || f.run_pressed_since(since) ||
                  (f.succeeded(world::k_level_testing_grounds) &&
                   !f.level().requirement.has_value());
         },
     .messages = {{{.target = T::reference_button,
                    .arrow = P::point_up_text_right,
                    .text = "Read Comparison and Conditions III to see `>` and `else` usage",
                    .words = W::code_marks}}},
     .fading_hold = k_read_comparison_hold},
    {.kind = K::GetToTheHiddenExit,
     .due =
         [](F f) {
           // The cheap tests come first, and `robot()` last, so its fatal check applies only on
           // this level with no run going. The hint needs the player's code to name the exit
           // location, which is what its text calls revealed.
           return f.gated(k_level_satnav_to_safety) && !f.screen().run_start_held && !f.has_run() &&
                  f.robot().identifiers->contains(k_exit_location_name);
         },
     .done =
         [](F f, double) {
           // `find_robot` is used instead of `robot()` because a shown hint is asked every turn,
           // and a missing entry should end the hint instead of the program.
           const EntryFacts* robot = f.find_robot();
           // Neither a run nor a solved level completes this hint by itself; it stays until the
           // name is gone from the robot's code.
           return robot == nullptr || !robot->identifiers->contains(k_exit_location_name);
         },
     .messages = {{{.target = T::hidden_exit,
                    .arrow = P::point_down_text_right,
                    .text = "Reach the revealed location"}}},
     .hidden_by_reference = HiddenByReference::yes},
    {.kind = K::BranchSelect,
     .due =
         [](F f) {
           // No level is named here: the hint can come up on any level once stepping has been
           // taught. It asks for `quiet` instead of `gate`, so a solved level qualifies as well.
           const BranchSelectorFacts& selector = f.editor().branch_selector;
           return f.done(K::StepThroughCode) && f.quiet() && selector.shown &&
                  !selector.entries.empty();
         },
     .done = branch_buttons_clicked,
     .messages = {{{.target = T::branch_selector,
                    .arrow = P::point_up_long,
                    .text = "Level solutions can be\nsaved and loaded here"}}},
     .portrait = JoinsLinesWhenPortrait::yes},
    {.kind = K::BranchSelect2,
     .due =
         [](F f) {
           // The selector is tested again because it may have been hidden since BranchSelect was
           // done. The text is about automatically saved best code, so an entry of that kind has
           // to be on offer.
           return f.done(K::BranchSelect) && f.quiet() &&
                  f.branch_selector_offers(BranchKind::BestSolution);
         },
     .done = branch_buttons_clicked,
     .messages = {{{.target = T::branch_selector,
                    .arrow = P::point_up_long,
                    .text = "The best scoring code in each\ncategory is automatically saved"}}},
     .portrait = JoinsLinesWhenPortrait::yes},
    {.kind = K::DarkStage,
     .due =
         [](F f) { return f.gated(world::k_level_into_the_unknown) && !dark_stage_introduced(f); },
     .done =
         [](F f, double since) {
           // The dark stage's button is the last in the row, and the empty test guards `back()`. A
           // failed dark stage also completes the hint, which frees the slot for the failure
           // hints.
           return (!f.pips().empty() && after(f.pips().back().click_time, since)) ||
                  f.dark_stage_failed();
         },
     .messages = {{dark_stage_message(
         "Dark stages are similar to the others\nbut their details are hidden")}},
     .hidden_by_reference = HiddenByReference::yes},
    {.kind = K::DarkStage2,
     .due =
         [](F f) {
           // Waiting for DarkStage keeps the two texts apart, so the advice on general code
           // follows the explanation of what a dark stage is.
           return f.done(K::DarkStage) && f.gated(world::k_level_into_the_unknown) &&
                  !dark_stage_introduced(f);
         },
     .done = [](F f, double since) { return run_or_pip_since(f, since) || f.dark_stage_failed(); },
     .messages = {{dark_stage_message(
         "Ensure your solution is general enough\nto solve these hidden variants")}},
     .hidden_by_reference = HiddenByReference::yes},
    {.kind = K::FailDarkStage,
     .due = [](F f) { return f.dark_stage_failed(); },
     .done = failure_read_since,
     .messages = {{dark_stage_message(
         "Your solution has a flaw uncovered by a hidden stage variant")}},
     .hidden_by_reference = HiddenByReference::yes,
     .holds_notices = HoldsNotices::yes},
    {.kind = K::FailDarkStage2,
     .due =
         [](F f) {
           // The second test brings the note back after a reload or reset, when the failed outcome
           // itself is gone. When a dark stage has just failed, FailDarkStage is due as well and
           // comes first by its place in the table.
           return !f.level().succeeded && (f.dark_stage_failed() || f.unscored_level_at_rest());
         },
     .done = failure_read_since,
     .messages = {{{.target = T::last_stage_or_exit,
                    .arrow = P::point_down_text_left,
                    .text = "Future levels are unlocked as normal, but\ndark stage completion is "
                            "required to score"}}},
     .hidden_by_reference = HiddenByReference::yes,
     .holds_notices = HoldsNotices::yes},
}};

// Each row sits at its kind's place and has both rules.
constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < k_hints.size(); ++i) {
    const TutorialHint& row = k_hints[i];
    // The place has to equal the kind's number because tutorial_hint uses the kind as an index. A
    // missing rule would otherwise be a call through null when the hint is first considered.
    if (static_cast<std::size_t>(row.kind) != i || row.due == nullptr || row.done == nullptr) {
      return false;
    }
    // The first message alone is checked, since most rows have no second one.
    if (row.messages[0].target == HintTarget::none) return false;
  }
  return true;
}
// A misplaced row stops the build. If TypeHere and AddSomeLines were swapped, the row at index 0
// would hold kind 1 and the check would return false.
static_assert(rows_in_kind_order(), "one complete row per hint, in kind order");

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it. Its
// order is also the priority: tutorial_overlay takes the first row that is due.
std::span<const TutorialHint> tutorial_hints() {
  return k_hints;
}

// A direct index without a bounds check: `kind` must be one of the table's kinds, so a number read
// from outside has to be checked before it is cast.
const TutorialHint& tutorial_hint(TutorialOverlay kind) {
  return k_hints[static_cast<std::size_t>(kind)];
}

// Messages are searched in order and the first that points at one of three bar controls decides.
// CodeReference gives reference_button; CloseCodeReference points at the page and its close
// button, so it gives nothing.
std::optional<HintTarget> bar_target(TutorialOverlay kind) {
  for (const HintMessage& message : tutorial_hint(kind).shown_messages()) {
    switch (message.target) {
      case HintTarget::reference_button:
      case HintTarget::archive_button:
      case HintTarget::branch_selector:
        return message.target;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace tessarine::compute::overlay
