// What the embedded pictures show, read from the level the game uploads first (level 0,
// decoded from its blocks): no art is cut off by the edge of its cell, except where the catalog
// says the edge joins a neighbour, and the facility's night sky repeats at no distance. Test
// thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gpu/s3tc.hpp"
#include "picture_catalog.hpp"
#include "picture_index.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::pictures {
namespace {

// Alpha above this is art: a clear texel stays below it after block compression.
constexpr std::uint8_t k_visible_alpha = 16;
// The facility map's rows of open sky: below the rows the screen repeats above the map and above
// the headframe's warning light.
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
          cuts += " " + std::to_string(edges[e]) + " texels on the " + k_edge_names[e];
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

// The normalised horizontal autocorrelation of rows [top, bottom) of a picture's luminance, each
// row taken about its own mean, at every lag from 0 to `longest`.
std::vector<double> horizontal_autocorrelation(const Pixels& pixels, std::uint32_t top,
                                               std::uint32_t bottom, std::uint32_t longest) {
  std::vector<double> product(longest + 1);
  std::vector<double> energy_left(longest + 1);
  std::vector<double> energy_right(longest + 1);
  std::vector<double> row(pixels.width);
  for (std::uint32_t y = top; y < bottom; ++y) {
    double mean = 0;
    for (std::uint32_t x = 0; x < pixels.width; ++x) {
      row[x] = 0.2126 * pixels.channel(x, y, 0) + 0.7152 * pixels.channel(x, y, 1) +
               0.0722 * pixels.channel(x, y, 2);
      mean += row[x];
    }
    mean /= pixels.width;
    // The energy of the row's first n values, for the two overlapping parts at each lag.
    std::vector<double> energy(pixels.width + 1);
    for (std::uint32_t x = 0; x < pixels.width; ++x) {
      row[x] -= mean;
      energy[x + 1] = energy[x] + row[x] * row[x];
    }
    for (std::uint32_t lag = 0; lag <= longest && lag < pixels.width; ++lag) {
      double p = 0;
      for (std::uint32_t x = 0; x + lag < pixels.width; ++x) p += row[x] * row[x + lag];
      product[lag] += p;
      energy_left[lag] += energy[pixels.width - lag];
      energy_right[lag] += energy[pixels.width] - energy[lag];
    }
  }
  std::vector<double> correlation(longest + 1);
  for (std::uint32_t lag = 0; lag <= longest; ++lag) {
    const double energy = std::sqrt(energy_left[lag] * energy_right[lag]);
    correlation[lag] = energy > 0 ? product[lag] / energy : 0.0;
  }
  return correlation;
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

// The facility's sky shows no star pattern again a screen's width or less further on.
TEST(PictureContent, TheFacilitySkyHasNoPeriod) {
  const Level level(picture_info(PictureId::FacilityMap));
  ASSERT_FALSE(level.empty());
  const Pixels sky = level.block_rows(k_sky_top / 4, (k_sky_bottom - k_sky_top) / 4);
  const std::vector<double> r = horizontal_autocorrelation(sky, 0, sky.height, k_longest_lag);
  const auto peak = std::max_element(r.begin() + k_shortest_lag, r.end());
  EXPECT_LE(*peak, k_most_alike) << "at a lag of " << (peak - r.begin()) << " pixels";
}

}  // namespace
}  // namespace tessarine::pictures
