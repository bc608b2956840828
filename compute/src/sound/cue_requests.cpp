// The render side's requests to the game's sound, over a channel. Handles on any thread; the
// taker on the compute thread.
#include "tessarine_compute/sound/cue_requests.hpp"

#include <utility>

#include "platform/channel.hpp"

namespace tessarine::compute::sound {

struct CueQueue {
  platform::Sender<CueRequest> sender;
};

struct CueTaker::Receiving {
  platform::Receiver<CueRequest> receiver;
};

void CueRequests::post(const CueRequest& request) const {
  if (queue_) (void)queue_->sender.send(request);
}

CueTaker::CueTaker() {
  auto [sender, receiver] = platform::make_channel<CueRequest>();
  queue_ = std::make_shared<CueQueue>(CueQueue{std::move(sender)});
  receiving_ = std::make_unique<Receiving>(Receiving{std::move(receiver)});
}

CueTaker::CueTaker(CueTaker&&) noexcept = default;
CueTaker& CueTaker::operator=(CueTaker&&) noexcept = default;
CueTaker::~CueTaker() = default;

CueRequests CueTaker::handle() const {
  return CueRequests(queue_);
}

std::vector<CueRequest> CueTaker::take() {
  std::vector<CueRequest> taken;
  for (CueRequest& request : receiving_->receiver.try_recv_all()) {
    taken.push_back(std::move(request));
  }
  return taken;
}

}  // namespace tessarine::compute::sound
