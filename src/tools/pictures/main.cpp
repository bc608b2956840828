// The picture generator, run by the build: paints every picture of the catalog, builds its mip
// chain per cell, compresses it, and writes <name>.ktx.lz4 for each into the output folder, with
// contact-sheet.png beside them. Pictures and the work inside each (cells, rows of blocks) run
// in parallel. A file whose bytes did not change is left untouched, so nothing that embeds it
// is rebuilt. Any picture that does not come out as the catalog says fails the run, naming it.
//
//   tessarine_draw_pictures OUTPUT_DIR [--cache DIR] [--only NAME,...] [--preview DIR] [--times]
//                           [--threads N]
//
// --cache names a folder, keyed by the build from what the pictures are made of, that build
// trees share: when it holds the files they are copied from it instead of painted, otherwise
// they are painted and left there for the next tree. --only makes just the named pictures (and no
// contact sheet); --preview writes each picture's largest level of at most 2048 pixels as a PNG for
// close inspection; --times reports the time each picture took, step by step; --threads caps the
// worker threads (default: all cores). Build host.
#include <fmt/format.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_for_each.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contact_sheet.hpp"
#include "encode.hpp"
#include "mipmaps.hpp"
#include "painters.hpp"

namespace tessarine::pictures {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t k_preview_side = 2048;

struct Options {
  fs::path output;
  std::optional<fs::path> cache;
  std::vector<std::string> only;
  std::optional<fs::path> preview;
  bool times = false;
  int threads = 0;  // 0: as many as there are cores
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: tessarine_draw_pictures OUTPUT_DIR [--cache DIR] [--only NAME,...] "
               "[--preview DIR] [--times] [--threads N]\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--only" && i + 1 < argc) {
      std::string_view list = argv[++i];
      while (!list.empty()) {
        const std::size_t comma = list.find(',');
        options.only.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
      }
    } else if (arg == "--cache" && i + 1 < argc) {
      options.cache = argv[++i];
    } else if (arg == "--preview" && i + 1 < argc) {
      options.preview = argv[++i];
    } else if (arg == "--threads" && i + 1 < argc) {
      options.threads = std::atoi(argv[++i]);
    } else if (arg == "--times") {
      options.times = true;
    } else if (!arg.starts_with("--") && options.output.empty()) {
      options.output = arg;
    } else {
      usage();
    }
  }
  if (options.output.empty()) usage();
  return options;
}

// The picture's level 0, painted.
Image paint(const PictureInfo& picture) {
  const Art art = art_for(picture.id);
  if (art.flat) return art.flat(picture);
  const SheetGeometry& g = picture.geometry;
  Image image(picture.width, picture.height);
  const std::uint32_t cell_w = picture.width / g.cols;
  const std::uint32_t cell_h = picture.height / g.rows;
  tbb::parallel_for(0U, std::uint32_t{g.rows} * g.cols, [&](std::uint32_t index) {
    Cell cell;
    cell.picture = &picture;
    cell.row = index / g.cols;
    cell.col = index % g.cols;
    cell.index = index;
    cell.width = cell_w;
    cell.height = cell_h;
    cell.flipped = g.flipped(cell.row);
    Canvas canvas(static_cast<int>(cell_w), static_cast<int>(cell_h));
    cell.apply(canvas.cr());
    art.cell(canvas, cell);
    canvas.copy_into(image, cell.col * cell_w, cell.row * cell_h);
  });
  return image;
}

// The bytes of a file; none when it cannot be read.
std::optional<std::vector<std::byte>> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> out(bytes.size());
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

// The files a complete run leaves: every picture and the contact sheet.
std::vector<std::string> output_names() {
  std::vector<std::string> names;
  for (const PictureInfo& picture : k_pictures)
    names.push_back(std::string(picture.name) + ".ktx.lz4");
  names.emplace_back("contact-sheet.png");
  return names;
}

// Writes `bytes` to `path` unless the file already holds exactly them.
bool write_if_changed(const fs::path& path, const std::vector<std::byte>& bytes) {
  std::error_code error;
  if (fs::file_size(path, error) == bytes.size() && !error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (old.size() == bytes.size() &&
        std::equal(old.begin(), old.end(), reinterpret_cast<const char*>(bytes.data()))) {
      return true;
    }
  }
  const fs::path temporary = fs::path(path).concat(".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  fs::rename(temporary, path, error);
  return !error;
}

struct Outcome {
  std::size_t frame_bytes = 0;
  // Seconds spent painting, making the mip chain, compressing blocks, framing and writing.
  std::array<double, 4> steps{};
  std::string failure;
};

double since(Clock::time_point& mark) {
  const auto now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

Outcome make_picture(const PictureInfo& picture, const Options& options, Thumbnail& thumbnail) {
  auto mark = Clock::now();
  Outcome outcome;
  Image base = paint(picture);
  outcome.steps[0] = since(mark);
  if (base.width != picture.width || base.height != picture.height) {
    outcome.failure = fmt::format("painted {} x {}, the table says {} x {}", base.width,
                                  base.height, picture.width, picture.height);
    return outcome;
  }
  const std::vector<Image> levels =
      build_mipmaps(std::move(base), picture.geometry.rows, picture.geometry.cols);
  outcome.steps[1] = since(mark);
  std::vector<std::vector<std::byte>> blocks(levels.size());
  tbb::parallel_for(std::size_t{0}, levels.size(),
                    [&](std::size_t i) { blocks[i] = compress_level(levels[i], picture.format); });
  outcome.steps[2] = since(mark);
  const std::vector<std::byte> file =
      ktx_file(picture.width, picture.height, picture.format, blocks);
  if (std::string problem = check_ktx(picture, file); !problem.empty()) {
    outcome.failure = std::move(problem);
    return outcome;
  }
  const std::vector<std::byte> frame = lz4_frame(file);
  outcome.frame_bytes = frame.size();
  const fs::path path = options.output / (std::string(picture.name) + ".ktx.lz4");
  if (!write_if_changed(path, frame)) outcome.failure = "cannot write " + path.string();
  thumbnail.picture = &picture;
  thumbnail.image = thumbnail_level(levels, k_thumbnail_side);
  if (options.preview) {
    (void)write_png(thumbnail_level(levels, k_preview_side),
                    *options.preview / (std::string(picture.name) + ".png"));
  }
  outcome.steps[3] = since(mark);
  return outcome;
}

}  // namespace
}  // namespace tessarine::pictures

int main(int argc, char** argv) {
  using namespace tessarine::pictures;
  const Options options = parse(argc, argv);
  const auto start = Clock::now();
  std::error_code error;
  fs::create_directories(options.output, error);
  // A cache of an earlier run with the same sources serves this one.
  const fs::path complete = options.cache ? *options.cache / "complete" : fs::path();
  if (options.cache && options.only.empty() && fs::exists(complete, error)) {
    for (const std::string& name : output_names()) {
      const auto bytes = read_file(*options.cache / name);
      if (!bytes || !write_if_changed(options.output / name, *bytes)) {
        std::fprintf(stderr, "tessarine_draw_pictures: cannot copy %s from the cache\n",
                     name.c_str());
        return 1;
      }
    }
    std::printf("%zu pictures copied from %s\n", k_pictures.size(), options.cache->c_str());
    return 0;
  }
  std::optional<tbb::global_control> threads;
  if (options.threads > 0) {
    threads.emplace(tbb::global_control::max_allowed_parallelism,
                    static_cast<std::size_t>(options.threads));
  }
  if (options.preview) fs::create_directories(*options.preview, error);

  std::vector<const PictureInfo*> chosen;
  for (const PictureInfo& picture : k_pictures) {
    if (options.only.empty() ||
        std::ranges::find(options.only, picture.name) != options.only.end()) {
      chosen.push_back(&picture);
    }
  }
  if (chosen.size() != (options.only.empty() ? k_pictures.size() : options.only.size())) {
    std::fprintf(stderr, "tessarine_draw_pictures: --only names a picture the catalog lacks\n");
    return 2;
  }
  // The largest first, so that the last pictures to finish are small ones.
  std::vector<std::size_t> order(chosen.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    return std::size_t{chosen[a]->width} * chosen[a]->height >
           std::size_t{chosen[b]->width} * chosen[b]->height;
  });

  std::vector<Outcome> outcomes(chosen.size());
  std::vector<Thumbnail> thumbnails(chosen.size());
  tbb::parallel_for_each(order.begin(), order.end(), [&](std::size_t i) {
    outcomes[i] = make_picture(*chosen[i], options, thumbnails[i]);
  });

  bool failed = false;
  std::size_t total = 0;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (!outcomes[i].failure.empty()) {
      std::fprintf(stderr, "picture %s: %s\n", std::string(chosen[i]->name).c_str(),
                   outcomes[i].failure.c_str());
      failed = true;
    }
    total += outcomes[i].frame_bytes;
    if (options.times) {
      const auto& s = outcomes[i].steps;
      std::printf("%-24s %9zu bytes  paint %6.2f  mips %5.2f  blocks %5.2f  frame %5.2f s\n",
                  std::string(chosen[i]->name).c_str(), outcomes[i].frame_bytes, s[0], s[1], s[2],
                  s[3]);
    }
  }
  if (failed) return 1;
  if (options.only.empty() &&
      !write_contact_sheet(thumbnails, options.output / "contact-sheet.png")) {
    std::fprintf(stderr, "tessarine_draw_pictures: cannot write the contact sheet\n");
    return 1;
  }
  std::printf("%zu pictures, %zu bytes, %.1f s\n", chosen.size(), total,
              std::chrono::duration<double>(Clock::now() - start).count());
  if (options.cache && options.only.empty()) {
    // Filled beside the cache's place and moved there whole, so that trees building at the same
    // time never see a half-filled cache; a tree that lost the race leaves its copy.
    const fs::path staging =
        fs::path(*options.cache).concat(".partial-" + std::to_string(::getpid()));
    fs::create_directories(staging, error);
    bool filled = !error;
    for (const std::string& name : output_names()) {
      if (!filled) break;
      const auto bytes = read_file(options.output / name);
      filled = bytes && write_if_changed(staging / name, *bytes);
    }
    if (filled) filled = write_if_changed(staging / "complete", {});
    if (filled) fs::rename(staging, *options.cache, error);
    if (!filled || error) fs::remove_all(staging, error);
    // Caches of other keys go: their sources changed since, or another compiler painted them.
    // Only folders this tool filled (they hold its "complete" mark) go; anything else beside the
    // cache is left alone.
    for (const auto& entry : fs::directory_iterator(options.cache->parent_path(), error)) {
      const std::string name = entry.path().filename().string();
      if (entry.path() != *options.cache && name.find(".partial-") == std::string::npos &&
          entry.is_directory(error) && fs::exists(entry.path() / "complete", error)) {
        fs::remove_all(entry.path(), error);
      }
    }
  }
  return 0;
}
