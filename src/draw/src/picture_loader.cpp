// The picture loader: the records of the pictures asked for, the loader's thread that reads and
// decodes them, and the uploads on the main thread. Main thread, but for the thread's loop.
#include "draw/picture_loader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gpu/s3tc.hpp"
#include "platform/fatal.hpp"
#include "platform/page_buffer.hpp"
#include "platform/resident_pages.hpp"
#include "platform/thread.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::draw {

// How soon a picture loads: the smaller, the sooner; the order of asking breaks ties.
enum class PictureRank : std::uint8_t { Needed, Start, Background, Waiting };

struct PictureRecord {
  PictureSource source{std::span<const std::byte>{}};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<KtxTexture> texture;
  std::weak_ptr<LoaderShared> loader;
  std::uint64_t id = 0;
};

namespace {

// Decoded pictures that may wait for their upload at once, besides the one being uploaded: the
// thread works one picture ahead, so the memory they hold stays bounded.
constexpr std::size_t k_pictures_ahead = 1;

}  // namespace

// A picture for the thread to read. It is opened again when it is read: an open picture holds
// its decoder's buffers, and most pictures wait a long while or for good.
struct PictureReadJob {
  std::uint64_t id = 0;
  PictureSource source{std::span<const std::byte>{}};
  PictureRank rank = PictureRank::Waiting;
  std::uint64_t asked = 0;  // the order of asking
};

// A picture read (and decoded where the device keeps blocks decoded), ready for its upload.
struct DecodedPicture {
  std::uint64_t id = 0;
  gpu::TextureDesc desc;
  std::uint32_t width = 0;  // the picture's full size
  std::uint32_t height = 0;
  std::vector<std::span<const std::byte>> levels;  // in `buffer` or in `raw`
  platform::PageBuffer buffer;
  std::vector<compute::common::LevelBytes> raw;
  std::string failure;  // not empty: the message the program stops with
};

struct LoaderShared {
  // Fixed when the loader starts.
  gpu::Capabilities capabilities;

  // Shared with the thread, under `mutex`.
  std::mutex mutex;
  std::condition_variable wake;  // a job, a free buffer, a taken picture or the stop
  std::vector<PictureReadJob> jobs;
  std::deque<DecodedPicture> ready;
  std::vector<platform::PageBuffer> spare_buffers;
  std::size_t reading = 0;  // jobs the thread has taken and not yet handed over
  bool background = false;
  bool stopping = false;

  // Main thread only.
  std::map<
      std::tuple<const std::byte*, std::size_t, Mipmaps, gpu::Format, std::uint32_t, std::uint32_t>,
      std::weak_ptr<PictureRecord>>
      records;
  std::map<std::uint64_t, std::weak_ptr<PictureRecord>> by_id;
  std::map<std::uint64_t, bool> start_waiting;  // the Start pictures not on the GPU yet
  std::uint64_t next_id = 1;
  std::uint64_t next_asked = 0;
  std::optional<platform::JoinHandle> thread;

  // Moves a waiting job up to `rank` (never down) and wakes the thread.
  void raise(std::uint64_t id, PictureRank rank) {
    {
      const std::scoped_lock lock(mutex);
      const auto job = std::ranges::find(jobs, id, &PictureReadJob::id);
      if (job == jobs.end() || job->rank <= rank) return;
      job->rank = rank;
    }
    wake.notify_all();
  }
};

namespace {

// The job the thread reads next, if any may be read now.
std::vector<PictureReadJob>::iterator next_job(LoaderShared& shared) {
  auto best = shared.jobs.end();
  for (auto job = shared.jobs.begin(); job != shared.jobs.end(); ++job) {
    if (job->rank == PictureRank::Waiting) continue;
    if (job->rank == PictureRank::Background && !shared.background) continue;
    if (best == shared.jobs.end() ||
        std::tie(job->rank, job->asked) < std::tie(best->rank, best->asked)) {
      best = job;
    }
  }
  return best;
}

// Reads `job`'s picture and decodes its levels into `buffer` when the device wants them so.
DecodedPicture read_picture(PictureReadJob job, const gpu::Capabilities& capabilities,
                            platform::PageBuffer buffer) {
  DecodedPicture decoded;
  decoded.id = job.id;
  auto image = compute::common::open_embedded_image(job.source.bytes);
  if (!image) {
    decoded.failure = fmt::format(
        "{}: {}",
        image.error().kind == compute::common::ImageErrorKind::Lz4 ? "lz4 decode" : "ktx read",
        image.error().message);
    return decoded;
  }
  auto read = read_picture_levels(std::move(*image), job.source.mipmaps,
                                  capabilities.max_texture_size, job.source.shown);
  // The program's copy of the picture is not read again.
  (void)platform::release_read_pages(job.source.bytes);
  if (!read) {
    decoded.failure = texture_failure_message(read.error());
    return decoded;
  }
  decoded.width = read->width;
  decoded.height = read->height;
  decoded.desc = read->texture_desc(job.source.format);
  const bool decode = capabilities.keeps_decoded(decoded.desc);
  if (decode) decoded.desc.format = gpu::Format::Rgba8Srgb;
  decoded.desc.usage.transfer_dst = true;  // filled band by band
  if (!decode) {
    decoded.raw = std::move(read->levels);
    decoded.levels.assign(decoded.raw.begin(), decoded.raw.end());
    return decoded;
  }
  std::size_t total = 0;
  for (std::uint32_t level = 0; level < decoded.desc.levels; ++level) {
    total += gpu::level_bytes(gpu::Format::Rgba8Srgb, gpu::level_side(decoded.desc.width, level),
                              gpu::level_side(decoded.desc.height, level));
  }
  buffer.reserve(total);
  std::span<std::byte> free = buffer.first(total);
  for (std::uint32_t level = 0; level < decoded.desc.levels; ++level) {
    const std::uint32_t width = gpu::level_side(decoded.desc.width, level);
    const std::uint32_t height = gpu::level_side(decoded.desc.height, level);
    const std::span<std::byte> texels = free.first(std::size_t{width} * height * 4);
    if (read->levels[level].size() != gpu::level_bytes(job.source.format, width, height)) {
      decoded.failure = texture_failure_message(
          {TextureErrorKind::Upload,
           fmt::format("level {} of a {} x {} picture does not fit its format", level, width,
                       height)});
      return decoded;
    }
    gpu::decode_s3tc_into(job.source.format, width, height, read->levels[level], texels);
    decoded.levels.push_back(texels);
    free = free.subspan(texels.size());
  }
  decoded.buffer = std::move(buffer);
  return decoded;
}

// The loader's thread: reads the most pressing job whenever the pictures ahead leave room.
void read_pictures(LoaderShared& shared) {
  std::unique_lock lock(shared.mutex);
  while (true) {
    auto job = shared.jobs.end();
    shared.wake.wait(lock, [&] {
      if (shared.stopping) return true;
      if (shared.ready.size() + shared.reading >= k_pictures_ahead) return false;
      job = next_job(shared);
      return job != shared.jobs.end();
    });
    if (shared.stopping) return;
    PictureReadJob taken = std::move(*job);
    shared.jobs.erase(job);
    ++shared.reading;
    platform::PageBuffer buffer;
    if (!shared.spare_buffers.empty()) {
      buffer = std::move(shared.spare_buffers.back());
      shared.spare_buffers.pop_back();
    }
    lock.unlock();
    DecodedPicture decoded = read_picture(std::move(taken), shared.capabilities, std::move(buffer));
    lock.lock();
    --shared.reading;
    shared.ready.push_back(std::move(decoded));
  }
}

}  // namespace

Picture::Picture(KtxTexture texture) : record_(std::make_shared<PictureRecord>()) {
  record_->width = texture.width;
  record_->height = texture.height;
  record_->texture = std::move(texture);
}

std::uint32_t Picture::width() const {
  return record_ ? record_->width : 0;
}

std::uint32_t Picture::height() const {
  return record_ ? record_->height : 0;
}

const KtxTexture* Picture::texture() const {
  if (!record_) return nullptr;
  if (record_->texture) return &*record_->texture;
  if (const auto loader = record_->loader.lock()) loader->raise(record_->id, PictureRank::Needed);
  return nullptr;
}

bool Picture::loaded() const {
  return record_ && record_->texture.has_value();
}

void Picture::prefetch() const {
  if (!record_ || record_->texture) return;
  if (const auto loader = record_->loader.lock()) {
    loader->raise(record_->id, PictureRank::Background);
  }
}

// The upload in progress: the decoded picture and how far its texture is filled.
struct PictureLoader::Upload {
  DecodedPicture picture;
  gpu::TextureHandle texture;
  std::uint32_t level = 0;
  std::uint32_t row = 0;  // the next row of `level` to write
};

PictureLoader::PictureLoader(std::shared_ptr<gpu::Device> device)
    : device_(std::move(device)), shared_(std::make_shared<LoaderShared>()) {
  shared_->capabilities = device_->capabilities();
  LoaderShared* shared = shared_.get();
  auto thread = platform::spawn_named("pictures", platform::k_system_stack_size,
                                      [shared] { read_pictures(*shared); });
  if (!thread) platform::fatal(fmt::format("picture loader: {}", thread.error()));
  shared_->thread.emplace(std::move(*thread));
}

PictureLoader::~PictureLoader() {
  {
    const std::scoped_lock lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
  if (shared_->thread) (void)shared_->thread->join();
}

Picture PictureLoader::request(const PictureSource& source, PictureWhen when) {
  LoaderShared& shared = *shared_;
  const auto key = std::tuple{source.bytes.data(), source.bytes.size(), source.mipmaps,
                              source.format,       source.shown.width,  source.shown.height};
  const PictureRank rank = when == PictureWhen::Start        ? PictureRank::Start
                           : when == PictureWhen::Background ? PictureRank::Background
                                                             : PictureRank::Waiting;
  if (const auto found = shared.records.find(key); found != shared.records.end()) {
    if (auto record = found->second.lock()) {
      if (!record->texture) {
        if (rank == PictureRank::Start) shared.start_waiting[record->id] = true;
        shared.raise(record->id, rank);
      }
      return Picture(std::move(record));
    }
  }
  const compute::common::KtxHeader header =
      compute::common::decode_embedded_image(source.bytes).header();
  auto record = std::make_shared<PictureRecord>();
  record->source = source;
  record->width = header.pixel_width;
  record->height = header.pixel_height;
  record->loader = shared_;
  record->id = shared.next_id++;
  shared.records[key] = record;
  shared.by_id[record->id] = record;
  if (rank == PictureRank::Start) shared.start_waiting[record->id] = true;
  {
    const std::scoped_lock lock(shared.mutex);
    shared.jobs.push_back({record->id, source, rank, shared.next_asked++});
  }
  shared.wake.notify_all();
  return Picture(std::move(record));
}

void PictureLoader::let_background_load() {
  {
    const std::scoped_lock lock(shared_->mutex);
    shared_->background = true;
  }
  shared_->wake.notify_all();
}

bool PictureLoader::start_loaded() const {
  return shared_->start_waiting.empty();
}

bool PictureLoader::idle() const {
  if (upload_) return false;
  const std::scoped_lock lock(shared_->mutex);
  return shared_->ready.empty() && shared_->reading == 0 &&
         next_job(*shared_) == shared_->jobs.end();
}

void PictureLoader::upload_until(std::chrono::steady_clock::time_point deadline) {
  bool first = true;
  while (first || std::chrono::steady_clock::now() < deadline) {
    first = false;
    if (!upload_) start_upload();
    if (!upload_) return;
    if (continue_upload(deadline)) finish_upload();
  }
}

void PictureLoader::start_upload() {
  DecodedPicture picture;
  {
    const std::scoped_lock lock(shared_->mutex);
    if (shared_->ready.empty()) return;
    picture = std::move(shared_->ready.front());
    shared_->ready.pop_front();
  }
  shared_->wake.notify_all();
  if (!picture.failure.empty()) platform::fatal(picture.failure);
  auto upload = std::make_unique<Upload>();
  upload->picture = std::move(picture);
  upload->texture =
      gpu::or_fatal(device_->create_texture(upload->picture.desc, {}), "GPU texture upload failed");
  upload_ = std::move(upload);
}

bool PictureLoader::continue_upload(std::chrono::steady_clock::time_point deadline) {
  Upload& upload = *upload_;
  const gpu::TextureDesc& desc = upload.picture.desc;
  // A band is whole rows of texels, or of 4 x 4 blocks for a picture kept as blocks.
  const std::uint32_t step = gpu::is_compressed(desc.format) ? 4 : 1;
  while (upload.level < desc.levels) {
    const std::uint32_t width = gpu::level_side(desc.width, upload.level);
    const std::uint32_t height = gpu::level_side(desc.height, upload.level);
    const std::size_t step_bytes = gpu::level_bytes(desc.format, width, step);
    const std::uint32_t steps_left = (height - upload.row + step - 1) / step;
    const std::uint32_t rows =
        std::min(height - upload.row, step * static_cast<std::uint32_t>(std::clamp<std::size_t>(
                                                 k_upload_band_bytes / step_bytes, 1, steps_left)));
    const std::span<const std::byte> band = upload.picture.levels[upload.level].subspan(
        upload.row / step * step_bytes, gpu::level_bytes(desc.format, width, rows));
    gpu::or_fatal(device_->update_texture(*upload.texture, static_cast<std::uint8_t>(upload.level),
                                          {0, upload.row, width, rows}, band),
                  "GPU texture upload failed");
    upload.row += rows;
    if (upload.row == height) {
      upload.row = 0;
      ++upload.level;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  return upload.level >= desc.levels;
}

void PictureLoader::finish_upload() {
  Upload& upload = *upload_;
  const gpu::TextureDesc& desc = upload.picture.desc;
  gpu::ShaderViewHandle view = gpu::or_fatal(
      device_->create_shader_view(upload.texture, {0, static_cast<std::uint8_t>(desc.levels - 1)}),
      "GPU texture upload failed");
  const std::uint64_t id = upload.picture.id;
  if (const auto found = shared_->by_id.find(id); found != shared_->by_id.end()) {
    if (auto record = found->second.lock()) {
      record->texture = KtxTexture{std::move(upload.texture), std::move(view), upload.picture.width,
                                   upload.picture.height};
    }
    shared_->by_id.erase(found);
  }
  shared_->start_waiting.erase(id);
  ++uploaded_;
  if (upload.picture.buffer.capacity() > 0) {
    const std::scoped_lock lock(shared_->mutex);
    // A buffer is kept only for a picture that may be read now: the largest pictures' buffers
    // would otherwise stay resident for the rest of the run.
    if (next_job(*shared_) != shared_->jobs.end()) {
      shared_->spare_buffers.push_back(std::move(upload.picture.buffer));
    }
  }
  upload_.reset();
  shared_->wake.notify_all();
}

Picture load_picture(GfxContext& graphics, const PictureSource& source, PictureWhen when) {
  if (graphics.pictures) return graphics.pictures->request(source, when);
  return Picture(load_embedded_texture(*graphics.device, source.bytes, source.mipmaps,
                                       source.format, source.shown));
}

}  // namespace tessarine::draw
