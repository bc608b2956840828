// What the embedded pictures show, read from the level the game uploads first (level 0,
// decoded from its blocks): no art is cut off by the edge of its cell, except where the catalog
// says the edge joins a neighbour; the facility's scene, composed as the window shows it through
// the view's own layout at several window shapes, has stars up to the window's top, a night sky
// that repeats at no distance and a lid that ends nowhere in the window. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "draw/image_fit.hpp"
#include "gpu/s3tc.hpp"
#include "picture_catalog.hpp"
#include "picture_index.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/markup/demo_camera.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "views/screens/facility_frame_layout.hpp"
#include "views/screens/facility_view.hpp"
#include "views/world/tile_rules.hpp"

namespace tessarine::pictures {
namespace {

// Alpha above this is art: a clear texel stays below it after block compression.
constexpr std::uint8_t k_visible_alpha = 16;
// The facility map's rows of open sky, above the headframe's warning light.
constexpr std::uint32_t k_sky_top = 40;
constexpr std::uint32_t k_sky_bottom = 360;
static_assert(k_sky_top % 4 == 0 && k_sky_bottom % 4 == 0, "whole rows of blocks");
// The horizontal distances at which the sky must not repeat, and how alike it may be there.
constexpr std::uint32_t k_shortest_lag = 32;
constexpr std::uint32_t k_longest_lag = 1024;
constexpr double k_most_alike = 0.3;

// Decoded texels: RGBA bytes, rows from the top.
struct Pixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::byte> rgba;

  [[nodiscard]] std::uint8_t channel(std::uint32_t x, std::uint32_t y, int c) const {
    return std::to_integer<std::uint8_t>(rgba[(std::size_t{y} * width + x) * 4 + c]);
  }
};

// A picture's level 0 as its compressed blocks, decoded a strip of blocks at a time: the
// checks read a few rows and columns of the large sheets, not all of their texels.
class Level {
 public:
  explicit Level(const PictureInfo& picture)
      : width_(picture.width),
        height_(picture.height),
        format_(picture.format == PictureFormat::Dxt1 ? gpu::Format::Bc1RgbaSrgb
                                                      : gpu::Format::Bc3RgbaSrgb),
        block_bytes_(picture.format == PictureFormat::Dxt1 ? 8 : 16) {
    auto image = compute::common::open_embedded_image(picture_bytes(picture.id));
    if (!image) {
      ADD_FAILURE() << image.error().message;
      return;
    }
    auto level = image->read_level();
    if (!level || !*level) {
      ADD_FAILURE() << "no level 0";
      return;
    }
    blocks_ = std::move(**level);
  }

  [[nodiscard]] bool empty() const { return blocks_.empty(); }

  // Texel rows [4 * first, 4 * (first + count)), clipped to the picture.
  [[nodiscard]] Pixels block_rows(std::uint32_t first, std::uint32_t count) const {
    const std::uint32_t top = first * 4;
    const std::uint32_t height = std::min(count * 4, height_ - top);
    const std::size_t row_bytes = std::size_t{across()} * block_bytes_;
    const std::span<const std::byte> strip(blocks_.data() + first * row_bytes,
                                           std::size_t{(height + 3) / 4} * row_bytes);
    return {width_, height, gpu::decode_s3tc(format_, width_, height, strip)};
  }

  // The four texel columns from 4 * column (fewer at the right edge), every row.
  [[nodiscard]] Pixels block_column(std::uint32_t column) const {
    const std::uint32_t width = std::min(4U, width_ - column * 4);
    std::vector<std::byte> strip;
    for (std::uint32_t row = 0; row < (height_ + 3) / 4; ++row) {
      const auto at = blocks_.begin() + static_cast<std::ptrdiff_t>(
                                            (std::size_t{row} * across() + column) * block_bytes_);
      strip.insert(strip.end(), at, at + static_cast<std::ptrdiff_t>(block_bytes_));
    }
    return {width, height_, gpu::decode_s3tc(format_, width, height_, strip)};
  }

 private:
  [[nodiscard]] std::uint32_t across() const { return (width_ + 3) / 4; }

  std::uint32_t width_;
  std::uint32_t height_;
  gpu::Format format_;
  std::size_t block_bytes_;
  compute::common::LevelBytes blocks_;
};

// Whether texel (x, y) of a decoded strip shows art.
std::uint32_t art(const Pixels& strip, std::uint32_t x, std::uint32_t y) {
  return strip.channel(x, y, 3) > k_visible_alpha ? 1U : 0U;
}

// The texels of a cell's edges that show art, per edge in k_edge_* order (top, bottom, left,
// right as drawn).
std::array<std::uint32_t, 4> art_on_edges(const Level& level, const PictureInfo& picture,
                                          std::uint32_t row, std::uint32_t col) {
  const SheetGeometry& grid = picture.geometry;
  const std::uint32_t w = picture.width / grid.cols;
  const std::uint32_t h = picture.height / grid.rows;
  const std::uint32_t x0 = col * w;
  // A row stored upside down shows its last stored row at the top.
  const std::uint32_t first_row = row * h;
  const std::uint32_t last_row = first_row + h - 1;
  const std::uint32_t drawn_top = grid.flipped(row) ? last_row : first_row;
  const std::uint32_t drawn_bottom = grid.flipped(row) ? first_row : last_row;
  std::array<std::uint32_t, 4> count{};
  for (const auto& [edge, y] : {std::pair{0, drawn_top}, std::pair{1, drawn_bottom}}) {
    const Pixels strip = level.block_rows(y / 4, 1);
    for (std::uint32_t x = x0; x < x0 + w; ++x) count[edge] += art(strip, x, y % 4);
  }
  for (const auto& [edge, x] : {std::pair{2, x0}, std::pair{3, x0 + w - 1}}) {
    const Pixels strip = level.block_column(x / 4);
    for (std::uint32_t y = first_row; y <= last_row; ++y) count[edge] += art(strip, x % 4, y);
  }
  return count;
}

// Every picture with alpha, cell by cell: art reaches only the edges the catalog joins. A frame
// cut at its cell's edge shows the cut on screen (a foot, a hand, a beam ending in a line) and
// bleeds into the next cell at small mip levels.
TEST(PictureContent, ArtStaysInsideItsCellsExceptAtJoinedEdges) {
  constexpr const char* k_edge_names[4] = {"top", "bottom", "left", "right"};
  for (const PictureInfo& picture : k_pictures) {
    if (picture.format != PictureFormat::Dxt5) continue;  // DXT1 pictures are opaque
    SCOPED_TRACE(std::string(picture.name));
    const Level level(picture);
    if (level.empty()) continue;
    const SheetGeometry& grid = picture.geometry;
    std::uint32_t cut_cells = 0;
    std::string first_cuts;
    for (std::uint32_t row = 0; row < grid.rows; ++row) {
      for (std::uint32_t col = 0; col < grid.cols; ++col) {
        const std::array<std::uint32_t, 4> edges = art_on_edges(level, picture, row, col);
        std::string cuts;
        for (std::size_t e = 0; e < edges.size(); ++e) {
          if (edges[e] == 0 || (grid.joined_edges >> e & 1U) != 0) continue;
          cuts += ' ';
          cuts += std::to_string(edges[e]) + " texels on the " + k_edge_names[e];
        }
        if (cuts.empty()) continue;
        if (++cut_cells <= 4) {
          first_cuts +=
              "\n  row " + std::to_string(row) + " column " + std::to_string(col) + ":" + cuts;
        }
      }
    }
    EXPECT_EQ(cut_cells, 0U) << "cells whose art is cut by an edge, the first:" << first_cuts;
  }
}

// The normalised horizontal autocorrelation of rows of luminance, each row taken about its own
// mean, at every lag from 0 to `longest` (0 where no two values lie that far apart).
std::vector<double> autocorrelation(const std::vector<std::vector<double>>& rows,
                                    std::uint32_t longest) {
  std::vector<double> product(longest + 1);
  std::vector<double> energy_left(longest + 1);
  std::vector<double> energy_right(longest + 1);
  for (std::vector<double> row : rows) {
    const std::size_t n = row.size();
    const double mean = std::accumulate(row.begin(), row.end(), 0.0) / static_cast<double>(n);
    // The energy of the row's first n values, for the two overlapping parts at each lag.
    std::vector<double> energy(n + 1);
    for (std::size_t x = 0; x < n; ++x) {
      row[x] -= mean;
      energy[x + 1] = energy[x] + row[x] * row[x];
    }
    for (std::uint32_t lag = 0; lag <= longest && lag < n; ++lag) {
      double p = 0;
      for (std::size_t x = 0; x + lag < n; ++x) p += row[x] * row[x + lag];
      product[lag] += p;
      energy_left[lag] += energy[n - lag];
      energy_right[lag] += energy[n] - energy[lag];
    }
  }
  std::vector<double> correlation(longest + 1);
  for (std::uint32_t lag = 0; lag <= longest; ++lag) {
    const double energy = std::sqrt(energy_left[lag] * energy_right[lag]);
    correlation[lag] = energy > 0 ? product[lag] / energy : 0.0;
  }
  return correlation;
}

// The same over rows [top, bottom) of a picture.
std::vector<double> horizontal_autocorrelation(const Pixels& pixels, std::uint32_t top,
                                               std::uint32_t bottom, std::uint32_t longest) {
  std::vector<std::vector<double>> rows;
  for (std::uint32_t y = top; y < bottom; ++y) {
    std::vector<double>& row = rows.emplace_back(pixels.width);
    for (std::uint32_t x = 0; x < pixels.width; ++x) {
      row[x] = 0.2126 * pixels.channel(x, y, 0) + 0.7152 * pixels.channel(x, y, 1) +
               0.0722 * pixels.channel(x, y, 2);
    }
  }
  return autocorrelation(rows, longest);
}

// The measure on a made-up sky: stars repeating every 256 pixels are found, scattered ones not.
TEST(PictureContent, AutocorrelationFindsARepeatingStarField) {
  for (const bool repeating : {true, false}) {
    Pixels sky{2048, 64, std::vector<std::byte>(std::size_t{2048} * 64 * 4, std::byte{20})};
    std::uint32_t seed = 7;
    for (int star = 0; star < 120; ++star) {
      seed = seed * 1664525U + 1013904223U;
      const std::uint32_t x = repeating ? (seed >> 8) % 256 : (seed >> 8) % 2048;
      const std::uint32_t y = (seed >> 20) % 64;
      for (std::uint32_t at = x; at < 2048; at += repeating ? 256 : 2048) {
        for (int c = 0; c < 3; ++c) sky.rgba[(std::size_t{y} * 2048 + at) * 4 + c] = std::byte{230};
      }
    }
    const std::vector<double> r = horizontal_autocorrelation(sky, 0, 64, k_longest_lag);
    const double peak = *std::max_element(r.begin() + k_shortest_lag, r.end());
    if (repeating) {
      EXPECT_GT(r[256], 0.7);
    } else {
      EXPECT_LT(peak, 0.1);
    }
  }
}

// ---- The facility screen as the window shows it -------------------------------------------------

// A picture decoded whole, sampled as the view's sampler does: nearest or bilinear between texel
// centres, beyond the edges clamped, repeated or mirrored.
class Texture {
 public:
  Texture(PictureId id, gpu::Wrap wrap, gpu::Filter filter) : wrap_(wrap), filter_(filter) {
    const PictureInfo& info = picture_info(id);
    const Level level(info);
    pixels_ = level.block_rows(0, (info.height + 3) / 4);
  }

  [[nodiscard]] std::uint32_t width() const { return pixels_.width; }
  [[nodiscard]] std::uint32_t height() const { return pixels_.height; }

  // The colour at texture coordinates (u, v), v down from the top row: RGBA in 0..255.
  [[nodiscard]] std::array<float, 4> sample(float u, float v) const {
    const float x = u * static_cast<float>(pixels_.width);
    const float y = v * static_cast<float>(pixels_.height);
    if (filter_ == gpu::Filter::Nearest) {
      return texel(static_cast<std::int64_t>(std::floor(x)),
                   static_cast<std::int64_t>(std::floor(y)));
    }
    const float fx = x - 0.5F;
    const float fy = y - 0.5F;
    const auto x0 = static_cast<std::int64_t>(std::floor(fx));
    const auto y0 = static_cast<std::int64_t>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    std::array<float, 4> out{};
    const std::array<float, 4> a = texel(x0, y0);
    const std::array<float, 4> b = texel(x0 + 1, y0);
    const std::array<float, 4> c = texel(x0, y0 + 1);
    const std::array<float, 4> d = texel(x0 + 1, y0 + 1);
    for (std::size_t i = 0; i < 4; ++i) {
      out[i] = (a[i] * (1 - tx) + b[i] * tx) * (1 - ty) + (c[i] * (1 - tx) + d[i] * tx) * ty;
    }
    return out;
  }

 private:
  [[nodiscard]] std::int64_t wrap(std::int64_t i, std::int64_t n) const {
    switch (wrap_) {
      case gpu::Wrap::Repeat:
        return ((i % n) + n) % n;
      case gpu::Wrap::Mirror: {
        const std::int64_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
        return m < n ? m : 2 * n - 1 - m;
      }
      default:
        return std::clamp<std::int64_t>(i, 0, n - 1);
    }
  }

  [[nodiscard]] std::array<float, 4> texel(std::int64_t x, std::int64_t y) const {
    const auto tx = static_cast<std::uint32_t>(wrap(x, pixels_.width));
    const auto ty = static_cast<std::uint32_t>(wrap(y, pixels_.height));
    return {static_cast<float>(pixels_.channel(tx, ty, 0)),
            static_cast<float>(pixels_.channel(tx, ty, 1)),
            static_cast<float>(pixels_.channel(tx, ty, 2)),
            static_cast<float>(pixels_.channel(tx, ty, 3))};
  }

  gpu::Wrap wrap_;
  gpu::Filter filter_;
  Pixels pixels_;
};

// A window's pixels as the facility's map layers paint them, RGB in 0..255, rows from the top;
// only rows [first, last) are painted.
struct Screen {
  int width = 0;
  int height = 0;
  int first = 0;
  int last = 0;
  std::vector<std::array<float, 3>> rgb;

  Screen(int w, int h, int first_row, int last_row)
      : width(w), height(h), first(first_row), last(last_row), rgb(std::size_t(w) * h) {}

  [[nodiscard]] float luminance(int x, int y) const {
    const auto& c = rgb[std::size_t(y) * width + x];
    return 0.2126F * c[0] + 0.7152F * c[1] + 0.0722F * c[2];
  }

  // The pixel columns and rows a device rectangle covers (pixel centres inside it).
  [[nodiscard]] std::array<int, 4> pixels_of(const compute::common::GlRect& rect) const {
    const auto column = [&](float x) {
      return static_cast<int>(std::ceil((x + 1.0F) * 0.5F * static_cast<float>(width) - 0.5F));
    };
    const auto row = [&](float y) {
      return static_cast<int>(std::ceil((1.0F - y) * 0.5F * static_cast<float>(height) - 0.5F));
    };
    return {std::max(column(rect.left), 0), std::max(row(rect.top), first),
            std::min(column(rect.right), width), std::min(row(rect.bottom), last)};
  }

  // Paints `texture` where `placement` puts it, as the image brush maps it, blended by its
  // alpha.
  void draw(const Texture& texture, const views::screens::PicturePlacement& placement) {
    const compute::common::GlRect& rect = placement.rect;
    const draw::ImageFit& fit = placement.fit;
    const float target_w = std::abs(rect.right - rect.left) * static_cast<float>(width) * 0.5F;
    const float target_h = std::abs(rect.bottom - rect.top) * static_cast<float>(height) * 0.5F;
    const std::array<float, 4> tex =
        fit.tex_rect(target_w, target_h, texture.width(), texture.height());
    const auto [x0, y0, x1, y1] = pixels_of(rect);
    for (int y = y0; y < y1; ++y) {
      const float dy = 1.0F - (static_cast<float>(y) + 0.5F) * 2.0F / static_cast<float>(height);
      const float ty = (dy - rect.top) / (rect.bottom - rect.top);
      const float v = tex[1] + (tex[3] - tex[1]) * ty;
      for (int x = x0; x < x1; ++x) {
        const float dx = (static_cast<float>(x) + 0.5F) * 2.0F / static_cast<float>(width) - 1.0F;
        const float tx = (dx - rect.left) / (rect.right - rect.left);
        const std::array<float, 4> c = texture.sample(tex[0] + (tex[2] - tex[0]) * tx, v);
        const float a = c[3] / 255.0F;
        auto& out = rgb[std::size_t(y) * width + x];
        for (std::size_t i = 0; i < 3; ++i) out[i] = out[i] * (1 - a) + c[i] * a;
      }
    }
  }

  void fill(const compute::common::GlRect& rect, std::array<float, 3> colour) {
    const auto [x0, y0, x1, y1] = pixels_of(rect);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) rgb[std::size_t(y) * width + x] = colour;
    }
  }
};

// The facility's pictures, decoded once, with the samplers the view gives them.
struct FacilityTextures {
  static constexpr gpu::Wrap k_scene = views::screens::k_facility_scene_wrap;
  Texture map{PictureId::FacilityMap, gpu::Wrap::Clamp, gpu::Filter::Bilinear};
  Texture cover{PictureId::FacilityCover, k_scene, gpu::Filter::Bilinear};
  Texture left{PictureId::FacilityStripLeft, k_scene, gpu::Filter::Bilinear};
  Texture right{PictureId::FacilityStripRight, k_scene, gpu::Filter::Bilinear};
  Texture sky{PictureId::FacilitySky, k_scene, gpu::Filter::Bilinear};
};

const FacilityTextures& facility_textures() {
  static const FacilityTextures textures;
  return textures;
}

views::screens::PictureSize size_of(PictureId id) {
  const PictureInfo& info = picture_info(id);
  return {static_cast<float>(info.width), static_cast<float>(info.height)};
}

// The map's layers of the facility screen in a window of `width` x `height`, `revealed` nodes
// shown, scrolled to the top or, given `ground`, so that the ground line lies at that device y:
// laid out by the view's own layout over the game's state, and rows [first, last) painted as the
// view paints them (all rows when `last` is 0).
struct FacilityShot {
  Screen screen;
  views::screens::FacilityFrame frame;
};

FacilityShot facility_screen(int width, int height, std::uint64_t revealed,
                             std::optional<float> ground = std::nullopt, int first = 0,
                             int last = 0) {
  namespace vs = views::screens;
  compute::State state =
      compute::State::create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                             compute::Fullscreen::no);
  state.apply_style();
  state.title->showing = false;
  compute::facility::Facility& facility = *state.facility;
  facility.viewing = true;
  facility.unveiled = revealed;
  facility.unveil = compute::facility::Tween::fixed(static_cast<float>(revealed));
  facility.scroll = compute::facility::Tween::fixed(ground ? *ground - facility.ground_y : 0.0F);
  const compute::State snapshot = state.snapshot();
  vs::FacilityFrameInputs in;
  in.window = {static_cast<float>(width), static_cast<float>(height)};
  in.pictures.map = size_of(PictureId::FacilityMap);
  in.pictures.cover = size_of(PictureId::FacilityCover);
  in.pictures.sky = size_of(PictureId::FacilitySky);
  in.pictures.mask = size_of(PictureId::FacilitySnowMask);
  compute::font::FixedPitchMeasurer measurer(5);
  vs::FacilityFrame frame;
  vs::lay_out_facility_frame(vs::facility_scene(snapshot, *snapshot.facility), in, measurer, frame);

  // In the view's order; the lid lies in front of the others.
  const FacilityTextures& textures = facility_textures();
  Screen screen(width, height, first, last == 0 ? height : last);
  screen.draw(textures.map, frame.map);
  if (frame.strips) {
    screen.draw(textures.left, frame.strips->left);
    screen.draw(textures.right, frame.strips->right);
  }
  if (frame.sky) screen.draw(textures.sky, *frame.sky);
  if (frame.cover) {
    screen.fill(frame.cover->black, {0.0F, 0.0F, 0.0F});
    screen.draw(textures.cover, frame.cover->cover);
  }
  return {std::move(screen), std::move(frame)};
}

// A star: a pixel this much brighter than the median of its row.
constexpr float k_star_contrast = 24.0F;

// The share of star pixels in each band of `band_rows` rows from the window's top down to
// `bottom` (a row).
std::vector<double> star_cover(const Screen& screen, int bottom, int band_rows) {
  std::vector<double> cover;
  std::vector<float> row(static_cast<std::size_t>(screen.width));
  for (int top = 0; top + band_rows <= bottom; top += band_rows) {
    std::size_t stars = 0;
    for (int y = top; y < top + band_rows; ++y) {
      for (int x = 0; x < screen.width; ++x)
        row[static_cast<std::size_t>(x)] = screen.luminance(x, y);
      std::vector<float> sorted = row;
      std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
      const float median = sorted[sorted.size() / 2];
      stars += static_cast<std::size_t>(
          std::ranges::count_if(row, [&](float l) { return l > median + k_star_contrast; }));
    }
    cover.push_back(static_cast<double>(stars) / (static_cast<double>(band_rows) * screen.width));
  }
  return cover;
}

// The window shapes the facility is checked at: the map alone, and two wider than it with the
// strips beside it.
constexpr std::array<std::array<int, 2>, 3> k_facility_windows{
    {{1920, 1080}, {2560, 1080}, {3840, 1080}}};

// The fewest stars a band of the facility's sky may hold, as a share of the bands' median: the
// scattered stars of a band of rows come to a third of the median and more.
constexpr double k_fewest_stars = 0.3;

// Stars fill the facility's night sky up to the window's top, in every band of rows alike, also
// above and beside the map: no band without them and no line where they begin.
TEST(PictureContent, StarsReachTheTopOfTheFacilitySky) {
  for (const auto& [width, height] : k_facility_windows) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const FacilityShot shot = facility_screen(width, height, 1, std::nullopt, 0, height * 6 / 10);
    const int band_rows = height / 20;
    const std::vector<double> cover = star_cover(shot.screen, height * 6 / 10, band_rows);
    std::vector<double> sorted = cover;
    std::ranges::sort(sorted);
    const double median = sorted[sorted.size() / 2];
    const auto fewest = std::ranges::min_element(cover);
    std::string bands;
    for (const double c : cover) {
      bands += ' ';
      bands += std::to_string(c * 1000.0).substr(0, 5);
    }
    EXPECT_GE(*fewest, k_fewest_stars * median)
        << "band " << fewest - cover.begin() << " of " << band_rows
        << " rows; stars per thousand pixels by band from the top:" << bands;
  }
}

// The luminance of every other row of [top, bottom) of the window between columns [left, right).
std::vector<std::vector<double>> screen_rows(const Screen& screen, int top, int bottom, int left,
                                             int right) {
  std::vector<std::vector<double>> rows;
  for (int y = top; y < bottom; y += 2) {
    std::vector<double>& row = rows.emplace_back();
    for (int x = left; x < right; ++x) row.push_back(screen.luminance(x, y));
  }
  return rows;
}

// The fewest columns two parts of a row compared at some lag overlap by: fewer make the measure
// noisy.
constexpr std::uint32_t k_least_overlap = 64;

// The highest autocorrelation at a lag from k_shortest_lag on, and that lag.
std::pair<double, std::uint32_t> period_peak(const std::vector<std::vector<double>>& rows) {
  const auto width = static_cast<std::uint32_t>(rows.front().size());
  if (width < k_shortest_lag + k_least_overlap) return {0.0, 0};
  const std::uint32_t longest = std::min(k_longest_lag, width - k_least_overlap);
  const std::vector<double> r = autocorrelation(rows, longest);
  const auto peak = std::max_element(r.begin() + k_shortest_lag, r.end());
  return {*peak, static_cast<std::uint32_t>(peak - r.begin())};
}

// The facility's sky shows no star pattern again a screen's width or less further on: not in the
// map's own rows, nor on screen across the whole window, nor inside either strip of the windows
// wider than the map.
TEST(PictureContent, TheFacilitySkyHasNoPeriod) {
  const Level level(picture_info(PictureId::FacilityMap));
  ASSERT_FALSE(level.empty());
  const Pixels sky = level.block_rows(k_sky_top / 4, (k_sky_bottom - k_sky_top) / 4);
  const std::vector<double> r = horizontal_autocorrelation(sky, 0, sky.height, k_longest_lag);
  const auto in_map = std::max_element(r.begin() + k_shortest_lag, r.end());
  EXPECT_LE(*in_map, k_most_alike)
      << "in the map, at a lag of " << (in_map - r.begin()) << " pixels";
  for (const auto& [width, height] : k_facility_windows) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    // The sky above the headframe's head and its beacon's glow.
    const int top = height / 10;
    const int bottom = height * 4 / 10;
    const FacilityShot shot = facility_screen(width, height, 1, std::nullopt, top, bottom);
    const auto [whole, whole_lag] = period_peak(screen_rows(shot.screen, top, bottom, 0, width));
    EXPECT_LE(whole, k_most_alike) << "across the window, at a lag of " << whole_lag << " pixels";
    if (width <= 1920) continue;
    ASSERT_TRUE(shot.frame.strips.has_value());
    for (const auto& [name, rect] : {std::pair{"left", shot.frame.strips->left},
                                     std::pair{"right", shot.frame.strips->right}}) {
      const auto [x0, y0, x1, y1] = shot.screen.pixels_of(rect.rect);
      const auto [peak, lag] = period_peak(screen_rows(shot.screen, top, bottom, x0, x1));
      EXPECT_LE(peak, k_most_alike) << "in the " << name << " strip, " << x1 - x0
                                    << " pixels wide, at a lag of " << lag << " pixels";
    }
  }
}

// The steepest column-to-column step of luminance, averaged over rows [top, bottom), among the
// columns beside the map and across its edges (the map's own middle is left out).
std::pair<double, int> steepest_step_beside(const Screen& screen, int top, int bottom, int map_left,
                                            int map_right) {
  std::pair<double, int> steepest{0.0, -1};
  for (int x = 0; x + 1 < screen.width; ++x) {
    if (x > map_left + 8 && x < map_right - 8) continue;
    double sum = 0;
    for (int y = top; y < bottom; ++y) {
      sum += std::abs(screen.luminance(x + 1, y) - screen.luminance(x, y));
    }
    const double mean = sum / (bottom - top);
    if (mean > steepest.first) steepest = {mean, x};
  }
  return steepest;
}

// At most this mean step of luminance between two neighbouring columns of the lid's rows: the
// earth's strata and grain give a few levels, a picture's end some tens.
constexpr double k_softest_column_step = 6.0;

// The surface lid reaches past the map to the window's edges: its rows show no vertical line
// where the lid or a picture beside it ends.
TEST(PictureContent, TheFacilityLidEndsNowhereInTheWindow) {
  for (const auto& [width, height] : k_facility_windows) {
    if (width <= 1920) continue;
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const FacilityShot shot = facility_screen(width, height, 5, 0.3F);
    ASSERT_TRUE(shot.frame.cover.has_value());
    const int lid_top = shot.screen.pixels_of(shot.frame.cover->cover.rect)[1];
    const int black_top = shot.screen.pixels_of(shot.frame.cover->black)[1];
    const float half = shot.frame.band.half_width;
    const int map_left = shot.screen.pixels_of({-half, 1.0F, half, -1.0F})[0];
    const int map_right = shot.screen.pixels_of({-half, 1.0F, half, -1.0F})[2];
    const auto [step, at] = steepest_step_beside(shot.screen, lid_top, std::min(black_top, height),
                                                 map_left, map_right);
    EXPECT_LE(step, k_softest_column_step)
        << "between columns " << at << " and " << at + 1 << ", the map spanning " << map_left
        << " to " << map_right << ", the lid's rows " << lid_top << " to " << black_top;
  }
}

// The luminance below which `fraction` of `values` lie.
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(fraction * (values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// How far the headframe's steel stands out of the sky behind it in the map's first view: over
// the window's rows from its head down to the window's foot, the brightest tenth of the middle
// fifth of each row (the frame's members) against the row's median (the sky), averaged.
double headframe_contrast(const Screen& screen, int top, int bottom) {
  double sum = 0;
  for (int y = top; y < bottom; ++y) {
    std::vector<double> row;
    std::vector<double> middle;
    for (int x = 0; x < screen.width; ++x) {
      row.push_back(screen.luminance(x, y));
      if (std::abs(2 * x - screen.width) < screen.width / 5) middle.push_back(row.back());
    }
    sum += percentile(middle, 0.9) - percentile(row, 0.5);
  }
  return sum / (bottom - top);
}

// The least the headframe stands out of the sky in the first view, in levels of luminance: the
// moonlit, floodlit steel comes to some fifty, steel the sky's own colour to a few.
constexpr double k_least_headframe_contrast = 30.0;

// A new player's first view of the map shows the headframe's head against the night sky: its
// steel must read there, not merge with the sky.
TEST(PictureContent, TheHeadframeStandsOutOfTheFirstViewsSky) {
  const FacilityShot shot = facility_screen(1920, 1080, 1);
  // The first node stands on the head; the frame runs down from there past the window's foot.
  ASSERT_FALSE(shot.frame.sprites.empty());
  const int head = shot.screen.pixels_of(shot.frame.sprites.front().rect)[3];
  ASSERT_LT(head, shot.screen.height * 3 / 4);
  EXPECT_GE(headframe_contrast(shot.screen, head + 20, shot.screen.height),
            k_least_headframe_contrast);
}

// The closed hatch on the lid is striped for a warning: the slanted stripes end with the hatch,
// none reaching past it onto the snow.
TEST(PictureContent, TheLidsStripesStayOnItsHatch) {
  const PictureInfo& picture = picture_info(PictureId::FacilityCover);
  const Level level(picture);
  ASSERT_FALSE(level.empty());
  const Pixels lid = level.block_rows(0, 40);
  const auto amber = [&](std::uint32_t x, std::uint32_t y) {
    return lid.channel(x, y, 3) > 200 && lid.channel(x, y, 0) > 170 &&
           lid.channel(x, y, 0) > lid.channel(x, y, 2) + 90;
  };
  // The stripes' rows and columns.
  std::uint32_t top = lid.height;
  std::uint32_t left = lid.width;
  std::uint32_t right = 0;
  for (std::uint32_t y = 0; y < lid.height; ++y) {
    for (std::uint32_t x = 0; x < lid.width; ++x) {
      if (!amber(x, y)) continue;
      top = std::min(top, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_LT(top, lid.height) << "no stripes";
  // The hatch's dark steel in a row above the stripes, around their middle.
  const std::uint32_t row = top - 6;
  const auto steel = [&](std::uint32_t x) {
    return 0.2126 * lid.channel(x, row, 0) + 0.7152 * lid.channel(x, row, 1) +
               0.0722 * lid.channel(x, row, 2) <
           90.0;
  };
  std::uint32_t hatch_left = (left + right) / 2;
  std::uint32_t hatch_right = hatch_left;
  ASSERT_TRUE(steel(hatch_left));
  while (hatch_left > 0 && steel(hatch_left - 1)) --hatch_left;
  while (hatch_right + 1 < lid.width && steel(hatch_right + 1)) ++hatch_right;
  // A texel either way for the blocks' colour ends.
  EXPECT_GE(left + 1, hatch_left);
  EXPECT_LE(right, hatch_right + 1);
}

// ---- The finish of the lights and the decals
// ------------------------------------------------------

// One cell of a sheet, decoded.
Pixels cell_pixels(const Level& level, const PictureInfo& picture, std::uint32_t index) {
  const SheetGeometry& grid = picture.geometry;
  const std::uint32_t w = picture.width / grid.cols;
  const std::uint32_t h = picture.height / grid.rows;
  const std::uint32_t x0 = index % grid.cols * w;
  const std::uint32_t y0 = index / grid.cols * h;
  const Pixels rows = level.block_rows(y0 / 4, (y0 % 4 + h + 3) / 4);
  Pixels out{w, h, std::vector<std::byte>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y) {
    const auto from = rows.rgba.begin() +
                      static_cast<std::ptrdiff_t>((std::size_t{y + y0 % 4} * rows.width + x0) * 4);
    std::copy_n(from, std::size_t{w} * 4,
                out.rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * w * 4));
  }
  return out;
}

// The alpha below which `fraction` of a cell's texels with any alpha lie.
double alpha_percentile(const Pixels& cell, double fraction) {
  std::vector<std::uint8_t> alphas;
  for (std::uint32_t y = 0; y < cell.height; ++y) {
    for (std::uint32_t x = 0; x < cell.width; ++x) {
      if (cell.channel(x, y, 3) > 0) alphas.push_back(cell.channel(x, y, 3));
    }
  }
  if (alphas.empty()) return 0.0;
  const auto at = alphas.begin() + static_cast<std::ptrdiff_t>(fraction * (alphas.size() - 1));
  std::nth_element(alphas.begin(), at, alphas.end());
  return *at;
}

// How abruptly a light ends at its outline: the mean alpha of the texels on its outline (shown,
// beside one that is not) as a share of its brightest alpha (the top percent). A light counts as
// shown from a sixteenth of that brightness, so that faint frames are judged as bright ones.
double outline_hardness(const Pixels& cell) {
  const double peak = alpha_percentile(cell, 0.99);
  if (peak <= 0) return 0.0;
  const double shown = std::max(4.0, peak / 16.0);
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return static_cast<double>(cell.channel(x, y, 3));
  };
  double sum = 0;
  std::size_t count = 0;
  for (std::uint32_t y = 1; y + 1 < cell.height; ++y) {
    for (std::uint32_t x = 1; x + 1 < cell.width; ++x) {
      const double a = alpha(x, y);
      if (a <= shown) continue;
      if (alpha(x - 1, y) <= shown || alpha(x + 1, y) <= shown || alpha(x, y - 1) <= shown ||
          alpha(x, y + 1) <= shown) {
        sum += a;
        ++count;
      }
    }
  }
  return count == 0 ? 0.0 : sum / static_cast<double>(count) / peak;
}

// The share of a cell's texels that are white-hot: nearly opaque and nearly white.
double white_hot_share(const Pixels& cell) {
  std::size_t hot = 0;
  std::size_t shown = 0;
  for (std::uint32_t y = 0; y < cell.height; ++y) {
    for (std::uint32_t x = 0; x < cell.width; ++x) {
      if (cell.channel(x, y, 3) <= k_visible_alpha) continue;
      ++shown;
      const auto least =
          std::min({cell.channel(x, y, 0), cell.channel(x, y, 1), cell.channel(x, y, 2)});
      if (cell.channel(x, y, 3) >= 200 && least >= 230) ++hot;
    }
  }
  return shown == 0 ? 0.0 : static_cast<double>(hot) / static_cast<double>(shown);
}

// The most a light's outline may hold of its brightness: soft lights come to about a tenth, a
// shape cut out with a hard edge to a fifth and more.
constexpr double k_hardest_outline = 0.16;
// The least share of white-hot texels in a burst's first frame, its flash: a core of a hundred
// texels or so.
constexpr double k_least_white_hot = 0.001;

// The launcher's bursts are light, not shapes: in every frame they fade out towards their outline
// rather than end at an edge, and their first frame flashes white-hot at its core.
TEST(PictureContent, TheLauncherBurstsFadeOutAndFlashWhiteHot) {
  for (const PictureId id : {PictureId::LauncherBurstUp, PictureId::LauncherBurstSide}) {
    const PictureInfo& picture = picture_info(id);
    SCOPED_TRACE(std::string(picture.name));
    const Level level(picture);
    ASSERT_FALSE(level.empty());
    // Frame 0 is never shown.
    for (std::uint32_t frame = 1; frame < 8; ++frame) {
      const Pixels cell = cell_pixels(level, picture, frame);
      EXPECT_LE(outline_hardness(cell), k_hardest_outline) << "frame " << frame;
      if (frame == 1) {
        EXPECT_GE(white_hot_share(cell), k_least_white_hot) << "the flash";
      }
    }
  }
}

// The steepest step between neighbouring columns of a cell's alpha, each column averaged over the
// cell's rows, as a share of the highest column: how hard a beam's sides are.
double steepest_column_step(const Pixels& cell) {
  std::vector<double> columns(cell.width);
  for (std::uint32_t x = 0; x < cell.width; ++x) {
    for (std::uint32_t y = 0; y < cell.height; ++y) columns[x] += cell.channel(x, y, 3);
  }
  const double peak = *std::ranges::max_element(columns);
  double steepest = 0;
  for (std::uint32_t x = 0; x + 1 < cell.width; ++x) {
    steepest = std::max(steepest, std::abs(columns[x + 1] - columns[x]));
  }
  return peak > 0 ? steepest / peak : 0.0;
}

// The steepest a beam's columns may step: a soft beam's come to a twentieth of its height, bands
// laid side by side to a fifth.
constexpr double k_steepest_beam_step = 0.12;

// The teleport beams swell and fade across their width without steps, in the frames that show
// the beam alone (before the unit forms in it, after it has gone).
TEST(PictureContent, TheTeleportBeamsHaveNoSteps) {
  const struct {
    PictureId id;
    std::uint32_t first;
    std::uint32_t last;
  } beams[] = {{PictureId::RobotTeleportIn, 1, 5},
               {PictureId::RobotTeleportOut, 19, 25},
               {PictureId::ProbeTeleportIn, 1, 5},
               {PictureId::ProbeTeleportOut, 19, 25}};
  for (const auto& beam : beams) {
    const PictureInfo& picture = picture_info(beam.id);
    SCOPED_TRACE(std::string(picture.name));
    const Level level(picture);
    ASSERT_FALSE(level.empty());
    for (std::uint32_t frame = beam.first; frame <= beam.last; ++frame) {
      EXPECT_LE(steepest_column_step(cell_pixels(level, picture, frame)), k_steepest_beam_step)
          << "frame " << frame;
    }
  }
}

// The luminance of the opaque texels of a cell (alpha from 200), by position.
struct Opaque {
  std::uint32_t width = 0;
  std::vector<std::optional<double>> luminance;

  explicit Opaque(const Pixels& cell) : width(cell.width), luminance(cell.rgba.size() / 4) {
    for (std::uint32_t y = 0; y < cell.height; ++y) {
      for (std::uint32_t x = 0; x < cell.width; ++x) {
        if (cell.channel(x, y, 3) < 200) continue;
        luminance[std::size_t{y} * width + x] = 0.2126 * cell.channel(x, y, 0) +
                                                0.7152 * cell.channel(x, y, 1) +
                                                0.0722 * cell.channel(x, y, 2);
      }
    }
  }
};

// The share of a cell's opaque texels (with four opaque neighbours) that are flat: the same
// luminance as each neighbour, to within a level.
double flat_share(const Pixels& cell) {
  const Opaque opaque(cell);
  std::size_t inner = 0;
  std::size_t flat = 0;
  for (std::uint32_t y = 1; y + 1 < cell.height; ++y) {
    for (std::uint32_t x = 1; x + 1 < cell.width; ++x) {
      const auto& at = opaque.luminance[std::size_t{y} * cell.width + x];
      if (!at) continue;
      const std::array<std::optional<double>, 4> around{
          opaque.luminance[std::size_t{y} * cell.width + x - 1],
          opaque.luminance[std::size_t{y} * cell.width + x + 1],
          opaque.luminance[std::size_t{y - 1} * cell.width + x],
          opaque.luminance[std::size_t{y + 1} * cell.width + x]};
      if (!std::ranges::all_of(around, [](const auto& l) { return l.has_value(); })) continue;
      ++inner;
      if (std::ranges::all_of(around, [&](const auto& l) { return std::abs(*l - *at) < 0.75; })) {
        ++flat;
      }
    }
  }
  return inner == 0 ? 0.0 : static_cast<double>(flat) / static_cast<double>(inner);
}

// The spread of a cell's opaque luminance: from its darkest twentieth to its brightest.
double tonal_range(const Pixels& cell) {
  std::vector<double> values;
  for (const auto& l : Opaque(cell).luminance) {
    if (l) values.push_back(*l);
  }
  if (values.empty()) return 0.0;
  std::ranges::sort(values);
  return values[values.size() * 19 / 20] - values[values.size() / 20];
}

// The most of a decal's opaque texels that may be flat: the tiles under them come to a tenth,
// shapes filled with one colour to more than half.
constexpr double k_flattest_decal = 0.25;
// The least a snow drift's shading spans, from its lit slope to its shade, in levels.
constexpr double k_least_snow_range = 80.0;

// The snow drifts and the boxes on the scaffold's tiles are finished like the tiles: shaded and
// grained, not filled flat, and the drifts lit on one slope and in shade on the other.
TEST(PictureContent, TheDriftsAndBoxesAreShadedLikeTheTiles) {
  const PictureInfo& picture = picture_info(PictureId::DecalSheet);
  const Level level(picture);
  ASSERT_FALSE(level.empty());
  const std::uint32_t cols = picture.geometry.cols;
  const struct {
    const char* name;
    std::uint32_t row;
    std::uint32_t col;
    bool snow;
  } decals[] = {{"drift and steel case", 0, 3, false},
                {"two drifts", 1, 2, true},
                {"wooden crate and steel case", 1, 3, false}};
  for (const auto& decal : decals) {
    SCOPED_TRACE(decal.name);
    const Pixels cell = cell_pixels(level, picture, decal.row * cols + decal.col);
    EXPECT_LE(flat_share(cell), k_flattest_decal);
    if (decal.snow) {
      EXPECT_GE(tonal_range(cell), k_least_snow_range);
    }
  }
}

// ---- Where the underground's lamps stand ----------------------------------------------------

// A point of the floor, in world units (y up) around a tile's origin.
struct WorldPoint {
  double x = 0.0;
  double y = 0.0;
};

// The world position of texel (x, y) of a cell of `picture`, stored upright.
WorldPoint world_of(const PictureInfo& picture, const Pixels& cell, double x, double y) {
  const SheetGeometry& g = picture.geometry;
  return {g.x_offset - g.width / 2.0 + (x + 0.5) / cell.width * g.width,
          g.y_offset + g.height - (y + 0.5) / cell.height * g.height};
}

// The texel of a cell at world position p.
std::array<std::int64_t, 2> texel_of(const PictureInfo& picture, const Pixels& cell, WorldPoint p) {
  const SheetGeometry& g = picture.geometry;
  return {static_cast<std::int64_t>(
              std::floor((p.x - g.x_offset + g.width / 2.0) / g.width * cell.width)),
          static_cast<std::int64_t>(
              std::floor((g.y_offset + g.height - p.y) / g.height * cell.height))};
}

// Half a tile's width and a row's height: the triangle grid of the floor.
constexpr double k_half_tile = 0.635;
constexpr double k_row = 0.83;

// How far p lies inside the face of a tile pointing up or down at the origin (negative
// outside).
double inside_tile(WorldPoint p, bool up) {
  // The slanted edges rise k_row over k_half_tile; their distance per unit of offset.
  const double slant = k_row / std::hypot(k_half_tile, k_row);
  if (up) {
    return std::min(p.y, (k_half_tile - std::abs(p.x) - p.y * k_half_tile / k_row) * slant);
  }
  return std::min(k_row - p.y, (p.y * k_half_tile / k_row - std::abs(p.x)) * slant);
}

// What a lamp post on a decal cell is made of, found in its texels.
struct LampFound {
  WorldPoint globe;         // the middle of its lit globe
  WorldPoint foot;          // the bottom of its post
  double post_width = 0.0;  // world units, halfway up
  double foot_width = 0.0;  // the widest it is near the floor
  double shadow = 0.0;      // how much it darkens the floor beside its foot, to the lower right
};

// A lamp on a decal cell: its globe is the warm, nearly white, opaque texels; its post the
// opaque dark texels under the globe. None when the cell has no globe.
std::optional<LampFound> find_lamp(const PictureInfo& picture, const Pixels& cell) {
  const auto a = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= cell.width || y >= cell.height) return 0;
    return static_cast<int>(
        cell.channel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 3));
  };
  const auto c = [&](std::int64_t x, std::int64_t y, int ch) {
    return static_cast<int>(
        cell.channel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), ch));
  };
  double sx = 0;
  double sy = 0;
  int count = 0;
  for (std::uint32_t y = 0; y < cell.height; ++y) {
    for (std::uint32_t x = 0; x < cell.width; ++x) {
      if (a(x, y) >= 200 && c(x, y, 0) >= 230 && c(x, y, 1) >= 180 &&
          c(x, y, 0) >= c(x, y, 2) + 40) {
        sx += x;
        sy += y;
        ++count;
      }
    }
  }
  if (count < 10) return std::nullopt;
  const std::int64_t gx = std::llround(sx / count);
  const std::int64_t gy = std::llround(sy / count);
  const auto dark = [&](std::int64_t x, std::int64_t y) {
    return a(x, y) >= 200 && 0.2126 * c(x, y, 0) + 0.7152 * c(x, y, 1) + 0.0722 * c(x, y, 2) < 130;
  };
  // Down the post from below the globe: the first dark texel, then to the last.
  std::int64_t y = gy;
  while (y < cell.height && !dark(gx, y)) ++y;
  const std::int64_t post_top = y;
  while (y + 1 < cell.height && (dark(gx, y + 1) || dark(gx - 1, y + 1) || dark(gx + 1, y + 1)))
    ++y;
  const std::int64_t foot = y;
  const auto run = [&](std::int64_t row) {
    std::int64_t left = gx;
    std::int64_t right = gx;
    while (left > 0 && a(left - 1, row) >= 200) --left;
    while (right + 1 < cell.width && a(right + 1, row) >= 200) ++right;
    return static_cast<double>(right - left + 1);
  };
  LampFound lamp;
  lamp.globe = world_of(picture, cell, sx / count, sy / count);
  lamp.foot = world_of(picture, cell, static_cast<double>(gx), static_cast<double>(foot));
  const double per_texel = picture.geometry.width / cell.width;
  lamp.post_width = run((post_top + foot) / 2) * per_texel;
  const std::int64_t near_floor = std::llround(0.03 / per_texel);
  for (std::int64_t row = std::max<std::int64_t>(foot - near_floor, 0); row <= foot; ++row) {
    lamp.foot_width = std::max(lamp.foot_width, run(row) * per_texel);
  }
  // The shadow: beside the foot to the right, a little lower.
  const auto [x0, y0] = texel_of(picture, cell, {lamp.foot.x + 0.06, lamp.foot.y + 0.01});
  const auto [x1, y1] = texel_of(picture, cell, {lamp.foot.x + 0.16, lamp.foot.y - 0.04});
  double darkening = 0;
  int texels = 0;
  for (std::int64_t row = y0; row <= y1; ++row) {
    for (std::int64_t x = x0; x <= x1; ++x, ++texels) {
      if (a(x, row) == 0) continue;
      const double light = 0.2126 * c(x, row, 0) + 0.7152 * c(x, row, 1) + 0.0722 * c(x, row, 2);
      darkening += a(x, row) * (1.0 - light / 255.0);
    }
  }
  lamp.shadow = texels == 0 ? 0.0 : darkening / texels;
  return lamp;
}

// The least room between a globe and the edges of its tile: a neighbour may be an exit, whose
// glowing rim runs just inside its own edges.
constexpr double k_globe_room = 0.1;
// The least offset, across and along, between the lamps of two neighbouring tiles: closer in
// height they stand in a row across the floor, closer across one stands straight behind the
// other.
constexpr double k_lamps_apart = 0.12;
// How much wider than its post a lamp's foot is, at least (a post with a base plate comes to
// four times and more, a bare stick to one), and how much, at least, the shadow beside the foot
// darkens the floor: its alpha weighed by its darkness, in levels (a pool of warm light comes
// to about ten).
constexpr double k_widest_post_share = 0.3;
constexpr double k_least_shadow = 30.0;

// The lamp posts among the underground's scenery stand on their own tiles: each globe well
// inside its own face, each post on a foot wider than itself with a shadow beside it; and the
// lamps of a point-down tile and of any of its point-up neighbours stand neither in a row across
// the floor nor one straight behind the other.
TEST(PictureContent, TheUndergroundLampsStandApartOnTheirOwnTiles) {
  const PictureInfo& picture = picture_info(PictureId::DecalSheet);
  const Level level(picture);
  ASSERT_FALSE(level.empty());
  const std::uint32_t cols = picture.geometry.cols;
  // The cells the tile view shows as the underground's scenery: on point-down tiles (row 2,
  // columns 3 and 4), on point-up ones (column 4 of rows 0 and 3).
  const struct {
    std::uint32_t row;
    std::uint32_t col;
    bool up;
  } scenery[] = {{2, 3, false}, {2, 4, false}, {0, 4, true}, {3, 4, true}};
  std::vector<WorldPoint> down_lamps;
  std::vector<WorldPoint> up_lamps;
  for (const auto& cell : scenery) {
    const std::string name =
        "row " + std::to_string(cell.row) + " column " + std::to_string(cell.col);
    SCOPED_TRACE(name);
    const std::optional<LampFound> lamp =
        find_lamp(picture, cell_pixels(level, picture, cell.row * cols + cell.col));
    if (!lamp) continue;
    EXPECT_GE(inside_tile(lamp->globe, cell.up), k_globe_room)
        << "the globe at (" << lamp->globe.x << ", " << lamp->globe.y << ")";
    EXPECT_LE(lamp->post_width, lamp->foot_width * k_widest_post_share)
        << "a post " << lamp->post_width << " wide on a foot " << lamp->foot_width << " wide";
    EXPECT_GE(lamp->shadow, k_least_shadow);
    (cell.up ? up_lamps : down_lamps).push_back(lamp->globe);
  }
  EXPECT_FALSE(down_lamps.empty());
  EXPECT_FALSE(up_lamps.empty());
  // A point-down tile's point-up neighbours: left, right, and the one behind it.
  const std::array<WorldPoint, 3> neighbours{WorldPoint{-k_half_tile, 0.0},
                                             WorldPoint{k_half_tile, 0.0}, WorldPoint{0.0, k_row}};
  for (const WorldPoint& down : down_lamps) {
    for (const WorldPoint& up : up_lamps) {
      for (const WorldPoint& at : neighbours) {
        const double across = std::abs(up.x + at.x - down.x);
        const double along = std::abs(up.y + at.y - down.y);
        EXPECT_TRUE(across >= k_lamps_apart && along >= k_lamps_apart)
            << "lamps at (" << down.x << ", " << down.y << ") and, on the neighbour at (" << at.x
            << ", " << at.y << "), (" << up.x << ", " << up.y << ")";
      }
    }
  }
}

// ---- The side burst's fan ----------------------------------------------------------------------

// The middle of a launcher's plate: the centre of a point-up tile's inscribed circle.
WorldPoint plate_middle() {
  const double side = std::hypot(k_half_tile, k_row);
  return {0.0, 2 * k_half_tile * k_row / (2 * side + 2 * k_half_tile)};
}

// How far along `direction` (a unit vector) from the plate's middle a burst's light reaches in
// a cell, as a share of the farthest the cell allows that way: the farthest texel with alpha
// from `shown`.
double reach_along(const PictureInfo& picture, const Pixels& cell, bool flipped,
                   WorldPoint direction, int shown) {
  const WorldPoint from = plate_middle();
  const SheetGeometry& g = picture.geometry;
  double farthest = 0;
  for (std::uint32_t y = 0; y < cell.height; ++y) {
    for (std::uint32_t x = 0; x < cell.width; ++x) {
      if (cell.channel(x, y, 3) < shown) continue;
      WorldPoint p = world_of(picture, cell, x, y);
      if (flipped) p.y = g.y_offset + g.height - (p.y - g.y_offset);
      farthest = std::max(farthest, (p.x - from.x) * direction.x + (p.y - from.y) * direction.y);
    }
  }
  double room = 0;
  for (const double cx : {g.x_offset - g.width / 2.0, g.x_offset + g.width / 2.0}) {
    for (const double cy :
         {static_cast<double>(g.y_offset), static_cast<double>(g.y_offset + g.height)}) {
      room = std::max(room, (cx - from.x) * direction.x + (cy - from.y) * direction.y);
    }
  }
  return farthest / room;
}

// The alpha from which the fan counts as seen, and how far along the throw it reaches at least
// while the burst is under way: a fan faded out near the plate comes to half.
constexpr int k_fan_shown = 24;
constexpr double k_least_fan_reach = 0.75;

// The sideways burst throws a fan of light along the floor the way the robot flies, south west
// (the sheet's own way), out to the cell's edge in the frames of the throw.
TEST(PictureContent, TheSideBurstsFanReachesTheCellsEdge) {
  const PictureInfo& picture = picture_info(PictureId::LauncherBurstSide);
  const Level level(picture);
  ASSERT_FALSE(level.empty());
  // South west on the screen: the floor is seen at a slant that shortens depths to 3/4.
  const double x = std::cos(-5 * std::numbers::pi / 6);
  const double y = std::sin(-5 * std::numbers::pi / 6) * 0.75;
  const WorldPoint south_west{x / std::hypot(x, y), y / std::hypot(x, y)};
  for (std::uint32_t frame = 3; frame <= 6; ++frame) {
    const bool flipped = picture.geometry.flipped(frame / picture.geometry.cols);
    EXPECT_GE(
        reach_along(picture, cell_pixels(level, picture, frame), flipped, south_west, k_fan_shown),
        k_least_fan_reach)
        << "frame " << frame;
  }
}

// ---- The underground's walls -------------------------------------------------------------------

// The least spread of luminance, from the darkest twentieth to the brightest, over the
// underground backdrop's walls (its outer quarters): lit rock with deep joints spans some fifty
// levels, walls that read as smoke thirty.
constexpr double k_least_wall_spread = 45.0;

// The underground's cave walls show their rock: lit faces and dark joints, not one murky tone.
TEST(PictureContent, TheUndergroundWallsShowTheirRock) {
  const PictureInfo& picture = picture_info(PictureId::BackdropUnderground);
  const Level level(picture);
  ASSERT_FALSE(level.empty());
  std::vector<double> walls;
  // Every fourth row of blocks is plenty for a spread.
  for (std::uint32_t block_row = 0; block_row < picture.height / 4; block_row += 4) {
    const Pixels rows = level.block_rows(block_row, 1);
    for (std::uint32_t y = 0; y < rows.height; ++y) {
      for (std::uint32_t x = 0; x < rows.width; ++x) {
        if (x >= rows.width / 4 && x < rows.width * 3 / 4) continue;
        walls.push_back(0.2126 * rows.channel(x, y, 0) + 0.7152 * rows.channel(x, y, 1) +
                        0.0722 * rows.channel(x, y, 2));
      }
    }
  }
  const double dark = percentile(walls, 0.05);
  const double bright = percentile(walls, 0.95);
  EXPECT_GE(bright - dark, k_least_wall_spread) << "luminance from " << dark << " to " << bright;
}

// ---- How far a demo's floor reaches under its tiles ------------------------------------------

// The lowest world y (around the tile's origin) at which a cell of `picture` shows art.
double lowest_art(const Level& level, const PictureInfo& picture, std::uint32_t index) {
  const Pixels cell = cell_pixels(level, picture, index);
  double lowest = std::numeric_limits<double>::infinity();
  for (std::uint32_t y = 0; y < cell.height; ++y) {
    for (std::uint32_t x = 0; x < cell.width; ++x) {
      if (art(cell, x, y) != 0) lowest = std::min(lowest, world_of(picture, cell, x, y).y);
    }
  }
  return lowest;
}

// Two texel rows of the floor sheets, in world units.
constexpr double k_reach_tolerance = 0.005;

// The layout keeps room under a notice's demo for the floor its scene draws, by the reach
// demo_tile_reach gives each tile; that reach is the art's own, on the very cells a demo draws:
// the stone of the shallow area (plain and highlighted), its unknown tiles and the launcher
// plates.
TEST(PictureContent, ADemosFloorReachesAsFarBelowItsTilesAsTheLayoutKeepsRoomFor) {
  namespace cw = compute::world;
  const PictureInfo& tiles = picture_info(PictureId::TileSheet);
  const Level tile_level(tiles);
  ASSERT_FALSE(tile_level.empty());
  for (const bool point_down : {false, true}) {
    for (const bool unknown : {false, true}) {
      for (const bool highlighted : {false, true}) {
        SCOPED_TRACE(std::string(point_down ? "point-down" : "point-up") +
                     (unknown ? " unknown" : "") + (highlighted ? " highlighted" : ""));
        cw::TriangleTile tile;
        tile.point_down = point_down;
        tile.unknown = unknown;
        if (highlighted) tile.variant = cw::tile_kind::Exit{};
        const auto reach = compute::markup::demo_tile_reach(tile);
        ASSERT_TRUE(reach.has_value());
        const views::world::TileCell cell = views::world::tile_cell(
            views::world::LevelArea::Shallow, point_down, unknown, highlighted, 1.0F, 0);
        ASSERT_EQ(cell.sheet, views::world::TileSheet::Tiles);
        const double lowest =
            lowest_art(tile_level, tiles, std::uint32_t{cell.row} * tiles.geometry.cols + cell.col);
        EXPECT_NEAR(-lowest, *reach, k_reach_tolerance);
      }
    }
  }
  cw::TriangleTile absent;
  absent.variant = cw::tile_kind::Absent{};
  EXPECT_FALSE(compute::markup::demo_tile_reach(absent).has_value())
      << "an absent tile draws nothing";

  const PictureInfo& plates = picture_info(PictureId::LauncherPlate);
  const Level plate_level(plates);
  ASSERT_FALSE(plate_level.empty());
  for (const auto side :
       {cw::DownTileSide::North, cw::DownTileSide::SouthEast, cw::DownTileSide::SouthWest}) {
    cw::TriangleTile plate;
    plate.variant = cw::tile_kind::Launcher{side};
    const auto reach = compute::markup::demo_tile_reach(plate);
    ASSERT_TRUE(reach.has_value());
    const double lowest = lowest_art(plate_level, plates, static_cast<std::uint32_t>(side));
    EXPECT_NEAR(-lowest, *reach, k_reach_tolerance) << "the plate pointing " << cw::to_string(side);
  }
}

}  // namespace
}  // namespace tessarine::pictures
