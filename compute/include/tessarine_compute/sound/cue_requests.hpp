// What the render side asks of the game's sound: one-way requests (play a cue, start or stop one
// of the information panel's loops) that a view posts through a small handle every snapshot
// carries, and that the compute thread takes and carries out in its audio update. A view never
// reaches the sound record itself, so no snapshot holds a lock, a sink or the output. Handles
// post from any thread; the taker lives on the compute thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace tessarine::compute::sound {

// The information panel's two looping sounds: the decoding loop while a notice's text is still
// coded, the fade-in loop while a picture, code block or demo fades in.
enum class PanelLoop : std::uint8_t { Decoding, FadeIn };

// The interface cues, listed with their rows in cue_table.hpp.
enum class Cue : std::uint8_t;

// A cue that plays to its end by itself, as its row in k_cue_table says; never a looping one.
struct PlayCue {
  Cue cue{};  // the first cue, Chime
  friend bool operator==(const PlayCue&, const PlayCue&) = default;
};

// A loop started from its beginning at the effects volume; one already playing starts afresh.
struct StartLoop {
  PanelLoop loop = PanelLoop::Decoding;
  friend bool operator==(const StartLoop&, const StartLoop&) = default;
};

// A loop stopped at once.
struct StopLoop {
  PanelLoop loop = PanelLoop::Decoding;
  friend bool operator==(const StopLoop&, const StopLoop&) = default;
};

// One request.
using CueRequest = std::variant<PlayCue, StartLoop, StopLoop>;

// The queue between the handles and the taker; defined where it is made.
struct CueQueue;

// The posting end, shared by the compute thread's state and every snapshot made from it.
class CueRequests {
 public:
  // A handle that posts nowhere.
  CueRequests() = default;
  explicit CueRequests(std::shared_ptr<CueQueue> queue) : queue_(std::move(queue)) {}

  // Queues a request for the compute thread without waiting; with no taker left it is dropped.
  void post(const CueRequest& request) const;

 private:
  std::shared_ptr<CueQueue> queue_;
};

// The taking end, made with the queue. Compute thread.
class CueTaker {
 public:
  CueTaker();
  CueTaker(const CueTaker&) = delete;
  CueTaker& operator=(const CueTaker&) = delete;
  CueTaker(CueTaker&&) noexcept;
  CueTaker& operator=(CueTaker&&) noexcept;
  ~CueTaker();

  // A handle that posts to this taker.
  [[nodiscard]] CueRequests handle() const;

  // Every request posted since the last call, oldest first, without waiting.
  [[nodiscard]] std::vector<CueRequest> take();

 private:
  struct Receiving;
  std::shared_ptr<CueQueue> queue_;
  std::unique_ptr<Receiving> receiving_;
};

}  // namespace tessarine::compute::sound
