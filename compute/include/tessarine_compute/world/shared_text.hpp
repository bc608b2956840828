// Immutable texts shared by every copy that holds them (level ids and names, design hashes,
// branch names), so copying the game state for the render thread copies no characters. Any
// thread: the characters never change once built.
#pragma once

#include <compare>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tessarine::compute::world {

// An immutable text shared by its copies; never null.
class SharedText {
 public:
  SharedText() : text_(empty()) {}
  // Implicit, so ids and names can be written as literals and plain texts.
  SharedText(std::string_view text) : text_(std::make_shared<const std::string>(text)) {}  // NOLINT
  SharedText(const char* text) : SharedText(std::string_view(text)) {}                     // NOLINT
  SharedText(std::string text)
      : text_(std::make_shared<const std::string>(std::move(text))) {}  // NOLINT

  // The characters.
  [[nodiscard]] std::string_view view() const { return *text_; }
  [[nodiscard]] const std::string& str() const { return *text_; }
  operator std::string_view() const { return *text_; }  // NOLINT

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
    return a.view() <=> b.view();
  }

 private:
  // One empty text for all default-built values.
  static const std::shared_ptr<const std::string>& empty() {
    static const auto text = std::make_shared<const std::string>();
    return text;
  }

  std::shared_ptr<const std::string> text_;
};

}  // namespace tessarine::compute::world
