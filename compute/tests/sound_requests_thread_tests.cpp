// The render side's sound requests across threads: a thread posts through the handle a snapshot
// carries while the compute thread takes them, as the views and the audio update do. Every
// request arrives once, in the order it was posted. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <variant>
#include <vector>

#include "tessarine_compute/sound/cue_requests.hpp"
#include "tessarine_compute/state.hpp"

namespace tessarine::compute::sound {
namespace {

// Requests the drawing thread posts; enough that taking overlaps posting.
constexpr std::size_t k_posted = 5'000;

TEST(SoundRequests, ASnapshotsHandlePostsFromAnotherThreadWhileTheComputeThreadTakes) {
  State live = State::create(640, 480, Fullscreen::no);
  CueTaker taker;
  live.cue_requests = taker.handle();
  const State snapshot = live.snapshot();
  std::thread drawing([&snapshot] {
    for (std::size_t i = 0; i < k_posted; ++i) {
      snapshot.cue_requests.post(StartLoop{i % 2 == 0 ? PanelLoop::Decoding : PanelLoop::FadeIn});
    }
  });
  std::vector<CueRequest> taken;
  while (taken.size() < k_posted) {
    for (CueRequest& request : taker.take()) taken.push_back(request);
    std::this_thread::yield();
  }
  drawing.join();
  ASSERT_EQ(taken.size(), k_posted);
  for (std::size_t i = 0; i < k_posted; ++i) {
    const auto* start = std::get_if<StartLoop>(&taken[i]);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->loop, i % 2 == 0 ? PanelLoop::Decoding : PanelLoop::FadeIn);
  }
}

}  // namespace
}  // namespace tessarine::compute::sound
