// A live code demo as drawing reads it: the published copy of the demo's code entry and the
// block's flag. Made on the compute thread with every published state; read by the render side.
// Also the parts of a panel's record that its published copies do not share with it: the live
// demos, of which a copy carries only what drawing reads, and the compute side's own tools (the
// text measurer, lookup maps), of which a copy carries nothing.
#pragma once

#include <memory>
#include <utility>

#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/markup/markup.hpp"

namespace tessarine::compute::reference {

// A live demo as drawing reads it: the program's entry with its run, the block's flag, and
// whether the demo waits between two runs.
struct DemoView {
  codeinput::CodeEntryView entry;
  markup::CodeBlockFlag flag;
  bool waiting = false;
};

// The running demos of a panel: the compute side's record runs them (`Live`, on the heap, so a
// header may only declare it); a copy, the published snapshot, carries instead the views drawing
// reads, which `carry(live, views)` makes at the moment of copying from the original's live
// demos (null on a copy) and the views the original carried.
template <typename Live, typename View, View (*carry)(const Live*, const View&)>
class LiveDemoSlot {
 public:
  LiveDemoSlot() = default;
  // The compute side's slot, running `live`.
  explicit LiveDemoSlot(std::unique_ptr<Live> live) : live_(std::move(live)) {}
  LiveDemoSlot(const LiveDemoSlot& other) : views_(carry(other.live_.get(), other.views_)) {}
  LiveDemoSlot& operator=(const LiveDemoSlot&) = delete;
  LiveDemoSlot(LiveDemoSlot&&) noexcept = default;
  LiveDemoSlot& operator=(LiveDemoSlot&&) noexcept = default;
  ~LiveDemoSlot() = default;

  // The running demos; null in a published copy.
  [[nodiscard]] std::unique_ptr<Live>& live() noexcept { return live_; }
  [[nodiscard]] const Live* live() const noexcept { return live_.get(); }
  // What a published copy carries for drawing; empty on the compute side.
  [[nodiscard]] const View& views() const noexcept { return views_; }

 private:
  std::unique_ptr<Live> live_;
  View views_{};
};

// A tool of the compute side's record that a copy starts without: the copy holds T{} (a null
// pointer, an empty map), so a snapshot neither shares nor pays for it; moving moves it.
template <typename T>
class LeftOnCopy {
 public:
  LeftOnCopy() = default;
  explicit LeftOnCopy(T value) : value_(std::move(value)) {}
  LeftOnCopy(const LeftOnCopy& /*other*/) : value_{} {}
  LeftOnCopy& operator=(const LeftOnCopy& other) {
    if (this != &other) value_ = T{};
    return *this;
  }
  LeftOnCopy(LeftOnCopy&&) noexcept = default;
  LeftOnCopy& operator=(LeftOnCopy&&) noexcept = default;
  ~LeftOnCopy() = default;

  [[nodiscard]] T& operator*() noexcept { return value_; }
  [[nodiscard]] const T& operator*() const noexcept { return value_; }
  [[nodiscard]] T* operator->() noexcept { return &value_; }
  [[nodiscard]] const T* operator->() const noexcept { return &value_; }

 private:
  T value_{};
};

}  // namespace tessarine::compute::reference
