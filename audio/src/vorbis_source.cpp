// Ogg Vorbis decoding over bytes in memory through libvorbisfile. Opened on any thread; read on
// the audio thread.
#include "tessarine_audio/vorbis_source.hpp"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace tessarine::audio {

// The read position in the bytes, which libvorbisfile reaches through the callbacks below. Not
// in the file's anonymous namespace, since the decoder record holds one.
struct MemoryCursor {
  std::span<const std::byte> bytes;
  // Never beyond bytes.size(): memory_read and memory_seek both keep to this, and the subtraction
  // in memory_read would wrap around without it.
  std::size_t position = 0;
};

namespace {

std::atomic<std::uint64_t> g_open_count{0};

// Follows fread: it returns whole items, not bytes, and 0 at the end. With 10 bytes left, a
// request for 5 items of 4 bytes copies 8 bytes and returns 2.
std::size_t memory_read(void* into, std::size_t size, std::size_t count, void* data) {
  auto* cursor = static_cast<MemoryCursor*>(data);
  if (size == 0) return 0;
  const std::size_t left = cursor->bytes.size() - cursor->position;
  const std::size_t items = std::min(count, left / size);
  if (items == 0) return 0;
  std::memcpy(into, cursor->bytes.data() + cursor->position, items * size);
  cursor->position += items * size;
  return items;
}

// Follows fseek: 0 on success, -1 with the position unchanged when the target lies outside the
// bytes. The position just past the last byte is allowed, since libvorbisfile seeks to the end and
// then calls memory_tell to learn the length.
int memory_seek(void* data, ogg_int64_t offset, int whence) {
  auto* cursor = static_cast<MemoryCursor*>(data);
  const auto size = static_cast<ogg_int64_t>(cursor->bytes.size());
  ogg_int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<ogg_int64_t>(cursor->position);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return -1;
  }
  const ogg_int64_t target = base + offset;
  if (target < 0 || target > size) return -1;
  cursor->position = static_cast<std::size_t>(target);
  return 0;
}

long memory_tell(void* data) {
  return static_cast<long>(static_cast<MemoryCursor*>(data)->position);
}

// Decoder error codes as words for the log.
std::string open_error_text(int code) {
  switch (code) {
    case OV_EREAD:
      return "read error";
    case OV_ENOTVORBIS:
      return "not Vorbis data";
    case OV_EVERSION:
      return "unsupported Vorbis version";
    case OV_EBADHEADER:
      return "bad Vorbis header";
    case OV_EFAULT:
      return "decoder fault";
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace

// The decoder keeps a pointer to `cursor`, so the record lives on the heap and stays at one
// address while the source's pointer to it is moved.
struct VorbisSource::Decoder {
  MemoryCursor cursor;
  OggVorbis_File file{};
  bool open = false;

  ~Decoder() {
    // Runs only after a successful open. No close callback is given, so the bytes themselves are
    // left alone.
    if (open) ov_clear(&file);
  }
};

std::expected<std::unique_ptr<VorbisSource>, AudioError> VorbisSource::open(
    std::span<const std::byte> bytes, Repeat repeat) {
  // Counted before the attempt, so a stream that fails to open counts as well.
  g_open_count.fetch_add(1, std::memory_order_relaxed);
  std::unique_ptr<VorbisSource> source(new VorbisSource());
  source->decoder_ = std::make_unique<Decoder>();
  Decoder& decoder = *source->decoder_;
  decoder.cursor.bytes = bytes;
  const ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
  const int opened = ov_open_callbacks(&decoder.cursor, &decoder.file, nullptr, 0, callbacks);
  if (opened != 0) {
    return std::unexpected(AudioError{AudioErrorKind::NotVorbis,
                                      "Ogg Vorbis stream not opened: " + open_error_text(opened)});
  }
  // Set before the format check, so that returning an error from there still clears the decoder.
  decoder.open = true;
  const vorbis_info* info = ov_info(&decoder.file, -1);
  // `read` divides by channels_, so a count below 1 must not get past this point.
  if (info == nullptr || info->channels < 1 || info->rate < 1) {
    return std::unexpected(
        AudioError{AudioErrorKind::NotVorbis, "Ogg Vorbis stream without a usable format"});
  }
  source->channels_ = static_cast<std::uint32_t>(info->channels);
  source->sample_rate_ = static_cast<std::uint32_t>(info->rate);
  const ogg_int64_t total = ov_pcm_total(&decoder.file, -1);
  // A negative result is an error code; it is stored as 0, which also keeps `read` from restarting
  // the stream.
  source->frames_ = total > 0 ? static_cast<std::uint64_t>(total) : 0;
  source->repeat_ = repeat;
  return source;
}

// Defined here, where Decoder is complete, because unique_ptr needs the full type to delete it.
VorbisSource::~VorbisSource() = default;

std::optional<std::uint64_t> VorbisSource::total_frames() const {
  if (repeat_ == Repeat::Forever) return std::nullopt;
  return frames_;
}

std::uint64_t VorbisSource::open_count() noexcept {
  return g_open_count.load(std::memory_order_relaxed);
}

std::size_t VorbisSource::read(std::span<float> out) {
  const std::size_t wanted = out.size() / channels_;
  std::size_t done = 0;
  // A stream that gives nothing right after a restart is empty: it ends rather than spin.
  bool restarted = false;
  while (done < wanted && !ended_) {
    float** pcm = nullptr;
    int link = 0;
    const long got = ov_read_float(
        &decoder_->file, &pcm, static_cast<int>(std::min<std::size_t>(wanted - done, 4096)), &link);
    // OV_HOLE is negative, so it has to be tested before the check for the end below.
    if (got == OV_HOLE) continue;  // a gap in the data: the decoder goes on after it
    if (got <= 0) {
      // The end and the remaining decoder errors both arrive here. After a restart, decoding goes
      // on at `done` in the same buffer, so the first frame directly follows the last.
      if (repeat_ == Repeat::Forever && !restarted && frames_ > 0 &&
          ov_pcm_seek(&decoder_->file, 0) == 0) {
        restarted = true;
        continue;
      }
      ended_ = true;
      break;
    }
    // Frames have arrived, so the next end may restart the stream again.
    restarted = false;
    // A chained link may carry other channels; only the first link's count is played.
    const vorbis_info* info = ov_info(&decoder_->file, link);
    const int link_channels = info != nullptr ? info->channels : 0;
    if (link_channels < 1) {
      ended_ = true;
      break;
    }
    for (long i = 0; i < got; ++i) {
      float* to = &out[(done + static_cast<std::size_t>(i)) * channels_];
      for (std::uint32_t c = 0; c < channels_; ++c) {
        // pcm holds one array per channel of the link. Channels that the link lacks repeat its
        // first one, so a mono link in a stereo stream plays on both sides; extra channels are
        // dropped.
        to[c] = static_cast<int>(c) < link_channels ? pcm[c][i] : pcm[0][i];
      }
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace tessarine::audio
