// The channels between one run and its controller, as the two sides hold them: the messages the
// run sends and takes, and the run's ends with the flag both sides share (the game's ends are
// private to the controller). Built on the controller's thread, the run's ends then move to the
// run's own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "kestrel_lang/controller.hpp"
#include "kestrel_lang/run_protocol.hpp"
#include "kestrel_lang/token.hpp"
#include "platform/channel.hpp"
#include "platform/watch.hpp"

namespace kestrel {

// A message from a run to the game.
struct RuntimeMessage {
  // A reported node.
  struct Phase {
    PhaseReport report;
  };
  // The evaluation of a call with this callee id has ended, successfully or not.
  struct CallFinished {
    Token id;
  };
  // Many of the above at once, oldest first (never another burst): a run that goes unpaced
  // hands over what it held back as one message. The game gives the emptied vector back to
  // `spares`, so that the run fills the same memory again rather than fresh pages each time.
  struct Burst {
    std::vector<RuntimeMessage> messages;
    std::shared_ptr<class BurstSpares> spares;
  };

  std::variant<Phase, CallFinished, Burst> data;
};

// Emptied burst vectors on their way back from the game to the run that sent them. Shared by
// the two threads of one run.
class BurstSpares {
 public:
  // An empty vector, with the room of an earlier burst when one has come back.
  std::vector<RuntimeMessage> take() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    std::vector<RuntimeMessage> spare = std::move(spares_.back());
    spares_.pop_back();
    return spare;
  }

  // Keeps `spare`, emptied, for a later burst; a few are enough for the bursts on their way.
  void give(std::vector<RuntimeMessage> spare) {
    spare.clear();
    std::lock_guard lock(mutex_);
    if (spares_.size() < k_kept) spares_.push_back(std::move(spare));
  }

 private:
  static constexpr std::size_t k_kept = 2;

  std::mutex mutex_;
  std::vector<std::vector<RuntimeMessage>> spares_;
};

// A message from the game to a run.
struct ControlMessage {
  // Releases the phase with this id if it is the one waiting.
  struct Unpause {
    std::uint64_t id = 0;
  };
  // Stops the run.
  struct Cancel {};

  std::variant<Unpause, Cancel> data;
};

// The ends of one run's channels that the run's thread keeps, with the flag both sides share.
struct RuntimeEnds {
  tessarine::platform::WatchReader<PauseDuration> pause;
  tessarine::platform::Sender<RuntimeMessage> messages;
  tessarine::platform::Receiver<ControlMessage> control;
  tessarine::platform::Sender<ExternalCall> calls;
  tessarine::platform::Receiver<ExternalCallAnswer> answers;
  tessarine::platform::Sender<RunResult> result;
  // Raised by the game whenever it sends a control message, changes the pause or lets go of
  // the run, so that the run needs to look at its control ends only when it is set.
  std::shared_ptr<std::atomic<bool>> attention;
};

// Resets `controller` as start_run does but starts no thread: the caller gets the run's ends
// and plays the run itself, message by message (tests that script a run).
RuntimeEnds start_run_by_hand(RunController& controller);

}  // namespace kestrel
