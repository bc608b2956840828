// A small reader of the display's pixels for the start-up benchmark: for each rectangle given as
// "X Y W H" on the command line it writes the rectangle's pixels of the root window to standard
// output, 3 bytes (red, green, blue) a pixel, rows from the top. Reading a few small rectangles
// is quick where a screenshot of the whole display is not, so the splash's short time can be
// watched closely. Exit status 1 when the display cannot be opened or read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 1) % 4 != 0) {
    fprintf(stderr, "usage: screen_probe X Y W H [X Y W H ...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  const Window root = DefaultRootWindow(display);
  for (int arg = 1; arg + 3 < argc; arg += 4) {
    const int x = atoi(argv[arg]);
    const int y = atoi(argv[arg + 1]);
    const unsigned w = (unsigned)atoi(argv[arg + 2]);
    const unsigned h = (unsigned)atoi(argv[arg + 3]);
    XImage* image = XGetImage(display, root, x, y, w, h, AllPlanes, ZPixmap);
    if (image == NULL) return 1;
    for (unsigned row = 0; row < h; ++row) {
      for (unsigned column = 0; column < w; ++column) {
        const unsigned long pixel = XGetPixel(image, (int)column, (int)row);
        const unsigned char rgb[3] = {(unsigned char)((pixel & image->red_mask) >> 16),
                                      (unsigned char)((pixel & image->green_mask) >> 8),
                                      (unsigned char)(pixel & image->blue_mask)};
        fwrite(rgb, 1, 3, stdout);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return 0;
}
