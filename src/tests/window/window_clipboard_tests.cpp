// Pastes from another program on the shared Xvfb display, through the game's own path: ctrl+V in
// the editor on a compute-side thread, the clipboard relay, and the window's system clipboard
// served on a window-side thread; and the real game in its window with a clipboard owner that
// never answers. The other program is a second X client made here that holds the clipboard and
// hands its text over in increments (INCR), each one only when the test lets it, or never
// answers at all. Test thread (the window's main thread in the real game), a compute-side thread
// and a window-side thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "first_level.hpp"
#include "input_script.hpp"
#include "input_test_support.hpp"
#include "platform/pacing.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "test_support.hpp"
#include "window/clipboard_relay.hpp"
#include "window/run.hpp"
#include "window/window.hpp"
#include "window_support.hpp"

namespace tessarine::window {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using compute::input::test_support::Modifier;
using compute::input::test_support::Modifiers;
using compute::input::test_support::VirtualKey;
using compute::robo_api::CodeableKind;

// How long any one step of the other program or of the paste may take on a loaded machine.
constexpr auto k_owner_patience = 120s;

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr);
  const xcb_atom_t found = reply != nullptr ? reply->atom : XCB_NONE;
  std::free(reply);  // NOLINT: xcb replies are malloc'd
  return found;
}

// Another program on the display that holds the clipboard: it announces its text as coming in
// increments of `increment` bytes and hands one over each time the test lets it, or, `silent`,
// never answers a request.
class IncrementalOwner {
 public:
  IncrementalOwner(std::string text, std::size_t increment, bool silent = false)
      : text_(std::move(text)), increment_(increment), silent_(silent) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    clipboard_ = atom(connection_, "CLIPBOARD");
    utf8_ = atom(connection_, "UTF8_STRING");
    incr_ = atom(connection_, "INCR");
    targets_ = atom(connection_, "TARGETS");
    xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
    owns_ = owner != nullptr && owner->owner == window_;
    std::free(owner);  // NOLINT: xcb replies are malloc'd
  }
  IncrementalOwner(const IncrementalOwner&) = delete;
  IncrementalOwner& operator=(const IncrementalOwner&) = delete;
  ~IncrementalOwner() { xcb_disconnect(connection_); }

  // Whether it holds the clipboard.
  [[nodiscard]] bool owns() const { return owns_; }

  // Answers requests until a reader that took the announcement asks for the next increment by
  // deleting it, then hands that increment over: its size (0 for the empty one that ends the
  // text), or none when nothing asked within the patience.
  std::optional<std::size_t> hand_over_next() {
    const Clock::time_point deadline = Clock::now() + k_owner_patience;
    while (true) {
      for (Transfer& transfer : transfers_) {
        if (!transfer.asked || transfer.ended) continue;
        const std::size_t size = std::min(increment_, text_.size() - transfer.sent);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer.requestor,
                            transfer.property, utf8_, 8, static_cast<std::uint32_t>(size),
                            text_.data() + transfer.sent);
        xcb_flush(connection_);
        transfer.sent += size;
        transfer.asked = false;
        transfer.ended = size == 0;
        return size;
      }
      if (!pump(deadline)) return std::nullopt;
    }
  }

 private:
  struct Transfer {
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    std::size_t sent = 0;
    bool asked = false;
    bool ended = false;
  };

  // Handles the events that came, waiting for one until `deadline`; false once it passed.
  bool pump(Clock::time_point deadline) {
    xcb_generic_event_t* event = xcb_poll_for_event(connection_);
    if (event == nullptr) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || xcb_connection_has_error(connection_) != 0) return false;
      pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
      (void)::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
      return true;
    }
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_REQUEST) {
      answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
      for (Transfer& transfer : transfers_) {
        if (change.window == transfer.requestor && change.atom == transfer.property &&
            change.state == XCB_PROPERTY_DELETE) {
          transfer.asked = true;
        }
      }
    }
    std::free(event);  // NOLINT: xcb events are malloc'd
    return true;
  }

  void answer(const xcb_selection_request_event_t& request) {
    if (silent_) return;
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = XCB_NONE;
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    if (request.target == targets_) {
      const std::array<xcb_atom_t, 2> targets{targets_, utf8_};
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                          XCB_ATOM_ATOM, 32, targets.size(), targets.data());
      notify.property = property;
    } else if (request.target == utf8_) {
      // Its deletions of the announcement and of each increment ask for the next one.
      const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &events);
      const auto size = static_cast<std::uint32_t>(text_.size());
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_,
                          32, 1, &size);
      transfers_.push_back({request.requestor, property});
      notify.property = property;
    }
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(connection_);
  }

  std::string text_;
  std::size_t increment_;
  bool silent_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t clipboard_ = XCB_NONE;
  xcb_atom_t utf8_ = XCB_NONE;
  xcb_atom_t incr_ = XCB_NONE;
  xcb_atom_t targets_ = XCB_NONE;
  bool owns_ = false;
  std::vector<Transfer> transfers_;
};

// The game's paste path with the window side's clipboard on a thread of its own: the robot's
// entry on a compute-side thread takes ctrl+V, then one editor poll.
class PasteRun {
 public:
  explicit PasteRun(std::chrono::milliseconds patience) : patience_(patience) {
    auto [relayed, relay] = make_clipboard_relay();
    compute_side_ = std::thread([this, clipboard = relayed] {
      compute::State state = compute::input::test_support::playing_state();
      compute::input::HeldKeys held;
      auto& entry = state.code_inputs().entries.at(CodeableKind::Robot);
      entry.text.set_lines(compute::codetext::SharedLines(std::vector<std::string>{"# here: "}));
      entry.text.cursor = {8, 0};
      for (const auto pressed :
           {compute::common::ButtonState::Pressed, compute::common::ButtonState::Released}) {
        compute::input::handle_keyboard_input(
            held, state, *clipboard, compute::common::KeyboardInput{VirtualKey::V, pressed},
            Modifiers{Modifier::Ctrl}, std::chrono::seconds(100));
      }
      // The paste waits for the window side, which answers within its patience at the latest.
      while (entry.text.paste_waiting() && !entry.text.deliver_paste()) {
        std::this_thread::sleep_for(1ms);
      }
      (void)entry.step_run({});
      lines_ = *entry.text.lines;
      if (entry.error) notice_ = entry.error->error.message;
      if (entry.error) notice_at_ = entry.error->cursor;
      done_ = true;
    });
    window_side_ = std::thread([this, serving = std::move(relay)]() mutable {
      SdlClipboard system(0, platform::steady_pacing_clock(), patience_);
      while (!done_) {
        serving.serve(system);
        system.continue_reads();
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  PasteRun(const PasteRun&) = delete;
  PasteRun& operator=(const PasteRun&) = delete;
  ~PasteRun() { finish(); }

  // Waits for the compute side to finish; then the results below hold.
  void finish() {
    if (compute_side_.joinable()) compute_side_.join();
    if (window_side_.joinable()) window_side_.join();
  }
  [[nodiscard]] bool done() const { return done_; }
  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
  [[nodiscard]] const std::optional<std::string>& notice() const { return notice_; }
  [[nodiscard]] const std::optional<compute::codetext::Position>& notice_at() const {
    return notice_at_;
  }

 private:
  std::chrono::milliseconds patience_;
  std::atomic<bool> done_{false};
  std::vector<std::string> lines_;
  std::optional<std::string> notice_;
  std::optional<compute::codetext::Position> notice_at_;
  std::thread compute_side_;
  std::thread window_side_;
};

// 100 KB of program lines, different from one another so that a lost or doubled increment shows.
std::string program_text(std::size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    text += "robo_forward() # step " + std::to_string(line) + "\n";
  }
  text.resize(bytes - 1);
  text += "x";
  return text;
}

TEST(WindowClipboard, AHundredKilobytesHandedOverInIncrementsArriveWholeInTheEditor) {
  const std::string text = program_text(100'000);
  IncrementalOwner owner(text, 4000);
  ASSERT_TRUE(owner.owns());
  PasteRun paste(std::chrono::duration_cast<std::chrono::milliseconds>(k_owner_patience));

  std::size_t handed = 0;
  for (std::optional<std::size_t> size; (size = owner.hand_over_next()) != 0;) {
    ASSERT_TRUE(size) << "the reader stopped asking after " << handed << " bytes";
    handed += *size;
    EXPECT_FALSE(paste.done()) << "the paste waits for the empty increment";
  }
  paste.finish();
  EXPECT_EQ(handed, text.size());
  std::vector<std::string> expected = compute::common::split_clipboard_lines(text);
  expected.front().insert(0, "# here: ");
  EXPECT_EQ(paste.lines(), expected);
  EXPECT_FALSE(paste.notice()) << *paste.notice();
}

TEST(WindowClipboard, AnOwnerThatNeverHandsItsTextOverIsToldAtTheCaret) {
  IncrementalOwner owner("robo_forward()", 4000, true);
  ASSERT_TRUE(owner.owns());
  // The owner never answers, so any patience ends the same way; a short one keeps the test quick.
  PasteRun paste(200ms);
  paste.finish();
  EXPECT_EQ(paste.lines(), std::vector<std::string>{"# here: "});
  EXPECT_EQ(paste.notice(), "Nothing pasted\n\nThe clipboard could not be read");
  EXPECT_EQ(paste.notice_at(), (compute::codetext::Position{8, 0}));
}

// What the game put on the clipboard itself comes back through the window system's own calls,
// at once: asked over another connection, the game's own would answer only between frames.
TEST(WindowClipboard, TheGamesOwnClipboardReadsBackAtOnce) {
  GameWindow window = build_game_window(false, test_support::patient_sdl_window);
  SdlClipboard system(window.id());
  ASSERT_TRUE(system.write_text("robo_left()\nrobo_forward()"));
  auto [reply, answer] = platform::make_channel<compute::common::ClipboardText>();
  system.read_text(std::move(reply));
  auto text = answer.try_recv();
  ASSERT_TRUE(text) << "answered at once";
  ASSERT_TRUE(*text) << text->error().message;
  EXPECT_EQ(**text, "robo_left()\nrobo_forward()");
}

// The clipboard's clock in the real game: it stands still until the test puts it forward, so
// that the patience passes when the test says and never because the machine was slow.
class HeldClock final : public platform::PacingClock {
 public:
  platform::PacingInstant now() const override {
    return platform::PacingInstant(std::chrono::hours(1)) + std::chrono::nanoseconds(ahead_.load());
  }
  void sleep_for(std::chrono::nanoseconds duration) override { put_forward(duration); }
  void relax() override {}
  void put_forward(std::chrono::nanoseconds by) { ahead_ += by.count(); }

 private:
  std::atomic<std::int64_t> ahead_{0};
};

// What the test types while the paste waits: a comment, which opens no completion list.
constexpr std::string_view k_typed_while_waiting = "# typed while pasting";
// How many frames the script sees drawn while the paste waits, after the typed text came.
constexpr int k_frames_while_waiting = 30;

// The real game with another program holding the clipboard that never answers. ctrl+V in the
// editor holds no frame and no key up: text typed after it goes in at once, where the caret is,
// and frames keep coming while the paste waits (its patience passes only when the test moves
// the clipboard's clock). Once the patience has passed, the note says that the clipboard could
// not be read, at the caret after the typed text.
TEST(WindowClipboard, AnOwnerThatNeverAnswersHoldsNoFrameNorKeyAndItsPatienceEndsInTheNote) {
  platform::test_support::ScopedDataHome data_home;
  test_support::save_profile_at_first_level();
  if (HasFatalFailure()) return;
  IncrementalOwner owner("robo_forward()", 4000, true);
  ASSERT_TRUE(owner.owns());

  HeldClock clock;
  struct Observed {
    bool note_when_typed = false;  // the note showed in the frame where the typed text came
    int frames_waiting = 0;
    bool note_while_waiting = false;
    bool caret_under_note = false;  // the note shows at the caret after the typed text
  } observed;
  const auto note = [](const compute::codeinput::CodeEntryView& entry) {
    return entry.error &&
           entry.error->error.message == "Nothing pasted\n\nThe clipboard could not be read";
  };
  const auto always = [](const compute::State&) { return true; };
  std::vector<test_support::InputStep> steps = test_support::enter_first_level_steps();
  steps.push_back({"pasted, then typed",
                   [](const compute::State& state) {
                     return test_support::world_in_play(state) &&
                            test_support::focused_entry(state);
                   },
                   [](const compute::State&) {
                     test_support::push_key(SDLK_v, KMOD_LCTRL);
                     test_support::push_key(SDLK_LCTRL);
                     test_support::push_text(k_typed_while_waiting);
                   },
                   [&](const compute::State& state) {
                     if (!test_support::focused_entry_holds(state, k_typed_while_waiting))
                       return false;
                     observed.note_when_typed = note(*test_support::focused_entry(state));
                     return true;
                   }});
  steps.push_back({"frames while the paste waits", always, [](const compute::State&) {},
                   [&](const compute::State& state) {
                     const auto* entry = test_support::focused_entry(state);
                     observed.note_while_waiting |= entry == nullptr || note(*entry);
                     return ++observed.frames_waiting >= k_frames_while_waiting;
                   }});
  steps.push_back({"patience passed", always,
                   [&](const compute::State&) { clock.put_forward(k_clipboard_patience); },
                   [&](const compute::State& state) {
                     const auto* entry = test_support::focused_entry(state);
                     if (entry == nullptr || !note(*entry)) return false;
                     observed.caret_under_note = entry->error->cursor == entry->text.cursor;
                     return true;
                   }});
  auto log = std::make_shared<test_support::StepLog>();
  test_support::InputScript script(std::move(steps), log);
  compute::progress::Profiles settings;
  settings.settings.fullscreen = false;
  RunSeams seams;  // the game's own compute thread
  seams.build_window = test_support::patient_sdl_window;
  seams.make_drawer = test_support::borrowed(script);
  seams.clipboard_clock = &clock;
  (void)run(settings, seams);
  script.stop();
  SDL_FlushEvent(SDL_QUIT);

  EXPECT_EQ(script.stalled_at(), std::nullopt);
  EXPECT_EQ(log->steps(), (std::vector<std::string>{
                              "begin focused", "begun", "level entered", "pasted, then typed",
                              "frames while the paste waits", "patience passed", "quit"}));
  EXPECT_FALSE(observed.note_when_typed) << "the typed text waited for the paste's patience";
  EXPECT_FALSE(observed.note_while_waiting);
  EXPECT_TRUE(observed.caret_under_note);
}

}  // namespace
}  // namespace tessarine::window
