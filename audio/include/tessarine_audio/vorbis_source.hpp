// An Ogg Vorbis stream held in memory (the game's embedded music and cues), decoded a chunk at a
// time as the mixer reads it, never whole. Opened on any thread; read on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "tessarine_audio/source.hpp"

namespace tessarine::audio {

// Decodes Ogg Vorbis bytes that outlive it (embedded in the program).
class VorbisSource final : public Source {
 public:
  // Opens the stream's headers; the audio itself is decoded only as it is read. With
  // Repeat::Forever the stream starts again at its first frame each time it ends, with no gap.
  [[nodiscard]] static std::expected<std::unique_ptr<VorbisSource>, AudioError> open(
      std::span<const std::byte> bytes, Repeat repeat = Repeat::Once);

  ~VorbisSource() override;

  [[nodiscard]] std::uint32_t channels() const override { return channels_; }
  [[nodiscard]] std::uint32_t sample_rate() const override { return sample_rate_; }
  std::size_t read(std::span<float> out) override;
  // The stream's length (its sum over chained links); none when it repeats.
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const override;

  // How many streams have been opened in this process, for checks that nothing was decoded.
  [[nodiscard]] static std::uint64_t open_count() noexcept;

  struct Decoder;  // the decoder's state, kept out of this header

 private:
  VorbisSource() = default;

  std::unique_ptr<Decoder> decoder_;
  std::uint32_t channels_ = 0;
  std::uint32_t sample_rate_ = 0;
  std::uint64_t frames_ = 0;
  Repeat repeat_ = Repeat::Once;
  bool ended_ = false;
};

}  // namespace tessarine::audio
