// Retrying system calls that a signal interrupted, for every module of the
// platform layer.
#pragma once

#include <cerrno>

namespace polvane {

// Runs `call` (a system call returning -1 with errno set on failure) again
// for as long as it is interrupted; returns its last result.
template <typename Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace polvane
