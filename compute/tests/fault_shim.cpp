// A fault injector for the file calls that save writing makes, preloaded (LD_PRELOAD) into the
// tests that need it and, by hand, into the game. It stands in front of the C library's open,
// read, write, fsync, close, rename, mkdir and unlink; a call on a file under the chosen folder
// is counted, and the chosen one (or a random share of them) fails with the chosen error.
// Every other call passes straight through. Built without sanitizers: a sanitizer runtime, when
// there is one, must come first in LD_PRELOAD and then calls through to this library.
//
// Chosen by environment variables, read when the library loads and again at every call of
// tessarine_fault_shim_configure():
//   TESSARINE_FAULT_PATH   only calls on paths that begin with this are counted (unset: none)
//   TESSARINE_FAULT_ENDING of those, only calls on paths that end with this (unset: all), such
//                          as the folder's own name to count its flushes and not its files'
//   TESSARINE_FAULT_CALLS  the calls counted, by name, comma-separated (unset: all of them)
//   TESSARINE_FAULT_NTH    the counted call (1 is the first) that fails (unset or 0: none)
//   TESSARINE_FAULT_ERRNO  how it fails: an errno name (ENOSPC, EIO, EDQUOT, EACCES, EROFS) or
//                          number; "short": a write takes half its bytes and the next write to
//                          that file fails with ENOSPC; "zero": this and every later write to
//                          that file return 0; "hold" (open, read and write only): the call
//                          waits until tessarine_fault_shim_release() or the next configuration
//                          (a minute at most, so a test that never releases it still ends),
//                          then goes through. With a rate, a comma-separated list to draw from.
//   TESSARINE_FAULT_RATE   the share (0 to 1) of counted calls that fail, drawn at random
//   TESSARINE_FAULT_SEED   the seed of that draw
// Any thread: the shim's own state is behind one mutex.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

enum Call : unsigned { Open, Write, Read, Fsync, Close, Rename, Mkdir, Unlink, CallKinds };
constexpr const char* k_call_names[CallKinds] = {"open",  "write",  "read",  "fsync",
                                                 "close", "rename", "mkdir", "unlink"};

// Modes besides a plain errno value.
constexpr int k_short = -1;
constexpr int k_zero = -2;
constexpr int k_hold = -3;
constexpr long k_longest_hold_seconds = 60;

constexpr int k_max_errnos = 8;            // the list a random fault draws from
constexpr int k_max_tracked = 64;          // open files under the folder at one time
constexpr size_t k_max_path = 1024;        // longer paths are not counted
constexpr size_t k_trace_bytes = 1 << 16;  // the record of counted calls

struct Config {
  char path[k_max_path] = {};
  size_t path_length = 0;
  char ending[k_max_path] = {};
  size_t ending_length = 0;
  unsigned calls = 0;
  long nth = 0;
  int modes[k_max_errnos] = {};
  int mode_count = 0;
  double rate = 0.0;
  uint64_t random = 0;
};

struct Tracked {
  int fd = -1;
  bool zero = false;           // every write returns 0
  bool short_pending = false;  // the next write fails with ENOSPC
  char path[k_max_path] = {};
};

pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
Config g_config;
long g_counted = 0;
Tracked g_tracked[k_max_tracked];
int g_tracked_count = 0;  // read without the mutex as a quick "nothing to look up"
char g_trace[k_trace_bytes];
size_t g_trace_length = 0;
// Held calls wait until the generation moves on: at a release or a new configuration.
pthread_cond_t g_hold_ended = PTHREAD_COND_INITIALIZER;
unsigned long g_hold_generation = 0;
long g_holding = 0;  // calls waiting now

template <typename Function>
Function next_definition(Function& cached, const char* name) {
  if (cached == nullptr) cached = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
  return cached;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using ReadFn = ssize_t (*)(int, void*, size_t);
using FdFn = int (*)(int);
using RenameFn = int (*)(const char*, const char*);
using RenameatFn = int (*)(int, const char*, int, const char*);
using Renameat2Fn = int (*)(int, const char*, int, const char*, unsigned);
using MkdirFn = int (*)(const char*, mode_t);
using MkdiratFn = int (*)(int, const char*, mode_t);
using UnlinkFn = int (*)(const char*);
using UnlinkatFn = int (*)(int, const char*, int);

OpenFn g_open, g_open64;
OpenatFn g_openat, g_openat64;
WriteFn g_write;
ReadFn g_read;
FdFn g_fsync, g_fdatasync, g_close;
RenameFn g_rename;
RenameatFn g_renameat;
Renameat2Fn g_renameat2;
MkdirFn g_mkdir;
MkdiratFn g_mkdirat;
UnlinkFn g_unlink;
UnlinkatFn g_unlinkat;

int errno_by_name(const char* text, size_t length) {
  struct Named {
    const char* name;
    int value;
  };
  static const Named k_names[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},     {"EDQUOT", EDQUOT},
                                  {"EACCES", EACCES}, {"EROFS", EROFS}, {"EPERM", EPERM},
                                  {"short", k_short}, {"zero", k_zero}, {"hold", k_hold}};
  for (const Named& named : k_names) {
    if (strlen(named.name) == length && strncmp(named.name, text, length) == 0) return named.value;
  }
  const int number = atoi(text);
  return number > 0 ? number : EIO;
}

// Calls the function for each comma-separated item of `text`.
template <typename Each>
void for_each_item(const char* text, Each each) {
  while (text != nullptr && *text != '\0') {
    const char* end = strchr(text, ',');
    const size_t length = end ? static_cast<size_t>(end - text) : strlen(text);
    if (length > 0) each(text, length);
    text = end ? end + 1 : nullptr;
  }
}

void read_config() {
  Config config;
  if (const char* path = getenv("TESSARINE_FAULT_PATH"); path && strlen(path) < k_max_path) {
    strcpy(config.path, path);
    config.path_length = strlen(path);
  }
  if (const char* ending = getenv("TESSARINE_FAULT_ENDING");
      ending && strlen(ending) < k_max_path) {
    strcpy(config.ending, ending);
    config.ending_length = strlen(ending);
  }
  const char* calls = getenv("TESSARINE_FAULT_CALLS");
  if (calls == nullptr) {
    config.calls = (1u << CallKinds) - 1;
  } else {
    for_each_item(calls, [&](const char* name, size_t length) {
      for (unsigned call = 0; call < CallKinds; ++call) {
        if (strlen(k_call_names[call]) == length && strncmp(k_call_names[call], name, length) == 0)
          config.calls |= 1u << call;
      }
    });
  }
  if (const char* nth = getenv("TESSARINE_FAULT_NTH")) config.nth = atol(nth);
  for_each_item(getenv("TESSARINE_FAULT_ERRNO"), [&](const char* name, size_t length) {
    if (config.mode_count < k_max_errnos)
      config.modes[config.mode_count++] = errno_by_name(name, length);
  });
  if (config.mode_count == 0) config.modes[config.mode_count++] = EIO;
  if (const char* rate = getenv("TESSARINE_FAULT_RATE")) config.rate = atof(rate);
  const char* seed = getenv("TESSARINE_FAULT_SEED");
  config.random = (seed ? strtoull(seed, nullptr, 10) : 1) * 0x9E3779B97F4A7C15ull + 1;

  pthread_mutex_lock(&g_mutex);
  g_config = config;
  g_counted = 0;
  g_trace_length = 0;
  g_trace[0] = '\0';
  ++g_hold_generation;
  pthread_cond_broadcast(&g_hold_ended);
  pthread_mutex_unlock(&g_mutex);
}

// Waits as a held call does; returns the mode the call then takes: none.
int hold_call() {
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += k_longest_hold_seconds;
  pthread_mutex_lock(&g_mutex);
  const unsigned long generation = g_hold_generation;
  ++g_holding;
  while (g_hold_generation == generation) {
    if (pthread_cond_timedwait(&g_hold_ended, &g_mutex, &deadline) == ETIMEDOUT) break;
  }
  --g_holding;
  pthread_mutex_unlock(&g_mutex);
  return 0;
}

__attribute__((constructor)) void load_config() {
  read_config();
}

bool under_folder(const char* path) {
  return g_config.path_length > 0 && path != nullptr &&
         strncmp(path, g_config.path, g_config.path_length) == 0;
}

bool counted_path(const char* path) {
  if (!under_folder(path)) return false;
  const size_t length = strlen(path);
  return length >= g_config.ending_length &&
         strcmp(path + length - g_config.ending_length, g_config.ending) == 0;
}

uint64_t next_random() {
  uint64_t& x = g_config.random;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// With the mutex held: counts the call and says how it fails (0: it does not).
int decide_locked(Call call, const char* path) {
  if ((g_config.calls & (1u << call)) == 0 || !counted_path(path)) return 0;
  ++g_counted;
  const int written = snprintf(g_trace + g_trace_length, k_trace_bytes - g_trace_length, "%s %s\n",
                               k_call_names[call], path);
  if (written > 0 && g_trace_length + static_cast<size_t>(written) < k_trace_bytes) {
    g_trace_length += static_cast<size_t>(written);
  }
  if (g_config.nth > 0 && g_counted == g_config.nth) return g_config.modes[0];
  if (g_config.rate > 0.0) {
    const double draw = static_cast<double>(next_random() >> 11) / static_cast<double>(1ull << 53);
    if (draw < g_config.rate) {
      return g_config.modes[next_random() % static_cast<uint64_t>(g_config.mode_count)];
    }
  }
  return 0;
}

int decide(Call call, const char* path) {
  pthread_mutex_lock(&g_mutex);
  const int mode = decide_locked(call, path);
  pthread_mutex_unlock(&g_mutex);
  return mode == k_hold ? hold_call() : mode;
}

// A call on two paths counts once, under the first of them that is counted.
int decide_either(Call call, const char* from, const char* to) {
  pthread_mutex_lock(&g_mutex);
  const int mode = decide_locked(call, counted_path(from) ? from : to);
  pthread_mutex_unlock(&g_mutex);
  return mode;
}

// A fault of a call that moves no bytes: the special write modes become ENOSPC.
int as_errno(int mode) {
  return mode > 0 ? mode : ENOSPC;
}

Tracked* find_locked(int fd) {
  for (int index = 0; index < g_tracked_count; ++index) {
    if (g_tracked[index].fd == fd) return &g_tracked[index];
  }
  return nullptr;
}

void track(int fd, const char* path) {
  if (fd < 0 || strlen(path) >= k_max_path) return;
  pthread_mutex_lock(&g_mutex);
  if (!under_folder(path)) {
    pthread_mutex_unlock(&g_mutex);
    return;
  }
  Tracked* slot = find_locked(fd);
  if (slot == nullptr && g_tracked_count < k_max_tracked) slot = &g_tracked[g_tracked_count++];
  if (slot != nullptr) {
    *slot = Tracked{};
    slot->fd = fd;
    strcpy(slot->path, path);
  }
  pthread_mutex_unlock(&g_mutex);
}

void untrack_locked(Tracked* entry) {
  *entry = g_tracked[--g_tracked_count];
}

bool any_tracked() {
  return __atomic_load_n(&g_tracked_count, __ATOMIC_RELAXED) > 0;
}

// Decides a call on an open file: 0 when it passes (or the file is not tracked).
int decide_fd(Call call, int fd) {
  if (!any_tracked()) return 0;
  pthread_mutex_lock(&g_mutex);
  const Tracked* entry = find_locked(fd);
  const int mode = entry ? decide_locked(call, entry->path) : 0;
  pthread_mutex_unlock(&g_mutex);
  return mode == k_hold && call == Read ? hold_call() : mode;
}

mode_t mode_argument(int flags, va_list& arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int open_common(OpenFn& cached, const char* name, const char* path, int flags, mode_t mode) {
  if (const int fault = decide(Open, path)) {
    errno = as_errno(fault);
    return -1;
  }
  const int fd = next_definition(cached, name)(path, flags, mode);
  track(fd, path);
  return fd;
}

int openat_common(OpenatFn& cached, const char* name, int folder, const char* path, int flags,
                  mode_t mode) {
  if (const int fault = decide(Open, path)) {
    errno = as_errno(fault);
    return -1;
  }
  const int fd = next_definition(cached, name)(folder, path, flags, mode);
  track(fd, path);
  return fd;
}

}  // namespace

extern "C" {

// Reads the environment variables again and starts counting afresh; returns 1.
__attribute__((visibility("default"))) int tessarine_fault_shim_configure() {
  read_config();
  return 1;
}

// How many held calls wait now.
__attribute__((visibility("default"))) long tessarine_fault_shim_holding() {
  pthread_mutex_lock(&g_mutex);
  const long holding = g_holding;
  pthread_mutex_unlock(&g_mutex);
  return holding;
}

// Lets every held call go on; returns 1.
__attribute__((visibility("default"))) int tessarine_fault_shim_release() {
  pthread_mutex_lock(&g_mutex);
  ++g_hold_generation;
  pthread_cond_broadcast(&g_hold_ended);
  pthread_mutex_unlock(&g_mutex);
  return 1;
}

// How many calls have been counted since the last configuration.
__attribute__((visibility("default"))) long tessarine_fault_shim_counted() {
  pthread_mutex_lock(&g_mutex);
  const long counted = g_counted;
  pthread_mutex_unlock(&g_mutex);
  return counted;
}

// Copies the record of counted calls, one "call path" line each, into `out`; returns its full
// length.
__attribute__((visibility("default"))) size_t tessarine_fault_shim_trace(char* out, size_t size) {
  pthread_mutex_lock(&g_mutex);
  const size_t length = g_trace_length;
  if (size > 0) {
    const size_t copied = length < size - 1 ? length : size - 1;
    memcpy(out, g_trace, copied);
    out[copied] = '\0';
  }
  pthread_mutex_unlock(&g_mutex);
  return length;
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_common(g_open, "open", path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_common(g_open64, "open64", path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return openat_common(g_openat, "openat", folder, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return openat_common(g_openat64, "openat64", folder, path, flags, mode);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* bytes, size_t size) {
  const WriteFn real = next_definition(g_write, "write");
  if (!any_tracked()) return real(fd, bytes, size);
  pthread_mutex_lock(&g_mutex);
  Tracked* entry = find_locked(fd);
  if (entry == nullptr) {
    pthread_mutex_unlock(&g_mutex);
    return real(fd, bytes, size);
  }
  if (entry->zero) {
    pthread_mutex_unlock(&g_mutex);
    return 0;
  }
  if (entry->short_pending) {
    entry->short_pending = false;
    pthread_mutex_unlock(&g_mutex);
    errno = ENOSPC;
    return -1;
  }
  int fault = decide_locked(Write, entry->path);
  if (fault == k_zero) entry->zero = true;
  if (fault == k_short && size > 1) entry->short_pending = true;
  pthread_mutex_unlock(&g_mutex);
  if (fault == k_hold) fault = hold_call();
  if (fault == 0) return real(fd, bytes, size);
  if (fault == k_zero) return 0;
  if (fault == k_short && size > 1) return real(fd, bytes, size / 2);
  errno = as_errno(fault);
  return -1;
}

__attribute__((visibility("default"))) ssize_t read(int fd, void* bytes, size_t size) {
  if (const int fault = decide_fd(Read, fd)) {
    errno = fault > 0 ? fault : EIO;
    return -1;
  }
  return next_definition(g_read, "read")(fd, bytes, size);
}

__attribute__((visibility("default"))) int fsync(int fd) {
  if (const int fault = decide_fd(Fsync, fd)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_fsync, "fsync")(fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd) {
  if (const int fault = decide_fd(Fsync, fd)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_fdatasync, "fdatasync")(fd);
}

// A failing close still closes the descriptor, as the system's does.
__attribute__((visibility("default"))) int close(int fd) {
  int fault = 0;
  if (any_tracked()) {
    pthread_mutex_lock(&g_mutex);
    if (Tracked* entry = find_locked(fd)) {
      fault = decide_locked(Close, entry->path);
      untrack_locked(entry);
    }
    pthread_mutex_unlock(&g_mutex);
  }
  const int closed = next_definition(g_close, "close")(fd);
  if (fault != 0 && closed == 0) {
    errno = as_errno(fault);
    return -1;
  }
  return closed;
}

__attribute__((visibility("default"))) int rename(const char* from, const char* to) noexcept {
  if (const int fault = decide_either(Rename, from, to)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_rename, "rename")(from, to);
}

__attribute__((visibility("default"))) int renameat(int from_folder, const char* from,
                                                    int to_folder, const char* to) noexcept {
  if (const int fault = decide_either(Rename, from, to)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_renameat, "renameat")(from_folder, from, to_folder, to);
}

__attribute__((visibility("default"))) int renameat2(int from_folder, const char* from,
                                                     int to_folder, const char* to,
                                                     unsigned flags) noexcept {
  if (const int fault = decide_either(Rename, from, to)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_renameat2, "renameat2")(from_folder, from, to_folder, to, flags);
}

__attribute__((visibility("default"))) int mkdir(const char* path, mode_t mode) noexcept {
  if (const int fault = decide(Mkdir, path)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_mkdir, "mkdir")(path, mode);
}

__attribute__((visibility("default"))) int mkdirat(int folder, const char* path,
                                                   mode_t mode) noexcept {
  if (const int fault = decide(Mkdir, path)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_mkdirat, "mkdirat")(folder, path, mode);
}

__attribute__((visibility("default"))) int unlink(const char* path) noexcept {
  if (const int fault = decide(Unlink, path)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_unlink, "unlink")(path);
}

__attribute__((visibility("default"))) int unlinkat(int folder, const char* path,
                                                    int flags) noexcept {
  if (const int fault = decide(Unlink, path)) {
    errno = as_errno(fault);
    return -1;
  }
  return next_definition(g_unlinkat, "unlinkat")(folder, path, flags);
}

}  // extern "C"
