// Runs the calling thread as an unprivileged user while alive, so that file
// permissions hold for a test that itself runs as root. Only this thread's
// credentials change (the raw system calls, not the C library's wrappers that
// change every thread), and the saved user id stays root so the destructor
// can switch back.
#pragma once

#include <sys/types.h>

class ScopedUnprivileged {
 public:
  // Becomes uid/gid 65534 (nobody/nogroup) when running as root; otherwise
  // does nothing (the caller is unprivileged already).
  ScopedUnprivileged();
  ~ScopedUnprivileged();
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

  static constexpr uid_t kNobody = 65534;

 private:
  bool m_switched = false;
};
