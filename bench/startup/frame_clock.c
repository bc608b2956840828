// A preloaded library for the start-up benchmark: it wraps the window library's buffer swap and
// writes the monotonic time at which each swap is asked for, as 8 bytes of nanoseconds in the
// machine's order, to the file named by TESSARINE_FRAME_CLOCK. The benchmark counts a program's
// frames and finds its first one from that file without changing the program. Main thread of the
// measured program.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*swap_fn)(void* window);

static int clock_file = -2;  // -2 not opened yet, -1 no file

static void note_swap(void) {
  if (clock_file == -2) {
    const char* path = getenv("TESSARINE_FRAME_CLOCK");
    clock_file = path == NULL ? -1 : open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  if (clock_file < 0) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t nanoseconds = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
  if (write(clock_file, &nanoseconds, sizeof nanoseconds) != sizeof nanoseconds) clock_file = -1;
}

void SDL_GL_SwapWindow(void* window) {
  static swap_fn real_swap = NULL;
  if (real_swap == NULL) real_swap = (swap_fn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  note_swap();
  real_swap(window);
}
