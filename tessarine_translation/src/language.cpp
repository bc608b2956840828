// The current language. Any thread; the language is written by the compute thread only.
#include "tessarine_translation/language.hpp"

#include <mutex>
#include <utility>

namespace tessarine::translation {

namespace {

// The process-wide language and its lock; never destroyed, so lookups from threads that
// outlive static destruction stay safe.
struct CurrentLanguage {
  std::shared_mutex mutex;
  std::string tag;
};

CurrentLanguage& current_language() {
  static auto* const language = new CurrentLanguage();
  return *language;
}

}  // namespace

std::shared_mutex& detail::current_language_mutex() {
  return current_language().mutex;
}

const std::string& detail::current_language_text() {
  return current_language().tag;
}

void set_language(std::string_view tag) {
  std::string copy(tag);
  std::unique_lock lock(current_language().mutex);
  std::swap(current_language().tag, copy);
}

}  // namespace tessarine::translation
