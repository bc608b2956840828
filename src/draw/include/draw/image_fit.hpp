// Which part of a picture fills a rectangle of the screen: the whole picture stretched (with
// optional flips), a band of rows cropped to the rectangle's aspect ratio around a centre, a band
// at the picture's bottom, or its left or right part. Pure values; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

namespace tessarine::draw {

// How a picture is mapped onto a rectangle.
struct ImageFit {
  // The whole picture, stretched; a flip mirrors it across that axis.
  struct Full {
    bool flip_x = false;
    bool flip_y = false;
  };
  // The rows from `top` to `bottom` (fractions of the picture's height) cropped to the
  // rectangle's aspect ratio, centred horizontally at 0.5 + focus_x.
  struct Cover {
    float top = 0.0F;
    float bottom = 1.0F;
    float focus_x = 0.0F;
  };
  // A band `height` high ending `bottom_margin` above the picture's lower edge, cropped about
  // the centre to the rectangle's aspect ratio.
  struct Band {
    float height = 1.0F;
    float bottom_margin = 0.0F;
  };
  // The left part whose aspect ratio matches the rectangle, full height.
  struct Left {};
  // The right part whose aspect ratio matches the rectangle, full height.
  struct Right {};

  std::variant<Full, Cover, Band, Left, Right> mode = Full{};

  // The texture rectangle (x0, y0, x1, y1) for a target of `target_width` x `target_height`
  // pixels and a picture of `image_width` x `image_height`; v grows downwards from the
  // picture's top row.
  [[nodiscard]] std::array<float, 4> tex_rect(float target_width, float target_height,
                                              std::uint32_t image_width,
                                              std::uint32_t image_height) const;
};

}  // namespace tessarine::draw
