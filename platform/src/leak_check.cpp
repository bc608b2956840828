#include "platform/leak_check.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tessarine::platform {

void check_leaks_now() {
#if defined(__SANITIZE_ADDRESS__)
  // The check at exit does not run again after this one.
  __lsan_do_leak_check();
#endif
}

}  // namespace tessarine::platform
