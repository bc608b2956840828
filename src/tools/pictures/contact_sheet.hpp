// The contact sheet: every picture made, small, on one page with its name, so the art can be
// looked at side by side as a whole. Build host.
#pragma once

#include <filesystem>
#include <vector>

#include "canvas.hpp"
#include "picture_catalog.hpp"

namespace tessarine::pictures {

// One picture on the sheet: a level of its chain no larger than the sheet's frames.
struct Thumbnail {
  const PictureInfo* picture = nullptr;
  Image image;
};

// The largest level of `levels` whose sides fit within `side` pixels (the smallest level when
// none does), copied.
[[nodiscard]] Image thumbnail_level(const std::vector<Image>& levels, std::uint32_t side);

// The side of one frame of the sheet, in pixels.
inline constexpr std::uint32_t k_thumbnail_side = 360;

// Writes the sheet of `thumbnails` (in catalog order) as a PNG file; false when it cannot.
bool write_contact_sheet(const std::vector<Thumbnail>& thumbnails,
                         const std::filesystem::path& path);

// Writes `image` as a PNG file; false when it cannot.
bool write_png(const Image& image, const std::filesystem::path& path);

}  // namespace tessarine::pictures
