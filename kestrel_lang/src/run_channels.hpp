// The channels between one run and its controller, as the two sides hold them: the messages the
// run sends and takes, and the run's ends with the flag both sides share (the game's ends are
// private to the controller). Built on the controller's thread, the run's ends then move to the
// run's own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <variant>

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

  std::variant<Phase, CallFinished> data;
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
