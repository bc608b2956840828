// The SDL window and GL context of a run. Main thread.
#include "window/window.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/fatal.hpp"
#include "platform/log.hpp"

namespace tessarine::window {
namespace {

// The smallest client area the window can be shrunk to.
constexpr int k_min_client_width = 120;
constexpr int k_min_client_height = 90;

// Sets the attributes of the next context: the fixed ones and those of `request`.
void set_context_attributes(const ContextRequest& request) {
  // SDL keeps these attributes from one window to the next. Without the reset, the second attempt
  // in build_game_window would still carry the demand for acceleration made by the first.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);  // no debug context, no robustness
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_RELEASE_BEHAVIOR, SDL_GL_CONTEXT_RELEASE_BEHAVIOR_FLUSH);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  SDL_GL_SetAttribute(SDL_GL_STEREO, 0);
  // This asks for a framebuffer that can convert to sRGB; the conversion itself takes place on
  // writes while GL_FRAMEBUFFER_SRGB is enabled.
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
  // Left alone, acceleration and double buffering are the driver's choice.
  if (request.hardware) {
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  }
}

}  // namespace

VideoSession::VideoSession() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    platform::fatal(fmt::format("event loop: {}", SDL_GetError()));
  }
}

// Quitting video also takes down SDL's windows, so a session has to outlive each GameWindow. run()
// declares it first, which destroys it last.
VideoSession::~VideoSession() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Picks the display whose bounds contain the desktop's origin, else the first one whose bounds can
// be read, else an empty rectangle. With displays at (-1920, 0) sized 1920x1080 and at (0, 0)
// sized 2560x1440, the first is remembered, then replaced by the second, since x = 0 lies just
// past the first one's right edge.
MonitorRect primary_monitor() {
  // A failure gives a negative count, so the loop is skipped and the result is 0x0 at the origin.
  const int displays = SDL_GetNumVideoDisplays();
  std::optional<SDL_Rect> first;
  for (int display = 0; display < displays; ++display) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0) continue;
    if (!first) first = bounds;
    const SDL_Point origin{0, 0};
    if (SDL_PointInRect(&origin, &bounds) == SDL_TRUE) {
      first = bounds;
      break;
    }
  }
  const SDL_Rect bounds = first.value_or(SDL_Rect{0, 0, 0, 0});
  // The sizes are clamped before the cast, as a negative int would turn into a huge unsigned
  // value.
  return {bounds.x,
          bounds.y,
          {static_cast<std::uint32_t>(std::max(bounds.w, 0)),
           static_cast<std::uint32_t>(std::max(bounds.h, 0))}};
}

// Takes over both handles; release() destroys them.
GameWindow::GameWindow(SDL_Window* window, SDL_GLContext context, bool accelerated) noexcept
    : window_(window), context_(context), accelerated_(accelerated) {}

// The source is left with null handles and an empty cursor table, so its destructor has nothing to
// free.
GameWindow::GameWindow(GameWindow&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)),
      context_(std::exchange(other.context_, nullptr)),
      accelerated_(other.accelerated_),
      cursors_(std::exchange(other.cursors_, {})) {}

GameWindow& GameWindow::operator=(GameWindow&& other) noexcept {
  if (this != &other) {
    // What this window holds has to go before the new handles overwrite it. The self-assignment
    // test above keeps this from destroying the very handles about to be taken.
    release();
    window_ = std::exchange(other.window_, nullptr);
    context_ = std::exchange(other.context_, nullptr);
    accelerated_ = other.accelerated_;
    cursors_ = std::exchange(other.cursors_, {});
  }
  return *this;
}

GameWindow::~GameWindow() {
  release();
}

// Frees the cursors, then the context, then the window it was made for. Each handle is nulled as
// it is freed, so a second call does nothing.
void GameWindow::release() noexcept {
  for (SDL_Cursor*& cursor : cursors_) {
    if (cursor != nullptr) SDL_FreeCursor(std::exchange(cursor, nullptr));
  }
  if (context_ != nullptr) SDL_GL_DeleteContext(std::exchange(context_, nullptr));
  if (window_ != nullptr) SDL_DestroyWindow(std::exchange(window_, nullptr));
}

// GL calls act on the calling thread's current context, so run() does this before it creates the
// device.
void GameWindow::make_current() {
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    platform::fatal(fmt::format("make current: {}", SDL_GetError()));
  }
}

// `rgba` must hold side * side * 4 bytes in rows without padding: a side of 64 means rows of 256
// bytes and 16384 bytes in all.
void GameWindow::set_icon(std::span<const std::byte> rgba, std::uint32_t side) {
  const int size = static_cast<int>(side);
  // SDL only reads the pixels while setting the icon.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::byte*>(rgba.data()), size, size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
  // A missing icon does not stop the run; the window keeps the one it had.
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

// The drawable's size in pixels, or 0x0 while the window is minimised, so callers have to cope
// with an empty size.
PixelSize GameWindow::client_size() const {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) return {};
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  return {static_cast<std::uint32_t>(std::max(width, 0)),
          static_cast<std::uint32_t>(std::max(height, 0))};
}

void GameWindow::set_client_size(PixelSize size) {
  // Leaves the maximised or minimised state first, so that the size applies to the normal window.
  SDL_RestoreWindow(window_);
  SDL_SetWindowSize(window_, static_cast<int>(size.width), static_cast<int>(size.height));
}

void GameWindow::set_fullscreen(bool fullscreen) {
  // The desktop kind of fullscreen covers the monitor at its present video mode instead of
  // switching modes.
  SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void GameWindow::maximise() {
  SDL_MaximizeWindow(window_);
}

void GameWindow::show() {
  SDL_ShowWindow(window_);
}

bool GameWindow::shown() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
}

// Each system cursor is created on first use and kept in its slot until release(). An icon number
// past SDL's list shows the arrow. If creation fails, the pointer stays as it was and the empty
// slot is tried again next time.
void GameWindow::set_cursor(std::uint8_t icon) {
  const std::size_t index =
      icon < SDL_NUM_SYSTEM_CURSORS ? icon : std::size_t{SDL_SYSTEM_CURSOR_ARROW};
  SDL_Cursor*& cursor = cursors_[index];
  if (cursor == nullptr) cursor = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(index));
  if (cursor != nullptr) SDL_SetCursor(cursor);
}

void GameWindow::swap() {
  SDL_GL_SwapWindow(window_);
}

std::uint32_t GameWindow::id() const {
  return SDL_GetWindowID(window_);
}

std::expected<GameWindow, std::string> build_sdl_window(const ContextRequest& request) {
  // The attributes have to be in place before SDL_CreateWindow, which already uses them to choose
  // the window's pixel format.
  set_context_attributes(request);
  const MonitorRect monitor = primary_monitor();
  // Starts hidden at 960x720 (120 * 8 by 90 * 8) in the monitor's corner; run() sets the real size
  // and shows it later.
  SDL_Window* window = SDL_CreateWindow(
      k_window_title, monitor.x, monitor.y, k_min_client_width * 8, k_min_client_height * 8,
      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return std::unexpected(std::string(SDL_GetError()));
  SDL_SetWindowMinimumSize(window, k_min_client_width, k_min_client_height);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    // The text is copied before the window is destroyed, because later SDL calls may overwrite
    // SDL's error buffer.
    std::string error = SDL_GetError();
    SDL_DestroyWindow(window);
    return std::unexpected(std::move(error));
  }
  // The swap interval belongs to the current context, which the new one is.
  SDL_GL_SetSwapInterval(request.vsync ? 1 : 0);
  return GameWindow(window, context, request.hardware);
}

// Tries with hardware acceleration demanded, then once more without that demand. The first failure
// is logged; the second is fatal.
GameWindow build_game_window(bool vsync, const WindowBuilder& build) {
  auto window = build({.vsync = vsync, .hardware = true});
  if (window) return std::move(*window);
  platform::logger(k_render_log_target)
      ->error(fmt::runtime(k_accelerated_window_failed), window.error());
  window = build({.vsync = vsync, .hardware = false});
  if (!window) platform::fatal("build_windowed: " + window.error());
  return std::move(*window);
}

}  // namespace tessarine::window
