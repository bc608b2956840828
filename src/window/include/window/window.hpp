// The game's window and its OpenGL 3.3 core context over SDL2: the window-system video session,
// the primary monitor, building window and context (asking for hardware acceleration first),
// the icon, the cursor, fullscreen and maximising, the client size and the buffer swap. Main
// thread only.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tessarine::window {

// The logger target of the window and the render loop.
inline constexpr std::string_view k_render_log_target = "tessarine::render";

// The window's title.
inline constexpr const char* k_window_title = "Tessarine";

// What the first failed attempt at a window is logged with, at error level.
inline constexpr std::string_view k_accelerated_window_failed =
    "Failed to build hardware accelerated window: {}";

// The window system's video session: open while the object lives. One per run.
class VideoSession {
 public:
  // Opens the session; failing to is fatal.
  VideoSession();
  VideoSession(const VideoSession&) = delete;
  VideoSession& operator=(const VideoSession&) = delete;
  ~VideoSession();
};

// A size in pixels.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The primary monitor's rectangle (not its work area): the monitor holding the screen point
// (0, 0), else the first one.
struct MonitorRect {
  int x = 0;
  int y = 0;
  PixelSize size;
};
[[nodiscard]] MonitorRect primary_monitor();

// What one attempt at building the window asks of the context besides the fixed attributes
// (OpenGL 3.3 core, sRGB, 24-bit colour, 8-bit alpha, 24-bit depth, 8-bit stencil, no
// multisampling).
struct ContextRequest {
  bool vsync = false;
  bool hardware = true;  // ask for hardware acceleration and double buffering
};

// The window with its context, hidden until shown.
class GameWindow {
 public:
  GameWindow(SDL_Window* window, SDL_GLContext context, bool accelerated) noexcept;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;
  GameWindow(GameWindow&& other) noexcept;
  GameWindow& operator=(GameWindow&& other) noexcept;
  ~GameWindow();

  // Makes the context current on the calling thread.
  void make_current();
  // Gives the window 428 x 428 RGBA pixels, row by row, as its icon.
  void set_icon(std::span<const std::byte> rgba, std::uint32_t side);
  // The client area in pixels; 0 x 0 while minimised.
  [[nodiscard]] PixelSize client_size() const;
  // Sets the client area's size; this also ends a maximised state.
  void set_client_size(PixelSize size);
  // Borderless fullscreen on the window's monitor, or back to a window.
  void set_fullscreen(bool fullscreen);
  void maximise();
  void show();
  // Whether the window is shown.
  [[nodiscard]] bool shown() const;
  // Shows the window system's cursor `icon` (an SDL system cursor; unknown values: the arrow).
  void set_cursor(std::uint8_t icon);
  // Swaps the front and back buffers.
  void swap();
  // Whether the context was built asking for hardware acceleration.
  [[nodiscard]] bool accelerated() const { return accelerated_; }
  // The window's id in the window system's events.
  [[nodiscard]] std::uint32_t id() const;

 private:
  void release() noexcept;

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool accelerated_ = false;
  std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors_{};
};

// Builds the hidden window and its context with one set of requests.
using WindowBuilder =
    std::function<std::expected<GameWindow, std::string>(const ContextRequest& request)>;

// The SDL window builder: title, minimum client size 120 x 90, resizable, hidden.
[[nodiscard]] std::expected<GameWindow, std::string> build_sdl_window(
    const ContextRequest& request);

// Builds the window asking for hardware acceleration; when that fails, logs the failure and
// asks again leaving acceleration and double buffering to the driver. A second failure is fatal
// ("build_windowed").
[[nodiscard]] GameWindow build_game_window(bool vsync, const WindowBuilder& build);

}  // namespace tessarine::window
