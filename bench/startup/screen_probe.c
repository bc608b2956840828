// A small reader of the display's pixels for the start-up benchmark: for each rectangle given as
// "X Y W H" on the command line it writes the rectangle's pixels of the root window to standard
// output, 3 bytes (red, green, blue) a pixel, rows from the top, after one line with the monotonic
// clock's seconds just before the first rectangle was read and just after the last. Reading a
// few small rectangles is quick where a screenshot of the whole display is not, so the splash's
// short time can be watched closely; on a loaded machine the program itself may take seconds to
// start, so the time of a look is the time of its reads, not of its start. Exit status 1 when the
// display cannot be opened or read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double monotonic_seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 1) % 4 != 0) {
    fprintf(stderr, "usage: screen_probe X Y W H [X Y W H ...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  const Window root = DefaultRootWindow(display);
  const int rects = (argc - 1) / 4;
  XImage** images = calloc((size_t)rects, sizeof *images);
  if (images == NULL) return 1;
  const double before = monotonic_seconds();
  for (int rect = 0; rect < rects; ++rect) {
    const char* const* at = (const char* const*)argv + 1 + 4 * rect;
    images[rect] = XGetImage(display, root, atoi(at[0]), atoi(at[1]), (unsigned)atoi(at[2]),
                             (unsigned)atoi(at[3]), AllPlanes, ZPixmap);
    if (images[rect] == NULL) return 1;
  }
  const double after = monotonic_seconds();
  printf("%.6f %.6f\n", before, after);
  for (int rect = 0; rect < rects; ++rect) {
    XImage* image = images[rect];
    for (int row = 0; row < image->height; ++row) {
      for (int column = 0; column < image->width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        const unsigned char rgb[3] = {(unsigned char)((pixel & image->red_mask) >> 16),
                                      (unsigned char)((pixel & image->green_mask) >> 8),
                                      (unsigned char)(pixel & image->blue_mask)};
        fwrite(rgb, 1, 3, stdout);
      }
    }
    XDestroyImage(image);
  }
  free(images);
  XCloseDisplay(display);
  return 0;
}
