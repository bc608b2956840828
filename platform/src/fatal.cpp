// The failure mechanism: raising a broken invariant, capturing the backtrace, and the
// process-wide hook every thread's failure reaches. Any thread.
#include "platform/fatal.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace tessarine::platform {
namespace {

constexpr int k_max_frames = 128;  // deep enough to reach past a deep interpreter recursion's top
constexpr std::size_t k_own_frames_search = 4;  // backtrace() wrappers above our own frame

// The hook lives behind a mutex so any thread may reinstall it while others fail; the hook is
// copied out before the call so a hook may itself reinstall the hook without deadlock.
struct HookSlot {
  std::mutex mutex;
  std::shared_ptr<const FailureHook> hook;
};

// Never destroyed: threads may still fail while static destructors run at exit.
HookSlot& hook_slot() {
  static auto* slot = new HookSlot;
  return *slot;
}

std::string demangle(const std::string& mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
  if (status == 0 && plain) return plain.get();
  return mangled;  // a C symbol or one the demangler does not know
}

// One frame as backtrace_symbols writes it: "object(symbol+0xoffset) [0xaddress]", the symbol
// part empty when the object does not export the function.
std::string describe_frame(std::string_view raw) {
  const auto open = raw.find('(');
  const auto close = raw.find(')', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || close == std::string_view::npos) return std::string(raw);
  const auto inner = raw.substr(open + 1, close - open - 1);
  const auto plus = inner.rfind('+');
  const auto symbol = inner.substr(0, plus == std::string_view::npos ? inner.size() : plus);
  if (!symbol.empty()) return demangle(std::string(symbol));
  const auto object = raw.substr(0, open);
  const auto offset = plus == std::string_view::npos ? std::string_view{} : inner.substr(plus);
  if (!offset.empty()) return fmt::format("{}{}", object, offset);
  return std::string(raw);
}

void write_to_stderr(const Failure& failure) {
  const auto text = fmt::format(
      "Fatal failure: {}{}{}\n{}\n", failure.has_message ? failure.message : "(no message)",
      failure.place.empty() ? "" : " - ", failure.place, failure.backtrace);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string format_place(const std::source_location& place) {
  return fmt::format("{}:{} ({})", place.file_name(), place.line(), place.function_name());
}

[[gnu::noinline]] std::string capture_backtrace(std::size_t skip) {
  std::array<void*, k_max_frames> frames{};
  const int count = ::backtrace(frames.data(), k_max_frames);
  if (count <= 0) return {};
  const auto total = static_cast<std::size_t>(count);
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames.data(), count),
                                                       &std::free);
  std::vector<std::string> described;
  described.reserve(total);
  for (std::size_t i = 0; i < total; ++i) {
    described.push_back(symbols ? describe_frame(symbols.get()[i]) : fmt::format("{}", frames[i]));
  }
  // This function's own frame is never interesting. A sanitizer's wrapper of backtrace() may
  // sit above it, so it is found by name rather than assumed to be the first.
  std::size_t first = 1;
  for (std::size_t i = 0; i < std::min(total, k_own_frames_search); ++i) {
    if (described[i].find("capture_backtrace") != std::string::npos) first = i + 1;
  }
  first += skip;
  std::string text;
  for (std::size_t i = first; i < total; ++i) {
    if (!text.empty()) text += '\n';
    text += fmt::format("{:>4}: {}", i - first, described[i]);
  }
  return text;
}

[[noreturn, gnu::noinline]] void fatal(std::string message, std::source_location place) {
  Failure failure;
  failure.message = std::move(message);
  failure.has_message = true;
  failure.place = format_place(place);
  failure.backtrace = capture_backtrace(1);
  throw FatalError(std::move(failure));
}

void end_process_after_failure() noexcept {
  // The report went to the hook already (standard error is unbuffered, "error.log" written
  // straight through); flushing the buffered streams could wait for a lock the failed thread
  // held.
  std::_Exit(k_failure_exit_status);
}

void set_failure_hook(FailureHook hook) {
  auto shared = hook ? std::make_shared<const FailureHook>(std::move(hook)) : nullptr;
  auto& slot = hook_slot();
  std::shared_ptr<const FailureHook> previous;
  {
    std::lock_guard lock(slot.mutex);
    previous = std::exchange(slot.hook, std::move(shared));
  }
  // `previous` (and whatever its captures own) is released here, outside the lock.
}

void call_failure_hook(const Failure& failure) noexcept {
  std::shared_ptr<const FailureHook> hook;
  {
    auto& slot = hook_slot();
    std::lock_guard lock(slot.mutex);
    hook = slot.hook;
  }
  if (hook) {
    try {
      (*hook)(failure);
      return;
    } catch (...) {
      // A hook that breaks its promise not to throw must not lose the failure.
    }
  }
  write_to_stderr(failure);
}

Failure failure_from_exception(std::exception_ptr error) {
  // Only the fatal mechanism knows where it was raised; anything else gets the catching point.
  Failure failure;
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const FatalError& raised) {
      return raised.failure();
    } catch (const std::exception& raised) {
      failure.message = raised.what();
      failure.has_message = true;
    } catch (...) {
      // Not a text: the failure is its backtrace alone.
    }
  }
  failure.backtrace = capture_backtrace(1);
  return failure;
}

}  // namespace tessarine::platform
