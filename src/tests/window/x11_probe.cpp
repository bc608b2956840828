// The X display probe over Xlib. Test thread.
#include "x11_probe.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace tessarine::window::test_support {
namespace {

Display* as_display(void* display) {
  return static_cast<Display*>(display);
}

// Errors of requests on a window that changes meanwhile are expected; callers look again.
int ignore_x_error(Display*, XErrorEvent*) {
  // Xlib's default handler ends the process on a protocol error. Returning instead lets the failed
  // call report through its own result, such as a zero status or a null image.
  return 0;
}

// The process id the window's owner wrote into _NET_WM_PID, or -1.
long window_pid(Display* display, Window window) {
  // With True the atom is looked up but not created: None means no client has ever interned the
  // name, so no window can carry the property.
  const Atom property = XInternAtom(display, "_NET_WM_PID", True);
  if (property == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  // Xlib hands back format 32 items as an array of long, even where long has 64 bits, hence the
  // read through a long pointer below.
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &left, &data) == Success &&
      data != nullptr && format == 32 && count == 1) {
    pid = *reinterpret_cast<const long*>(data);
  }
  if (data != nullptr) XFree(data);
  return pid;
}

// Depth-first search from the window itself down. A window with the right name and pid that is not
// viewable is passed over, and its children are still searched.
std::optional<Window> find_below(Display* display, Window window, std::string_view name, long pid) {
  char* window_name = nullptr;
  if (XFetchName(display, window, &window_name) != 0 && window_name != nullptr) {
    const bool match = std::string_view(window_name) == name && window_pid(display, window) == pid;
    XFree(window_name);
    XWindowAttributes attributes{};
    if (match && XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      return window;
    }
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // A window destroyed since its parent was listed fails here. That drops only its own branch, and
  // the caller's loop goes on with the next sibling.
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i)
    found = find_below(display, children[i], name, pid);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

X11Probe::X11Probe() {
  // The handler is process-wide and stays in place after the probe is destroyed.
  XSetErrorHandler(ignore_x_error);
  display_ = XOpenDisplay(nullptr);
}

X11Probe::~X11Probe() {
  if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

// One pass without waiting: a window not yet mapped gives nullopt, so a caller expecting it has to
// ask again.
std::optional<std::uint64_t> X11Probe::find_window(std::string_view name, long pid) {
  Display* display = as_display(display_);
  const auto found = find_below(display, DefaultRootWindow(display), name, pid);
  if (!found) return std::nullopt;
  return static_cast<std::uint64_t>(*found);
}

std::array<int, 2> X11Probe::size(std::uint64_t window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(as_display(display_), static_cast<Window>(window), &attributes) == 0) {
    // X windows are at least 1x1, so a zero size can only mean the query failed.
    return {0, 0};
  }
  return {attributes.width, attributes.height};
}

std::array<int, 3> X11Probe::pixel(std::uint64_t window, int x, int y) {
  XImage* image =
      XGetImage(as_display(display_), static_cast<Window>(window), x, y, 1, 1, AllPlanes, ZPixmap);
  // No channel can be -1, so a failed read is distinct from black.
  if (image == nullptr) return {-1, -1, -1};
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // Reads red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x204060 gives {32, 64,
  // 96}.
  return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
          static_cast<int>(value & 0xFF)};
}

// One request fetches the whole area, stored row by row: pixel (x, y) is at y * width + x, so (1,
// 2) at width 4 is entry 9. The result is empty if the read fails, as when the area reaches
// outside the window.
std::vector<std::array<std::uint8_t, 3>> X11Probe::pixels(std::uint64_t window, int width,
                                                          int height) {
  XImage* image =
      XGetImage(as_display(display_), static_cast<Window>(window), 0, 0,
                static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<std::array<std::uint8_t, 3>> out;
  out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      out.push_back({static_cast<std::uint8_t>((value >> 16) & 0xFF),
                     static_cast<std::uint8_t>((value >> 8) & 0xFF),
                     static_cast<std::uint8_t>(value & 0xFF)});
    }
  }
  XDestroyImage(image);
  return out;
}

void X11Probe::request_close(std::uint64_t window) {
  Display* display = as_display(display_);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = static_cast<Window>(window);
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window, which then
  // decides itself how to close.
  XSendEvent(display, static_cast<Window>(window), False, NoEventMask, &close);
  // Sending only queues the request in Xlib's buffer; without the flush it could wait there until
  // a later call.
  XFlush(display);
}

}  // namespace tessarine::window::test_support
