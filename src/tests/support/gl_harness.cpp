// Xvfb displays, the SDL GL context and offscreen targets for GL tests. Test thread.
#include "gl_harness.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

// Finds or starts an Xvfb for a test process and opens a hidden SDL window, a GL context and the
// device on it. A state file holding a display number and a process id links the processes:
// start_shared_display writes it, read_state accepts it only while that process is an Xvfb, and
// use_shared_display then sets the environment. GlSession::open falls back to a private server
// when no shared one is alive. The environment has to be set before SDL_Init, which reads it to
// choose the display.
extern char** environ;

namespace tessarine::gpu::test_support {
namespace {

// How long Xvfb may take to announce its display.
constexpr int k_display_timeout_ms = 20000;

struct StartedDisplay {
  int number = -1;
  pid_t pid = -1;
};

// Starts Xvfb on a free display it picks itself and waits for it to name the display.
std::expected<StartedDisplay, std::string> spawn_xvfb(bool detached) {
  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return std::unexpected("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 3 matches the "-displayfd 3" argument below. The copy made by dup2 loses the
  // close-on-exec flag that pipe2 set, so it stays open in Xvfb.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (detached) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  std::vector<std::string> arguments{"Xvfb", "-displayfd",   "3",         "-screen",
                                     "0",    "1920x1080x24", "-nolisten", "tcp"};
  // A private server ends when its one client, this process, disconnects, even after a crash.
  if (!detached) arguments.emplace_back("-terminate");
  // These pointers lead into the strings of `arguments`, so an argument has to be added before
  // this loop; a later one could move the strings and would be absent here.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::unexpected("Xvfb could not be started (is the xvfb package installed?)");
  }

  std::string announced;
  pollfd poll_fd{pipe_fds[0], POLLIN, 0};
  // The number may arrive in pieces, such as "1" and then "2\n", so only the newline shows that it
  // is complete. The timeout applies to each wait, not to the whole loop.
  while (announced.find('\n') == std::string::npos) {
    if (::poll(&poll_fd, 1, k_display_timeout_ms) <= 0) break;
    char buffer[32];
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    // Zero means that the writing end was closed without a full line, as when Xvfb exits early.
    // This process closed its own copy after the spawn; otherwise the read could not see that end.
    if (got <= 0) break;
    announced.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  if (announced.find('\n') == std::string::npos) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return std::unexpected("Xvfb did not announce a display");
  }
  return StartedDisplay{std::atoi(announced.c_str()), pid};
}

// Guards against a process id that the system has since given to another program. When the process
// is gone the file does not open, `name` stays empty and the answer is false.
bool is_xvfb(pid_t pid) {
  std::ifstream comm(fmt::format("/proc/{}/comm", pid));
  std::string name;
  std::getline(comm, name);
  return name == "Xvfb";
}

std::optional<StartedDisplay> read_state(const std::filesystem::path& state_file) {
  std::ifstream in(state_file);
  StartedDisplay display;
  if (!(in >> display.number >> display.pid)) return std::nullopt;
  // kill() takes zero and negative ids as process groups, so such an id must not get through to
  // stop_shared_display.
  if (display.pid <= 0 || !is_xvfb(display.pid)) return std::nullopt;
  return display;
}

// The last argument 0 keeps a value that the environment already has, so a caller can override
// these defaults from outside.
void set_default_env(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 0);
}

}  // namespace

std::expected<void, std::string> start_shared_display(const std::filesystem::path& state_file) {
  stop_shared_display(state_file);
  // Detached means a session of its own and no "-terminate", so the server survives both this
  // process and the moments when no client is connected.
  auto display = spawn_xvfb(true);
  if (!display) return std::unexpected(display.error());
  std::ofstream out(state_file, std::ios::trunc);
  out << display->number << ' ' << display->pid << '\n';
  if (!out) return std::unexpected("cannot write " + state_file.string());
  return {};
}

void stop_shared_display(const std::filesystem::path& state_file) {
  if (const auto display = read_state(state_file)) ::kill(display->pid, SIGTERM);
  // With an error code, remove() does not throw, and a file that is already absent is fine:
  // start_shared_display also calls this before any display exists.
  std::error_code ignored;
  std::filesystem::remove(state_file, ignored);
}

namespace {

// Points the window system and GL at `display_number`, with Mesa's software rasterizer.
void point_at_display(int display_number, int rasterizer_threads) {
  ::setenv("DISPLAY", fmt::format(":{}", display_number).c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  // Mesa's software rasterizer, whatever GPU the machine has.
  set_default_env("LIBGL_ALWAYS_SOFTWARE", "1");
  set_default_env("GALLIUM_DRIVER", "llvmpipe");
  if (rasterizer_threads > 0) set_default_env("LP_NUM_THREADS", std::to_string(rasterizer_threads));
}

}  // namespace

bool use_shared_display(const std::filesystem::path& state_file, int rasterizer_threads) {
  const auto shared = read_state(state_file);
  if (!shared) return false;
  point_at_display(shared->number, rasterizer_threads);
  return true;
}

std::expected<std::unique_ptr<GlSession>, std::string> GlSession::open(
    const std::filesystem::path& state_file, int rasterizer_threads) {
  // The constructor is private, so make_unique cannot reach it. Every early return below destroys
  // the session, and its destructor releases what had been stored by then.
  std::unique_ptr<GlSession> session(new GlSession());
  if (!use_shared_display(state_file, rasterizer_threads)) {
    auto started = spawn_xvfb(false);
    if (!started) return std::unexpected(started.error());
    point_at_display(started->number, rasterizer_threads);
  }

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return std::unexpected(std::string("SDL_Init failed: ") + SDL_GetError());
  }
  // SDL uses these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
  SDL_Window* window =
      SDL_CreateWindow("tessarine GL test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    return std::unexpected(std::string("SDL_CreateWindow failed: ") + SDL_GetError());
  }
  // Stored at once so that the destructor destroys the window if creating the context fails.
  session->window_ = window;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    return std::unexpected(std::string("SDL_GL_CreateContext failed: ") + SDL_GetError());
  }
  session->context_ = context;
  // SDL_GL_CreateContext has just made the context current on this thread, so the device is
  // created with a current context.
  auto device = GlDevice::create();
  if (!device) return std::unexpected(device.error().message);
  session->device_ = std::move(*device);
  return session;
}

GlSession::~GlSession() {
  // The device goes before the context it was created over, and the context before its window.
  device_.reset();
  if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_ != nullptr) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  // SDL stays initialised and the display open until the process ends: closing the display
  // unloads Mesa's driver, and the leak check at exit could then no longer tell the driver's
  // allocations from ours. A private Xvfb ends by itself when this process disconnects.
}

OffscreenTargets make_offscreen_targets(Device& device, std::uint16_t width, std::uint16_t height) {
  OffscreenTargets targets;
  TextureDesc color{width, height, 1, Format::Rgba8Srgb, {true, true, true}};
  targets.color_texture = or_fatal(device.create_texture(color, {}));
  targets.color = or_fatal(device.create_render_target(targets.color_texture));
  // Of the three uses the colour texture allows, depth keeps only the one as a target.
  TextureDesc depth{width, height, 1, Format::Depth24Stencil8, {false, true, false}};
  targets.depth_texture = or_fatal(device.create_texture(depth, {}));
  targets.depth = or_fatal(device.create_depth_target(targets.depth_texture));
  return targets;
}

// Clamps, encodes with the sRGB curve and rounds to the nearest byte: 0.5 encodes to about 0.7354,
// times 255 is 187.5, stored as 188. Values above 1 give 255.
std::uint8_t srgb_byte(float linear) {
  const float clamped = std::clamp(linear, 0.0F, 1.0F);
  const float encoded =
      clamped <= 0.0031308F ? clamped * 12.92F : 1.055F * std::pow(clamped, 1.0F / 2.4F) - 0.055F;
  return static_cast<std::uint8_t>(std::lround(encoded * 255.0F));
}

// Inverts the curve, but not the rounding: 188 comes back as about 0.503, not 0.5. The threshold
// 0.04045 is the encoded form of srgb_byte's 0.0031308, that is 0.0031308 * 12.92.
float srgb_to_linear(std::uint8_t stored) {
  const float encoded = static_cast<float>(stored) / 255.0F;
  return encoded <= 0.04045F ? encoded / 12.92F : std::pow((encoded + 0.055F) / 1.055F, 2.4F);
}

}  // namespace tessarine::gpu::test_support
