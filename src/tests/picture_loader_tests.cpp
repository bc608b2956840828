// The picture loader on a recording device: pictures known by their size at once, loaded in the
// order of need (the start's first, the others once let go, those waiting for a draw when drawn
// or prefetched), one picture for one source, pictures written in bands of texels or of blocks
// in the form the device keeps them, the program's copy of a picture given back once read, a
// damaged picture stopping the program, and a graphics context without a loader getting its
// pictures at once. Test thread, with the loader's own thread.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "draw/gfx_context.hpp"
#include "draw/picture_loader.hpp"
#include "ktx_fixture.hpp"
#include "platform/fatal.hpp"
#include "platform/resident_pages.hpp"
#include "recording_device.hpp"

namespace tessarine::draw {
namespace {

using gpu::test_support::k_gl_dxt5;
using gpu::test_support::ktx_file;
using gpu::test_support::lz4_framed;
using gpu::test_support::RecordedCall;
using gpu::test_support::RecordingDevice;
using gpu::test_support::Rgb565;
using gpu::test_support::solid_chain;
using namespace std::chrono_literals;

// A DXT5 picture of one colour with `levels` levels, as the game embeds its pictures.
std::vector<std::byte> picture(std::uint32_t width, std::uint32_t height, std::uint32_t levels) {
  return lz4_framed(ktx_file(width, height, k_gl_dxt5,
                             solid_chain(width, height, k_gl_dxt5, levels, {4, 8, 12})));
}

// Gives the loader frames until `done` holds; fails the test after a generous deadline, which
// only a loader that never finishes reaches.
void upload_until(PictureLoader& loader, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    loader.upload_until(std::chrono::steady_clock::now() + 2ms);
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the loader did not get there";
      return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

// Gives the loader frames until nothing that may load now waits.
void settle(PictureLoader& loader) {
  upload_until(loader, [&] { return loader.idle(); });
}

class PictureLoaderTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingDevice> device_ = std::make_shared<RecordingDevice>();
};

TEST_F(PictureLoaderTest, PicturesLoadInTheOrderOfNeed) {
  const auto start_bytes = picture(64, 32, 6);
  const auto later_bytes = picture(32, 32, 6);
  const auto drawn_bytes = picture(16, 16, 5);
  const auto prefetched_bytes = picture(8, 8, 4);
  PictureLoader loader(device_);
  const Picture later = loader.request({later_bytes}, PictureWhen::Background);
  const Picture start = loader.request({start_bytes}, PictureWhen::Start);
  const Picture drawn = loader.request({drawn_bytes}, PictureWhen::WhenDrawn);
  const Picture prefetched = loader.request({prefetched_bytes}, PictureWhen::WhenDrawn);
  EXPECT_EQ(start.width(), 64U) << "sizes are known before anything loads";
  EXPECT_EQ(start.height(), 32U);
  EXPECT_FALSE(loader.start_loaded());

  settle(loader);
  EXPECT_TRUE(start.loaded());
  EXPECT_TRUE(loader.start_loaded());
  EXPECT_FALSE(later.loaded()) << "the background waits until it is let go";
  EXPECT_EQ(loader.uploaded(), 1U);

  loader.let_background_load();
  settle(loader);
  EXPECT_TRUE(later.loaded());
  EXPECT_FALSE(drawn.loaded()) << "nothing has drawn it yet";
  EXPECT_FALSE(prefetched.loaded());

  EXPECT_EQ(drawn.texture(), nullptr) << "a draw asks for it";
  prefetched.prefetch();
  upload_until(loader, [&] { return drawn.loaded() && prefetched.loaded(); });
  ASSERT_NE(drawn.texture(), nullptr);
  EXPECT_EQ(drawn.texture()->width, 16U);
  EXPECT_EQ(drawn.texture()->texture->desc().format, gpu::Format::Bc3RgbaSrgb);
  EXPECT_EQ(drawn.texture()->texture->desc().levels, 1) << "asked for without its chain";
  EXPECT_EQ(loader.uploaded(), 4U);
}

TEST_F(PictureLoaderTest, OneSourceIsOnePictureAndAStartRequestRaisesAWaitingOne) {
  const auto bytes = picture(32, 32, 6);
  PictureLoader loader(device_);
  const Picture first = loader.request({bytes, Mipmaps::Chain}, PictureWhen::WhenDrawn);
  const Picture second = loader.request({bytes, Mipmaps::Chain}, PictureWhen::Start);
  EXPECT_FALSE(loader.start_loaded());
  settle(loader);
  EXPECT_TRUE(first.loaded()) << "the same picture, now needed at the start";
  EXPECT_EQ(first.texture(), second.texture());
  EXPECT_EQ(device_->of_kind(RecordedCall::Kind::CreateTexture).size(), 1U);
  const Picture base_only = loader.request({bytes, Mipmaps::BaseOnly}, PictureWhen::Start);
  settle(loader);
  EXPECT_NE(base_only.texture(), first.texture()) << "another form of upload is another texture";
}

TEST_F(PictureLoaderTest, PicturesAreWrittenInBandsInTheFormTheDeviceKeeps) {
  const auto bytes = picture(1024, 2048, 11);
  const struct {
    const char* name;
    bool chains_decoded;  // as on a software rasteriser
    Mipmaps mipmaps;
    gpu::Format kept;
    std::uint16_t levels;
  } cases[] = {
      {"a chain decoded", true, Mipmaps::Chain, gpu::Format::Rgba8Srgb, 10},
      {"one level kept as blocks", true, Mipmaps::BaseOnly, gpu::Format::Bc3RgbaSrgb, 1},
      {"a chain kept as blocks", false, Mipmaps::Chain, gpu::Format::Bc3RgbaSrgb, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_ = std::make_shared<RecordingDevice>();
    device_->set_keeps_chains_decoded(c.chains_decoded);
    PictureLoader loader(device_);
    // Shown at most 512 x 1024 pixels: the first level of that size is where the texture starts.
    const Picture shown = loader.request({bytes, c.mipmaps, gpu::Format::Bc3RgbaSrgb, {500, 1000}},
                                         PictureWhen::Start);
    settle(loader);
    ASSERT_TRUE(shown.loaded());
    EXPECT_EQ(shown.width(), 1024U) << "components lay out by the full size";
    const gpu::TextureDesc& desc = shown.texture()->texture->desc();
    EXPECT_EQ(desc.format, c.kept);
    EXPECT_TRUE(desc.usage.transfer_dst);
    EXPECT_EQ(desc.width, 512);
    EXPECT_EQ(desc.height, 1024);
    EXPECT_EQ(desc.levels, c.levels);
    const std::uint32_t step = gpu::is_compressed(desc.format) ? 4 : 1;
    std::vector<std::uint32_t> rows(desc.levels, 0);
    for (const RecordedCall* call : device_->of_kind(RecordedCall::Kind::UpdateTexture)) {
      EXPECT_LE(call->size, k_upload_band_bytes);
      EXPECT_EQ(call->region.y, rows[call->level]) << "bands follow each other down the level";
      EXPECT_EQ(call->region.y % step, 0U) << "bands are whole rows of blocks";
      EXPECT_EQ(call->region.width, gpu::level_side(desc.width, call->level));
      EXPECT_EQ(call->size, gpu::level_bytes(desc.format, call->region.width, call->region.height));
      rows[call->level] += call->region.height;
    }
    for (std::uint32_t level = 0; level < desc.levels; ++level) {
      EXPECT_EQ(rows[level], gpu::level_side(desc.height, level)) << "level " << level;
    }
  }
}

// A file of `content` mapped read-only as the program's own data is: pages of a file.
class MappedPicture {
 public:
  explicit MappedPicture(std::span<const std::byte> content)
      : path_(std::filesystem::temp_directory_path() /
              fmt::format("tessarine-picture-{}-{}", ::getpid(), content.size())) {
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::ssize(content));
    const int file = ::open(path_.c_str(), O_RDONLY);
    if (file < 0) return;
    // Pages still waiting to be written out cannot be given back: write them out first, so what
    // the test sees does not hang on when the system gets round to it.
    (void)::fsync(file);
    void* mapped = ::mmap(nullptr, content.size(), PROT_READ, MAP_PRIVATE, file, 0);
    ::close(file);
    if (mapped != MAP_FAILED) bytes_ = {static_cast<const std::byte*>(mapped), content.size()};
  }
  MappedPicture(const MappedPicture&) = delete;
  MappedPicture& operator=(const MappedPicture&) = delete;
  ~MappedPicture() {
    if (!bytes_.empty()) ::munmap(const_cast<std::byte*>(bytes_.data()), bytes_.size());
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  [[nodiscard]] std::span<const std::byte> bytes() const { return bytes_; }

  // The KiB of the mapping resident in the process, as the system counts them.
  [[nodiscard]] std::size_t resident_kib() const {
    std::ifstream maps("/proc/self/smaps");
    const auto start = reinterpret_cast<std::uintptr_t>(bytes_.data());
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
      const auto dash = line.find('-');
      if (dash != std::string::npos && dash > 0 && line.find(' ') > dash) {
        inside = std::stoull(line.substr(0, dash), nullptr, 16) == start;
      } else if (inside && line.starts_with("Rss:")) {
        return std::stoull(line.substr(4));
      }
    }
    return 0;
  }

 private:
  std::filesystem::path path_;
  std::span<const std::byte> bytes_;
};

// Whether this system gives back a file mapping's read pages when asked: a temporary folder in
// memory with no swap, for one, keeps them whatever the loader does.
bool system_gives_back_read_pages() {
  const std::vector<std::byte> content(std::size_t{192} << 10, std::byte{1});
  const MappedPicture probe(content);
  if (probe.bytes().empty()) return false;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < probe.bytes().size(); i += 4096) {
    sum += std::to_integer<std::uint32_t>(probe.bytes()[i]);
  }
  EXPECT_EQ(sum, probe.bytes().size() / 4096);
  (void)platform::release_read_pages(probe.bytes());
  return probe.resident_kib() <= 8;
}

TEST_F(PictureLoaderTest, TheProgramsCopyOfAPictureLeavesResidentMemoryOnceRead) {
  if (!system_gives_back_read_pages()) {
    GTEST_SKIP() << "this system keeps a file mapping's read pages when asked to give them back";
  }
  // Blocks that do not compress, so the file is as large as the picture: 1 MiB.
  std::uint32_t state = 0x9E3779B9;
  const auto block = [&](std::uint32_t, std::uint32_t) {
    std::array<std::byte, 16> bytes{};
    for (std::byte& byte : bytes) {
      state = state * 1664525 + 1013904223;
      byte = static_cast<std::byte>(state >> 24);
    }
    return bytes;
  };
  const MappedPicture file(
      lz4_framed(ktx_file(1024, 1024, k_gl_dxt5, {gpu::test_support::level_of(256, 256, block)})));
  ASSERT_GT(file.bytes().size(), std::size_t{1} << 20);
  PictureLoader loader(device_);
  const Picture picture = loader.request({file.bytes()}, PictureWhen::Start);
  settle(loader);
  ASSERT_TRUE(picture.loaded());
  EXPECT_EQ(picture.texture()->texture->desc().width, 1024);
  // At most the part-filled page at the file's end stays.
  EXPECT_LE(file.resident_kib(), 8U) << "of " << file.bytes().size() / 1024 << " KiB";
}

TEST_F(PictureLoaderTest, ADamagedPictureStopsTheProgramWhenItsTurnComes) {
  // The header promises six levels; the file ends after the first.
  const auto bytes = lz4_framed(
      ktx_file(32, 32, k_gl_dxt5, solid_chain(32, 32, k_gl_dxt5, 1, Rgb565{}), /*level_count=*/6));
  PictureLoader loader(device_);
  const Picture whole = loader.request({bytes, Mipmaps::BaseOnly}, PictureWhen::Start);
  // Shown at most 8 x 8 pixels, it would start at its third level, which is not there.
  const Picture small = loader.request({bytes, Mipmaps::BaseOnly, gpu::Format::Bc3RgbaSrgb, {8, 8}},
                                       PictureWhen::Start);
  std::string failure;
  try {
    settle(loader);
  } catch (const platform::FatalError& error) {
    failure = error.failure().message;
  }
  EXPECT_TRUE(whole.loaded()) << "its one level is there";
  EXPECT_FALSE(small.loaded());
  EXPECT_EQ(failure, "read mipmap: level 1 is missing");
}

TEST(LoadPicture, WithoutALoaderAPictureIsThereAtOnce) {
  auto device = std::make_shared<RecordingDevice>();
  GfxContext graphics(device, device->window_targets(64, 64).color,
                      device->window_targets(64, 64).depth, GraphicsSettings{});
  const auto bytes = picture(64, 64, 7);
  const Picture now = load_picture(graphics, {bytes}, PictureWhen::WhenDrawn);
  ASSERT_TRUE(now.loaded());
  EXPECT_EQ(now.texture()->texture->desc().width, 64);
}

TEST(ShownLodBase, IsTheSmallestLevelThatStillCoversWhatTheWindowShows) {
  const struct {
    const char* name;
    std::uint32_t width, height, levels;
    ShownExtent shown;
    std::uint32_t base;
  } cases[] = {
      {"no bound", 3840, 3840, 12, {}, 0},
      {"a backdrop behind a 1920 window", 3840, 3840, 12, {1920, 1920}, 1},
      {"a backdrop behind a 1919 window", 3840, 3840, 12, {1919, 1919}, 1},
      {"a backdrop behind a 1921 window", 3840, 3840, 12, {1921, 1921}, 0},
      {"the walking robot at the closest zoom of a 1080 window", 4920, 2490, 12, {1870, 946}, 1},
      {"both sides must be covered", 4096, 1024, 11, {512, 1000}, 0},
      {"never past the last level", 64, 64, 3, {1, 1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown_lod_base(c.width, c.height, c.levels, c.shown), c.base);
  }
}

}  // namespace
}  // namespace tessarine::draw
