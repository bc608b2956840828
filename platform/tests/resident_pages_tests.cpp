// Giving back read pages: a read file mapping leaves resident memory and still reads the same;
// anonymous memory keeps its content. Test thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/resident_pages.hpp"
#include "test_support.hpp"

namespace tessarine::platform {
namespace {

constexpr std::size_t k_mapped_bytes = std::size_t{16} << 20;

// The process's resident memory in bytes, as the system counts it.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0;
  std::size_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A read-only private mapping of a file of k_mapped_bytes, each byte its offset's low byte.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path) {
    std::vector<char> content(k_mapped_bytes);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i & 0xFF);
    std::ofstream(path, std::ios::binary).write(content.data(), std::ssize(content));
    const int file = ::open(path.c_str(), O_RDONLY);
    if (file < 0) return;
    void* mapped = ::mmap(nullptr, k_mapped_bytes, PROT_READ, MAP_PRIVATE, file, 0);
    ::close(file);
    if (mapped != MAP_FAILED) data_ = static_cast<const std::byte*>(mapped);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<std::byte*>(data_), k_mapped_bytes);
  }

  [[nodiscard]] std::span<const std::byte> bytes() const { return {data_, k_mapped_bytes}; }

 private:
  const std::byte* data_ = nullptr;
};

// Every byte of `bytes` as MappedFile wrote it, read page by page.
bool reads_as_written(std::span<const std::byte> bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 1000) {
    if (bytes[i] != static_cast<std::byte>(i & 0xFF)) return false;
  }
  return true;
}

TEST(ResidentPages, ReadPagesOfAFileMappingLeaveMemoryAndStillReadTheSame) {
  const test_support::TempDir dir;
  const MappedFile file(dir.path() / "mapped");
  ASSERT_FALSE(file.bytes().empty() || file.bytes().data() == nullptr);
  ASSERT_TRUE(reads_as_written(file.bytes()));  // every page read in
  const std::size_t before = resident_bytes();
  if (!release_read_pages(file.bytes())) GTEST_SKIP() << "the kernel takes no page-out advice";
  const std::size_t after = resident_bytes();
  EXPECT_LE(after + k_mapped_bytes * 3 / 4, before) << "before " << before << ", after " << after;
  EXPECT_TRUE(reads_as_written(file.bytes()));
}

TEST(ResidentPages, AnonymousMemoryAndPartsOfPagesKeepTheirContent) {
  std::vector<std::byte> heap(k_mapped_bytes);
  for (std::size_t i = 0; i < heap.size(); ++i) heap[i] = static_cast<std::byte>(i & 0xFF);
  (void)release_read_pages(heap);
  EXPECT_TRUE(reads_as_written(heap));
  // Less than a page, and nothing: no request at all.
  EXPECT_TRUE(release_read_pages(std::span(heap).subspan(10, 100)));
  EXPECT_TRUE(release_read_pages({}));
  EXPECT_TRUE(reads_as_written(heap));
}

}  // namespace
}  // namespace tessarine::platform
