// Named threads on POSIX threads (std::thread cannot choose a stack size, and the program-run
// threads need a large one) and the failure guard. Any thread.
#include "platform/thread.hpp"

#include <cxxabi.h>
#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::platform {
namespace {

thread_local std::string t_thread_name;

// What a new thread needs; owned by the new thread from its first instruction on.
struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

// Returned by a thread whose body finished without failure; any other result means it failed.
char g_finished_marker = 0;

// The longest prefix of `name` the system accepts, cut at a character boundary.
std::string os_thread_name(std::string_view name) {
  if (name.size() <= k_os_thread_name_limit) return std::string(name);
  std::size_t cut = k_os_thread_name_limit;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

void* thread_main(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  if (!start->name.empty()) name_current_thread(std::move(start->name));
  // A failure has been reported by the guard; whoever waits for this thread's work would wait
  // for ever, so the process ends here.
  if (!run_guarded(start->body)) end_process_after_failure();
  return &g_finished_marker;
}

// The stack a thread gets: rounded up to whole pages and to the least the system allows.
std::size_t usable_stack_size(std::size_t requested) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  const auto size = std::max(requested, least);
  return (size + page - 1) / page * page;
}

// Whether a new thread is joined by its starter or detached from the start.
enum class Detached : bool { no, yes };

std::expected<pthread_t, std::string> start_thread(std::string name, std::size_t stack_size,
                                                   std::function<void()> body, Detached detached) {
  pthread_attr_t attributes;
  if (const int code = ::pthread_attr_init(&attributes); code != 0) {
    return std::unexpected(
        fmt::format("Thread attributes unavailable: {}", std::system_category().message(code)));
  }
  int code = 0;
  if (stack_size != k_system_stack_size) {
    code = ::pthread_attr_setstacksize(&attributes, usable_stack_size(stack_size));
  }
  if (code == 0 && detached == Detached::yes) {
    code = ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  }
  pthread_t thread{};
  auto start = std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)});
  if (code == 0) code = ::pthread_create(&thread, &attributes, &thread_main, start.get());
  ::pthread_attr_destroy(&attributes);
  if (code != 0) {
    return std::unexpected(fmt::format("Thread \"{}\" could not start: {}", name,
                                       std::system_category().message(code)));
  }
  start.release();  // the new thread owns it now
  return thread;
}

[[noreturn]] void on_terminate() noexcept {
  try {
    const auto error = std::current_exception();
    auto failure = failure_from_exception(error);
    if (!error) {
      failure.message = "Terminated without an active exception";
      failure.has_message = true;
    }
    call_failure_hook(failure);
  } catch (...) {
    // Nothing more can be reported; the process ends regardless.
  }
  std::abort();  // std::terminate's handler must not return
}

}  // namespace

JoinHandle::JoinHandle(JoinHandle&& other) noexcept
    : thread_(other.thread_), joinable_(std::exchange(other.joinable_, false)) {}

JoinHandle& JoinHandle::operator=(JoinHandle&& other) noexcept {
  if (this != &other) {
    if (joinable_) (void)join();
    thread_ = other.thread_;
    joinable_ = std::exchange(other.joinable_, false);
  }
  return *this;
}

JoinHandle::~JoinHandle() {
  if (joinable_) (void)join();
}

bool JoinHandle::join() {
  if (!joinable_) fatal("Join of a thread that is not joinable");
  void* result = nullptr;
  const int code = ::pthread_join(thread_, &result);
  joinable_ = false;
  if (code != 0) fatal(fmt::format("Thread join failed: {}", std::system_category().message(code)));
  return result == &g_finished_marker;
}

std::optional<bool> JoinHandle::join_until(std::chrono::system_clock::time_point deadline) {
  if (!joinable_) fatal("Join of a thread that is not joinable");
  const auto since_epoch = deadline.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  timespec until{};
  until.tv_sec = static_cast<time_t>(std::max<std::int64_t>(seconds.count(), 0));
  until.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count());
  void* result = nullptr;
  // The deadline is on the realtime clock, which pthread_timedjoin_np measures against.
  const int code = ::pthread_timedjoin_np(thread_, &result, &until);
  if (code == ETIMEDOUT) return std::nullopt;
  joinable_ = false;
  if (code != 0) fatal(fmt::format("Thread join failed: {}", std::system_category().message(code)));
  return result == &g_finished_marker;
}

void JoinHandle::detach() {
  if (!joinable_) fatal("Detach of a thread that is not joinable");
  const int code = ::pthread_detach(thread_);
  joinable_ = false;
  if (code != 0) {
    fatal(fmt::format("Thread detach failed: {}", std::system_category().message(code)));
  }
}

std::expected<JoinHandle, std::string> spawn_named(std::string name, std::size_t stack_size,
                                                   std::function<void()> body) {
  auto thread = start_thread(std::move(name), stack_size, std::move(body), Detached::no);
  if (!thread) return std::unexpected(std::move(thread.error()));
  return JoinHandle(*thread);
}

std::expected<void, std::string> spawn_detached(std::string name, std::size_t stack_size,
                                                std::function<void()> body) {
  auto thread = start_thread(std::move(name), stack_size, std::move(body), Detached::yes);
  if (!thread) return std::unexpected(std::move(thread.error()));
  return {};
}

void name_current_thread(std::string name) {
  // A name the system refuses still names the thread for our own reports.
  (void)::pthread_setname_np(::pthread_self(), os_thread_name(name).c_str());
  t_thread_name = std::move(name);
}

std::string_view current_thread_name() noexcept {
  return t_thread_name;
}

bool run_guarded(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must finish unwinding; it is not a failure
  } catch (...) {
    call_failure_hook(failure_from_exception(std::current_exception()));
    return false;
  }
}

void install_terminate_handler() {
  std::set_terminate(&on_terminate);
}

}  // namespace tessarine::platform
