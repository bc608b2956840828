// Small Ogg Vorbis streams and plain sources made on the spot for the audio tests. Test thread.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "tessarine_audio/source.hpp"

namespace tessarine::audio::test_support {

// Encodes `frames` frames of `channels` channels at `rate`, sample (frame, channel) given by
// `sample`, as one Ogg Vorbis stream.
inline std::vector<std::byte> encode_stream(
    std::uint32_t frames, std::uint32_t channels, std::uint32_t rate,
    const std::function<float(std::uint32_t, std::uint32_t)>& sample) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), 0.4F);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 7);
  std::vector<std::byte> bytes;
  auto put_page = [&](const ogg_page& page) {
    const auto* header = reinterpret_cast<const std::byte*>(page.header);
    const auto* body = reinterpret_cast<const std::byte*>(page.body);
    bytes.insert(bytes.end(), header, header + page.header_len);
    bytes.insert(bytes.end(), body, body + page.body_len);
  };
  ogg_packet id;
  ogg_packet comments;
  ogg_packet books;
  vorbis_analysis_headerout(&dsp, &comment, &id, &comments, &books);
  ogg_stream_packetin(&stream, &id);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &books);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) put_page(page);
  auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) put_page(page);
      }
    }
  };
  std::uint32_t done = 0;
  while (done < frames) {
    const std::uint32_t chunk = std::min<std::uint32_t>(1024, frames - done);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
    for (std::uint32_t c = 0; c < channels; ++c) {
      for (std::uint32_t i = 0; i < chunk; ++i) buffer[c][i] = sample(done + i, c);
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
    done += chunk;
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) put_page(page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return bytes;
}

// A stereo tone at 48 kHz: a sine of `hz` on the left and a softer fifth above on the right.
inline std::vector<std::byte> tone_stream(std::uint32_t frames, float hz = 440.0F) {
  return encode_stream(frames, 2, k_sample_rate, [hz](std::uint32_t i, std::uint32_t c) {
    const double t = static_cast<double>(i) / k_sample_rate;
    const double f = c == 0 ? hz : hz * 1.5;
    return static_cast<float>((c == 0 ? 0.5 : 0.3) * std::sin(2.0 * M_PI * f * t));
  });
}

// The frame values of a plain source: frame i holds `scale` * (i + 1) on the left and its
// negative on the right, so every frame and channel differs; `repeat` starts it again at the end.
class CountingSource final : public Source {
 public:
  CountingSource(std::uint64_t frames, float scale, Repeat repeat = Repeat::Once)
      : frames_(frames), scale_(scale), repeat_(repeat) {}

  [[nodiscard]] std::uint32_t channels() const override { return 2; }
  [[nodiscard]] std::uint32_t sample_rate() const override { return k_sample_rate; }
  std::size_t read(std::span<float> out) override {
    std::size_t done = 0;
    while (done < out.size() / 2) {
      if (position_ == frames_) {
        if (repeat_ == Repeat::Once) break;
        position_ = 0;
      }
      const float v = scale_ * static_cast<float>(position_ + 1);
      out[done * 2] = v;
      out[done * 2 + 1] = -v;
      ++position_;
      ++done;
    }
    return done;
  }
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const override { return frames_; }

  // Frame i's left value.
  [[nodiscard]] static float left(std::uint64_t i, float scale) {
    return scale * static_cast<float>(i + 1);
  }

 private:
  std::uint64_t frames_;
  float scale_;
  Repeat repeat_;
  std::uint64_t position_ = 0;
};

// Reads a source to its end (at most `limit` frames) in reads of `chunk` frames.
inline std::vector<float> read_all(Source& source, std::size_t chunk = 4096,
                                   std::size_t limit = 100'000'000) {
  std::vector<float> all;
  std::vector<float> buffer(chunk * source.channels());
  while (all.size() / source.channels() < limit) {
    const std::size_t ask = std::min(chunk, limit - all.size() / source.channels());
    const std::size_t got = source.read(std::span<float>(buffer.data(), ask * source.channels()));
    all.insert(all.end(), buffer.begin(),
               buffer.begin() + static_cast<std::ptrdiff_t>(got * source.channels()));
    if (got < ask) break;
  }
  return all;
}

}  // namespace tessarine::audio::test_support
