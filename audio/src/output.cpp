// The output pulled by hand. Any one thread at a time.
#include "tessarine_audio/output.hpp"

namespace tessarine::audio {

std::vector<float> ManualOutput::pull(std::size_t frames) {
  std::vector<float> out(frames * k_channels);
  mixer_.render(out);
  return out;
}

}  // namespace tessarine::audio
