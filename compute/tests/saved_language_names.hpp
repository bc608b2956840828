// The saved names of the languages as a read error lists them ("`En`, `Ru`, ..."), from the
// language table, for tests that expect that error. Test thread.
#pragma once

#include <string>
#include <string_view>

#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::test_support {

inline std::string saved_language_names() {
  std::string names;
  for (const std::string_view name : translation::k_language_names) {
    if (!names.empty()) names += ", ";
    names += '`';
    names += name;
    names += '`';
  }
  return names;
}

}  // namespace tessarine::compute::test_support
