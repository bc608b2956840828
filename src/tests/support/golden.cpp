// Golden image comparison by regions, and the PNG writer for goldens and failure pictures. Test
// thread.
#include "golden.hpp"

#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace tessarine::gpu::test_support {
namespace {

// ---- PNG writing ---------------------------------------------------------------------------
//
// The file: the 8-byte signature, then chunks of { length (4 bytes, big-endian), type (4
// letters), data, CRC-32 of type and data }:
//   IHDR  width, height (4 bytes each), bit depth 8, colour type 2 (RGB) or 6 (RGBA), then
//         deflate, adaptive filtering and no interlacing (three zeros)
//   IDAT  one zlib stream of the rows, each behind the byte naming its filter
//   IEND  empty

// The per-row filters PNG defines: each byte is stored less a prediction from its neighbours.
enum class RowFilter : std::uint8_t { None, Sub, Up, Average, Paeth };

// Writes the highest byte first whatever the machine's byte order: 258 becomes 0, 0, 1, 2.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends one chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
               const std::vector<std::uint8_t>& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // `out` already holds the signature or earlier chunks, so the CRC has to start here. The length
  // before this point is not part of it.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The address is taken after the inserts, which may move the buffer, and the CRC is computed
  // before its own bytes are appended.
  const auto crc = crc32(0, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

// Picks the neighbour closest to a + b - c, where a is left, b above and c above left. For 10, 20
// and 12 the estimate is 18, the distances are 8, 2 and 6, and b wins. Ties go to a, then b; a PNG
// decoder repeats this choice, so the order must not change.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// One row filtered by `filter`; `above` is null for the first row.
void filter_row(RowFilter filter, const std::uint8_t* row, const std::uint8_t* above,
                std::size_t bytes, std::size_t pixel, std::uint8_t* out) {
  for (std::size_t i = 0; i < bytes; ++i) {
    // Going back a whole pixel compares red with red and green with green. Neighbours beyond the
    // left or top edge count as 0.
    const int a = i >= pixel ? row[i - pixel] : 0;
    const int b = above != nullptr ? above[i] : 0;
    const int c = i >= pixel && above != nullptr ? above[i - pixel] : 0;
    int predicted = 0;
    switch (filter) {
      case RowFilter::None:
        break;
      case RowFilter::Sub:
        predicted = a;
        break;
      case RowFilter::Up:
        predicted = b;
        break;
      case RowFilter::Average:
        // The sum is an int, so 200 and 100 give 150 instead of wrapping at 256.
        predicted = (a + b) / 2;
        break;
      case RowFilter::Paeth:
        predicted = paeth(a, b, c);
        break;
    }
    // The difference wraps modulo 256: 5 less a prediction of 10 is stored as 251, and the
    // decoder's addition wraps back to 5.
    out[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// The rows of `pixels`, each behind the filter byte of the filter that leaves the smallest sum of
// bytes taken as signed values, the usual guess at what deflates best.
std::vector<std::uint8_t> filtered_rows(const std::vector<std::uint8_t>& pixels,
                                        std::uint32_t width, std::uint32_t height,
                                        std::size_t pixel) {
  const std::size_t bytes = std::size_t{width} * pixel;
  std::vector<std::uint8_t> out((bytes + 1) * height);
  std::vector<std::uint8_t> trial(bytes);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.data() + y * bytes;
    // Predictions use the unfiltered row above, which is what a decoder has restored by then.
    const std::uint8_t* above = y > 0 ? row - bytes : nullptr;
    std::uint8_t* target = out.data() + y * (bytes + 1);
    // The largest value lets the first filter tried win its comparison, so each row gets a filter
    // byte and data.
    std::size_t best_cost = ~std::size_t{0};
    for (const RowFilter filter :
         {RowFilter::None, RowFilter::Sub, RowFilter::Up, RowFilter::Average, RowFilter::Paeth}) {
      filter_row(filter, row, above, bytes, pixel, trial.data());
      std::size_t cost = 0;
      // A byte of 251 stands for -5 and costs 5, so small differences of either sign are cheap.
      for (const std::uint8_t value : trial) cost += value < 128 ? value : 256 - value;
      // On a tie the earlier filter stays: an all-zero row keeps None.
      if (cost >= best_cost) continue;
      best_cost = cost;
      // The enumerator's value is the filter byte in the file, 0 for None to 4 for Paeth, so the
      // order of RowFilter is part of the format.
      target[0] = static_cast<std::uint8_t>(filter);
      std::copy(trial.begin(), trial.end(), target + 1);
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> deflated(const std::vector<std::uint8_t>& data) {
  // The largest window and memory zlib offers, and the strategy meant for filtered rows.
  constexpr int k_window_bits = 15;
  constexpr int k_memory_level = 9;
  // Zeroed allocator fields make zlib use its default allocation functions.
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, k_window_bits, k_memory_level,
                   Z_FILTERED) != Z_OK) {
    return std::nullopt;
  }
  // deflateBound needs the initialised stream. A buffer of that size lets a single deflate call
  // with Z_FINISH complete the stream.
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
  // zlib declares the input pointer without const, but deflate only reads through it.
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // Checked after deflateEnd so that the stream's memory is released on failure too.
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

// ---- Regions ---------------------------------------------------------------------------------

PixelRect whole(const RgbaImage& image, PixelRect rect) {
  // A rectangle with either side zero stands for the whole image, whatever its position says.
  return rect.width == 0 || rect.height == 0 ? PixelRect{0, 0, image.width, image.height} : rect;
}

// Each pixel of `image` made a scale x scale block.
RgbaImage enlarge(const RgbaImage& image, std::uint32_t scale) {
  if (scale == 1) return image;
  RgbaImage out{image.width * scale, image.height * scale, {}};
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      // Integer division finds the source pixel: at scale 4, output pixel (7, 5) comes from (1,
      // 1).
      const std::size_t from = (std::size_t{y / scale} * image.width + x / scale) * 4;
      std::copy_n(
          image.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
          out.rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * out.width + x) * 4));
    }
  }
  return out;
}

std::optional<RgbaImage> load(const std::filesystem::path& path) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // Asking for four channels gives the RGB files that write_png makes for opaque pictures an alpha
  // of 255, so they compare with RGBA frames. A missing file and an undecodable one both return
  // nullopt.
  stbi_uc* stored = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (stored == nullptr) return std::nullopt;
  RgbaImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                  std::vector<std::uint8_t>(stored, stored + std::size_t(width) * height * 4)};
  stbi_image_free(stored);
  return image;
}

std::filesystem::path golden_dir() {
  return TESSARINE_GOLDEN_DIR;
}

// Golden "menu" with region "frame" gives "menu.frame.png", and with the kind "diff" it gives
// "menu.frame.diff.png".
std::string file_name(std::string_view golden, const GoldenRegion& region,
                      std::string_view kind = {}) {
  std::string name(golden);
  name.append(".").append(region.name);
  if (!kind.empty()) name.append(".").append(kind);
  return name.append(".png");
}

// Why `region` cannot be taken from `image`, if it cannot.
std::optional<std::string> unusable(const RgbaImage& image, const GoldenRegion& region) {
  const PixelRect rect = whole(image, region.rect);
  // Dots separate the parts of a golden's file name, and a slash would put the file in another
  // directory.
  if (region.name.empty() || region.name.find_first_of("./") != std::string::npos) {
    return "a region needs a name without dots and slashes";
  }
  // Zero is tested first because the remainders divide by the scale. A width of 100 at scale 8 is
  // refused: shrink would make 12 columns and leave out the last 4.
  if (region.scale == 0 || rect.width % region.scale != 0 || rect.height % region.scale != 0) {
    return "the sides of region " + region.name + " are not multiples of its scale";
  }
  if (rect.x + rect.width > image.width || rect.y + rect.height > image.height) {
    return "region " + region.name + " reaches beyond the " + std::to_string(image.width) + " x " +
           std::to_string(image.height) + " picture";
  }
  return std::nullopt;
}

// What comparing one region found.
struct RegionResult {
  std::size_t beyond = 0;  // compared pixels off by more than the tolerance
  // The largest channel difference in the region, counting pixels within the tolerance as well.
  int worst = 0;
  PixelRect differing;  // in the frame's pixels: the box around the pixels beyond
  // In the shrunk picture's size, unlike `differing`; matches_golden enlarges it before writing.
  RgbaImage difference;
};

RegionResult compare(const RgbaImage& actual, const RgbaImage& expected, const GoldenRegion& region,
                     PixelRect rect) {
  RegionResult result;
  result.difference = {actual.width, actual.height,
                       std::vector<std::uint8_t>(actual.rgba.size(), 0)};
  // The box starts inside out, with its minimum at the far edges and its maximum at 0, so the
  // first pixel beyond the tolerance sets all four sides.
  std::uint32_t x0 = actual.width;
  std::uint32_t y0 = actual.height;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  // Both images are indexed with the same offset, so they must be of equal size; matches_golden
  // checks that before the call.
  for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
    int pixel_worst = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      pixel_worst =
          std::max(pixel_worst, std::abs(int{actual.rgba[i + c]} - int{expected.rgba[i + c]}));
    }
    result.worst = std::max(result.worst, pixel_worst);
    // A difference equal to the tolerance still passes.
    const bool beyond = pixel_worst > region.tolerance.channel;
    // Differences are shown eight times as strong: 10 appears as 80, and 32 or more as 255. Pixels
    // within the tolerance come out grey, those beyond it red.
    const auto shown = static_cast<std::uint8_t>(std::min(255, pixel_worst * 8));
    result.difference.rgba[i] = shown;
    result.difference.rgba[i + 1] = beyond ? 0 : shown;
    result.difference.rgba[i + 2] = beyond ? 0 : shown;
    // Always opaque, so that a difference in alpha alone is visible too.
    result.difference.rgba[i + 3] = 255;
    if (!beyond) continue;
    ++result.beyond;
    const auto x = static_cast<std::uint32_t>(i / 4 % actual.width);
    const auto y = static_cast<std::uint32_t>(i / 4 / actual.width);
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    // The right and bottom edges are exclusive, which makes x1 - x0 the width even for a single
    // pixel.
    x1 = std::max(x1, x + 1);
    y1 = std::max(y1, y + 1);
  }
  if (result.beyond > 0) {
    // Converts back to the frame's pixels: with the region at x = 100, scale 4 and shrunk columns
    // 3 and 4, the box starts at 112 and is 8 wide.
    result.differing = {rect.x + x0 * region.scale, rect.y + y0 * region.scale,
                        (x1 - x0) * region.scale, (y1 - y0) * region.scale};
  }
  return result;
}

// Only the exact value "1" switches to rewriting; "true" or an empty value still compares.
bool updating() {
  const char* update = std::getenv("TESSARINE_UPDATE_GOLDEN");
  return update != nullptr && std::string_view(update) == "1";
}

// Rewrites the goldens of `regions` and removes those of `golden` that no region has any more.
::testing::AssertionResult rewrite(const RgbaImage& actual, std::string_view golden,
                                   const std::vector<GoldenRegion>& regions) {
  std::set<std::string> kept;
  for (const GoldenRegion& region : regions) {
    const std::filesystem::path path = golden_dir() / file_name(golden, region);
    // The same shrink as in matches_golden, so the stored picture has the size that a later
    // comparison expects.
    if (!write_png(path, shrink(actual, region.rect, region.scale))) {
      return ::testing::AssertionFailure() << "cannot write the golden " << path;
    }
    kept.insert(path.filename().string());
  }
  // The dot keeps "menu" from removing the files of "menu2".
  const std::string prefix = std::string(golden) + ".";
  for (const auto& entry : std::filesystem::directory_iterator(golden_dir())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".png") && !kept.contains(name)) {
      std::filesystem::remove(entry.path());
    }
  }
  return ::testing::AssertionSuccess() << "goldens rewritten";
}

}  // namespace

GoldenRegion whole_frame(Tolerance tolerance, std::uint32_t scale) {
  // The empty rectangle is what whole() later turns into the full image.
  return {"frame", {}, scale, tolerance};
}

// Averages each scale x scale block into one pixel, working on the stored bytes without undoing
// any sRGB encoding. The scale must not be zero and the rectangle must lie inside the image;
// matches_golden has unusable() check both first.
RgbaImage shrink(const RgbaImage& image, PixelRect rect, std::uint32_t scale) {
  rect = whole(image, rect);
  RgbaImage out{rect.width / scale, rect.height / scale, {}};
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  const std::uint32_t count = scale * scale;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      std::array<std::uint32_t, 4> sum{};
      for (std::uint32_t dy = 0; dy < scale; ++dy) {
        const std::size_t row = std::size_t{rect.y + y * scale + dy} * image.width;
        for (std::uint32_t dx = 0; dx < scale; ++dx) {
          const std::size_t at = (row + rect.x + x * scale + dx) * 4;
          for (std::size_t c = 0; c < 4; ++c) sum[c] += image.rgba[at + c];
        }
      }
      const std::size_t to = (std::size_t{y} * out.width + x) * 4;
      for (std::size_t c = 0; c < 4; ++c) {
        // Adding half the count rounds to nearest: 10, 10, 11 and 11 sum to 42, and (42 + 2) / 4
        // is 11 where plain division would give 10.
        out.rgba[to + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
      }
    }
  }
  return out;
}

bool write_png(const std::filesystem::path& path, const RgbaImage& image) {
  // One pixel that is not fully opaque makes the whole file RGBA. Otherwise alpha is dropped, and
  // load() restores it as 255.
  bool opaque = true;
  for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  const std::size_t pixel = opaque ? 3 : 4;
  std::vector<std::uint8_t> pixels;
  if (opaque) {
    pixels.reserve(image.rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      pixels.insert(pixels.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                    image.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
  } else {
    pixels = image.rgba;
  }
  const auto data = deflated(filtered_rows(pixels, image.width, image.height, pixel));
  if (!data) return false;
  std::vector<std::uint8_t> header;
  put_u32(header, image.width);
  put_u32(header, image.height);
  constexpr std::uint8_t k_bit_depth = 8;
  constexpr std::uint8_t k_rgb = 2;
  constexpr std::uint8_t k_rgba = 6;
  // Depth and colour type, then deflate, adaptive filtering and no interlacing (all zero).
  header.insert(header.end(), {k_bit_depth, opaque ? k_rgb : k_rgba, 0, 0, 0});
  std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", *data);
  put_chunk(file, "IEND", {});
  // The error is not looked at here: if the directory is missing, the file does not open and the
  // stream's state makes the function return false.
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

::testing::AssertionResult matches_golden(const RgbaImage& actual, std::string_view golden,
                                          const std::vector<GoldenRegion>& regions) {
  // All regions are checked before any file is touched, so a bad region cannot leave the goldens
  // half rewritten. Two regions with one name would share one file.
  std::set<std::string_view> names;
  for (const GoldenRegion& region : regions) {
    if (const auto why = unusable(actual, region)) return ::testing::AssertionFailure() << *why;
    if (!names.insert(region.name).second) {
      return ::testing::AssertionFailure() << "two regions are named " << region.name;
    }
  }
  if (updating()) return rewrite(actual, golden, regions);
  // Failures are gathered over all regions instead of stopping at the first, so one run reports
  // each region that differs.
  std::ostringstream failures;
  for (const GoldenRegion& region : regions) {
    const std::filesystem::path path = golden_dir() / file_name(golden, region);
    const PixelRect rect = whole(actual, region.rect);
    const RgbaImage compared = shrink(actual, rect, region.scale);
    const std::optional<RgbaImage> expected = load(path);
    if (!expected) {
      failures << "\nno golden at " << path << " (TESSARINE_UPDATE_GOLDEN=1 writes it)";
      continue;
    }
    // compare() reads the golden at the frame's offsets, so a golden of another size has to be
    // turned away here.
    if (expected->width != compared.width || expected->height != compared.height) {
      failures << "\n"
               << region.name << ": the golden is " << expected->width << " x " << expected->height
               << ", the region " << compared.width << " x " << compared.height;
      continue;
    }
    const RegionResult result = compare(compared, *expected, region, rect);
    // A few pixels may exceed the channel tolerance, up to `outliers`; such a region passes and
    // writes no pictures.
    if (result.beyond <= region.tolerance.outliers) continue;
    // The failing region at full size: the frame's pixels, the golden and the differences
    // enlarged to cover them.
    const std::filesystem::path out = std::filesystem::current_path() / "golden-failures";
    const std::filesystem::path actual_path = out / file_name(golden, region, "actual");
    const std::filesystem::path expected_path = out / file_name(golden, region, "expected");
    const std::filesystem::path diff_path = out / file_name(golden, region, "diff");
    // Scale 1 only cuts the region out, so this picture keeps detail that the averaged comparison
    // does not see.
    write_png(actual_path, shrink(actual, rect, 1));
    write_png(expected_path, enlarge(*expected, region.scale));
    write_png(diff_path, enlarge(result.difference, region.scale));
    // The ends printed from this box are exclusive: columns 112 to 120 means 112 up to and
    // including 119.
    const PixelRect& box = result.differing;
    failures << "\n"
             << region.name << " (" << rect.width << " x " << rect.height << " at " << rect.x
             << ", " << rect.y << ", scale " << region.scale << "): " << result.beyond
             << " pixels differ by more than " << region.tolerance.channel << " (at worst "
             << result.worst << "; " << region.tolerance.outliers << " allowed), within columns "
             << box.x << " to " << box.x + box.width << " and rows " << box.y << " to "
             << box.y + box.height << "; actual " << actual_path << ", golden " << expected_path
             << ", differences " << diff_path;
  }
  if (failures.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << golden << " differs:" << failures.str();
}

}  // namespace tessarine::gpu::test_support
