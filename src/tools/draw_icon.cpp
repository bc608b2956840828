// Draws the window icon at build time: a 428 x 428 RGBA picture of triangular tiles in a
// rounded square with the robot's orange dot, written raw (row by row, top first) to the file
// named by the one argument. Build host.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int k_side = 428;
constexpr double k_corner_radius = 64.0;
constexpr double k_tile_side = 74.0;
constexpr double k_tile_gap = 0.05;  // of a tile's height, left dark between tiles
constexpr double k_dot_radius = 46.0;

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba k_transparent{0, 0, 0, 0};
constexpr Rgba k_ground{22, 30, 40, 255};
constexpr std::array<Rgba, 3> k_tiles{Rgba{36, 112, 122, 255}, Rgba{52, 146, 150, 255},
                                      Rgba{88, 186, 178, 255}};
constexpr Rgba k_dot{238, 140, 48, 255};

// Whether (x, y) lies inside the rounded square that fills the picture.
bool inside_rounded_square(double x, double y) {
  const double lo = k_corner_radius;
  const double hi = k_side - k_corner_radius;
  const double dx = std::max({lo - x, 0.0, x - hi});
  const double dy = std::max({lo - y, 0.0, y - hi});
  return dx * dx + dy * dy <= k_corner_radius * k_corner_radius;
}

Rgba pixel(double x, double y) {
  if (!inside_rounded_square(x, y)) return k_transparent;
  const double cx = x - k_side / 2.0;
  const double cy = y - k_side / 2.0;
  if (cx * cx + cy * cy <= k_dot_radius * k_dot_radius) return k_dot;
  // Coordinates along two sides of the triangular lattice.
  const double row_height = k_tile_side * std::sqrt(3.0) / 2.0;
  const double b = cy / row_height;
  const double a = cx / k_tile_side - b / 2.0;
  const double fa = a - std::floor(a);
  const double fb = b - std::floor(b);
  const bool upper = fa + fb > 1.0;
  if (std::min({fa, fb, std::abs(1.0 - fa - fb)}) < k_tile_gap) return k_ground;
  const auto shade =
      static_cast<long>(std::floor(a)) + static_cast<long>(std::floor(b)) * 2 + (upper ? 1 : 0);
  return k_tiles[static_cast<std::size_t>(((shade % 3) + 3) % 3)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> pixels;
  pixels.reserve(std::size_t{k_side} * k_side * 4);
  for (int y = 0; y < k_side; ++y) {
    for (int x = 0; x < k_side; ++x) {
      const Rgba colour = pixel(x + 0.5, y + 0.5);
      pixels.insert(pixels.end(), colour.begin(), colour.end());
    }
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
